/*
 * Builds the Lines and Shading submenu and passes every choice to TRenderMenus. A text entry asks
 * through askText, parses the answer with the named look key's Set on a copy of the settings, and
 * hands the resulting look to chooseLook. A style or shading entry changes one field of the
 * current look and hands it over the same way. checkCurrent rewrites the captions and checks from
 * the settings after each choice and before each showing.
 */
#include "LookMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>

#include <string>
#include <tuple>

#include "RenderMenus.h"

namespace {

// An unknown name gives the first key instead of nothing.
const TLookKey& Key(std::string_view Name) {
    for (const TLookKey& key : LookKeys())
        if (key.Name == Name) return key;
    return LookKeys()[0];
}

QString TextOf(const char* Name, const TRenderSettings& Settings) {
    return QString::fromStdString(Key(Name).Text(Settings));
}

}  // namespace

TLookMenu::TLookMenu(QWidget* Window, TRenderMenus& Menus) : QObject(Window), window(Window), menus(Menus) {
    // The default asker returns the typed text only when OK is pressed; Cancel gives nullopt,
    // which ends askKey's loop.
    askText = [](QWidget* parent, const QString& title, const QString& label,
                 const QString& current) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, current, &ok);
        return ok ? std::optional(text) : std::nullopt;
    };

    lookMenu = new QMenu("Lines and Shading", Window);
    lookMenu->setObjectName("LinesAndShading");
    lookMenu->setAccessibleName("Lines and Shading");
    lookMenu->setAccessibleDescription("Mesh lines over the surface, the lines alone, the shading and the opacity");
    lookMenu->setToolTipsVisible(true);

    lines = lookMenu->addAction("Mesh Lines…");
    lines->setObjectName("MeshLines");
    lines->setToolTip("Lines of constant r and of constant s, evenly over the limits");
    connect(lines, &QAction::triggered, this, [this] {
        askKey("mesh-lines", "Mesh Lines",
               "Lines of constant r and of constant s, R,S (each 0 to 1000, 0 for none):");
    });
    color = lookMenu->addAction("Mesh Line Colour…");
    color->setObjectName("MeshColor");
    connect(color, &QAction::triggered, this, [this] {
        askKey("mesh-color", "Mesh Line Colour", "#RRGGBB or a CSS colour name (black, SteelBlue):");
    });
    width = lookMenu->addAction("Mesh Line Width…");
    width->setObjectName("MeshWidth");
    connect(width, &QAction::triggered, this, [this] {
        askKey("mesh-width", "Mesh Line Width",
               "Pixels, 0.1 to 100, or auto (1 at 500 pixels, in proportion to the picture):");
    });

    lookMenu->addSeparator();
    styles = new QActionGroup(this);
    // Each tuple holds the caption, the object name, the style it sets and the tooltip; the action
    // group makes the two entries exclusive.
    for (const auto& [text, name, style, tip] :
         {std::tuple{"Shaded Surface", "StyleSurface", TSurfaceStyle::Surface, "The cells in their colours"},
          std::tuple{"Lines Only", "StyleLines", TSurfaceStyle::Lines,
                     "The mesh lines alone on white (the grid's lines where none are chosen), the surface hiding "
                     "those behind it"}}) {
        QAction* entry = lookMenu->addAction(text);
        entry->setObjectName(name);
        entry->setCheckable(true);
        entry->setToolTip(tip);
        styles->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, style] {
            // Starting from the current look means only the style changes and every other field
            // stays as it is.
            TSurfaceLook look = menus.settings().Look;
            look.Style = style;
            choose(look);
        });
    }

    lookMenu->addSeparator();
    shadings = new QActionGroup(this);
    for (const auto& [text, name, shading, tip] :
         {std::tuple{"Flat Shading", "ShadingFlat", TShading::Flat, "Each cell one colour"},
          std::tuple{"Smooth Shading", "ShadingSmooth", TShading::Smooth,
                     "A normal at every grid point, lit at every pixel; needs Exact Depth or smoothing"}}) {
        QAction* entry = lookMenu->addAction(text);
        entry->setObjectName(name);
        entry->setCheckable(true);
        entry->setToolTip(tip);
        shadings->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, shading] {
            TSurfaceLook look = menus.settings().Look;
            look.Shading = shading;
            choose(look);
        });
    }
    opacity = lookMenu->addAction("Opacity…");
    opacity->setObjectName("Opacity");
    opacity->setToolTip("Below 1 each cell is blended over what lies behind it");
    connect(opacity, &QAction::triggered, this, [this] {
        askKey("opacity", "Opacity", "The cells' opacity, 0.05 to 1:");
    });

    // The settings may come from elsewhere (a setup file): the checks follow them.
    connect(lookMenu, &QMenu::aboutToShow, this, &TLookMenu::checkCurrent);
    // The captions and checks are also set now, before the menu has ever been shown.
    checkCurrent();
}

void TLookMenu::askKey(const char* Name, const QString& Title, const QString& Label) {
    const TLookKey& key = Key(Name);
    // The first offer is the current value as text; after that the last typed text is offered, so
    // a refused entry can be corrected instead of retyped.
    QString offered = QString::fromStdString(key.Text(menus.settings()));
    while (const std::optional<QString> typed = askText(window, Title, Label, offered)) {
        offered = *typed;
        // Each attempt starts from a fresh copy of the settings, so a refused text leaves them
        // unchanged.
        TRenderSettings candidate = menus.settings();
        // Blanks around the text, and between R and S, are no part of it.
        QString text = typed->trimmed();
        // Only mesh-lines drops its inner spaces, so "40, 30" becomes "40,30".
        if (key.Name == "mesh-lines") text.remove(' ');
        // Set returns a refusal text or nothing; a refusal is announced through menus and the loop
        // asks again.
        if (const auto refusal = key.Set(candidate, text.toStdString())) {
            emit menus.refused(QString::fromStdString(*refusal));
            continue;
        }
        // When chooseLook does not take the look, the loop asks again and offers the same text.
        if (menus.chooseLook(candidate.Look)) break;
    }
    // This runs on both ways out of the loop, taken or cancelled.
    checkCurrent();
}

void TLookMenu::choose(const TSurfaceLook& Look) {
    menus.chooseLook(Look);
    checkCurrent();
}

void TLookMenu::checkCurrent() {
    const TRenderSettings& s = menus.settings();
    const TSurfaceLook& look = s.Look;
    // For example, LinesR 20 and LinesS 10 give "Mesh Lines (20 × 10)…", and both zero give "Mesh
    // Lines (None)…".
    lines->setText(look.LinesR == 0 && look.LinesS == 0
                       ? QString("Mesh Lines (None)…")
                       : QString("Mesh Lines (%1 × %2)…").arg(look.LinesR).arg(look.LinesS));
    color->setText("Mesh Line Colour (" + TextOf("mesh-color", s) + ")…");
    // A width of 0 or below shows Auto instead of the key's text.
    width->setText("Mesh Line Width (" + (look.LineWidth > 0 ? TextOf("mesh-width", s) + " px" : QString("Auto")) +
                   ")…");
    opacity->setText("Opacity (" + TextOf("opacity", s) + ")…");
    // The actions follow the order they were added, so index 0 is Surface or Flat and index 1 is
    // Lines or Smooth.
    const QList<QAction*> style = styles->actions();
    style[0]->setChecked(look.Style == TSurfaceStyle::Surface);
    style[1]->setChecked(look.Style == TSurfaceStyle::Lines);
    const QList<QAction*> shading = shadings->actions();
    shading[0]->setChecked(look.Shading == TShading::Flat);
    shading[1]->setChecked(look.Shading == TShading::Smooth);
}
