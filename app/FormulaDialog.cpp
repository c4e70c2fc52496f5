/*
 * Builds a separate Formulas window whose only content is a read-only HTML page made from
 * FormulaReference(). The page has an opening paragraph, then for each section a heading, an
 * optional lead paragraph and a two-column table of items and their meanings. Every text taken
 * from the reference is HTML-escaped, so operators and angle brackets show as written.
 */
#include "FormulaDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "FormulaReference.h"

namespace {

QString Html(const char* Text) { return QString::fromUtf8(Text).toHtmlEscaped(); }

// The reference as one page: a heading, a sentence and a table a section.
QString ReferencePage() {
    QString page = "<p>The formula language of x(r,s), y(r,s) and z(r,s). Number fields take constant formulas "
                   "too: the same without letters (2*pi, sqrt(200)).</p>";
    for (const TReferenceSection& section : FormulaReference()) {
        page += "<h3>" + Html(section.Heading) + "</h3>";
        // A lead is a C string, and an empty one, whose first character is zero, adds no
        // paragraph.
        if (*section.Lead)
            page += "<p>" + Html(section.Lead) + "</p>";
        // A section without rows ends at its heading and lead, so no empty table is written.
        if (section.Rows.empty())
            continue;
        page += "<table cellspacing='0' cellpadding='3'>";
        for (const TReferenceRow& row : section.Rows)
            page += "<tr><td style='white-space:pre'><code><b>" + Html(row.Item) + "</b></code></td><td>" +
                    Html(row.Meaning) + "</td></tr>";
        page += "</table>";
    }
    return page;
}

}  // namespace

QWidget* MakeFormulaDialog(QWidget* Parent) {
    auto* dialog = new QDialog(Parent, Qt::Window);
    dialog->setObjectName("FormulaReference");
    dialog->setWindowTitle("Formulas");
    dialog->setAccessibleName("Formulas");
    dialog->setAccessibleDescription("The formula language: numbers, letters, operators and functions");
    auto* text = new QTextBrowser(dialog);
    text->setObjectName("FormulaText");
    text->setHtml(ReferencePage());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    // Close is the box's reject role, so it closes the window rather than deleting it.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(text);
    layout->addWidget(buttons);
    dialog->resize(620, 640);
    return dialog;
}
