#include "PanelControls.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>
#include <limits>

namespace {

constexpr int MinPixelSize = 6;
constexpr int MaxFieldPixelSize = 15;
constexpr int LineEditMargin = 1;  // QLineEdit's own space above and below the text

}  // namespace

// The panel was drawn in "MS Sans Serif"; where that is missing, the
// desktop's sans-serif at the same pixel height stands in.
QFont PanelFont(int PixelHeight) {
    static const bool designed = QFontDatabase::hasFamily("MS Sans Serif");
    QFont font = designed ? QFont("MS Sans Serif") : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(PixelHeight);  // pixels, not points: not scaled with the screen's resolution
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

// The label widths were laid out for "MS Sans Serif"; a wider stand-in font
// would clip the captions. One size serves every label, so that they look
// alike: the largest, up to each one's designed height, at which every
// caption fits its width.
int LabelPixelSize() {
    int size = std::numeric_limits<int>::max();
    for (const ControlRow& row : Controls) {
        if (row.kind != Kind::Label)
            continue;
        QFont font = PanelFont(std::min(size, row.FontHeight));
        while (font.pixelSize() > MinPixelSize && QFontMetrics(font).horizontalAdvance(row.Caption) > row.Width)
            font.setPixelSize(font.pixelSize() - 1);
        size = font.pixelSize();
    }
    return size;
}

// The fields' text as large as the stand-in font allows while a line of it
// fits the field's height inside its frame, and never below the form's.
int FieldPixelSize(const QLineEdit& Field) {
    const int frame = Field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &Field);
    const int room = Field.height() - 2 * frame - 2 * LineEditMargin;
    int size = FormFontHeight;
    while (size < MaxFieldPixelSize && QFontMetrics(PanelFont(size + 1)).height() <= room)
        ++size;
    return size;
}

// The whole text, in lines short enough for a tooltip; beyond a length no
// tooltip can show usefully, the start and the count.
QString FieldToolTip(const QString& Text) {
    constexpr qsizetype Line = 80, Most = 2000;
    const QString shown = Text.left(Most);
    QString lines;
    for (qsizetype at = 0; at < shown.size();) {
        // A line ends after an operator where one is near its end.
        qsizetype end = std::min(at + Line, shown.size());
        if (end < shown.size()) {
            const qsizetype cut = shown.left(end).lastIndexOf(QRegularExpression("[-+*/^]"));
            if (cut > at + Line / 2)
                end = cut + 1;
        }
        lines += (at ? "\n" : "") + shown.mid(at, end - at);
        at = end;
    }
    if (Text.size() > Most)
        lines += QString("\n… (%1 characters in all)").arg(Text.size());
    // Plain text keeps these lines as they are; a text that would pass for
    // markup is escaped instead.
    return Qt::mightBeRichText(lines) ? Qt::convertFromPlainText(lines, Qt::WhiteSpaceNoWrap) : lines;
}
