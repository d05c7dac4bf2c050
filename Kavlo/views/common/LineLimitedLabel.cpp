#include "views/common/LineLimitedLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QTextLayout>

#include <algorithm>

LineLimitedLabel::LineLimitedLabel(
    const QString &text, int lines, QWidget *parent, qreal points, int weight)
    : QLabel(text, parent)
    , m_whole(text)
    , m_lines(lines)
{
    setTextFormat(Qt::PlainText);
    QFont look = font();
    look.setPointSizeF(points);
    if (weight >= 0)
        look.setWeight(QFont::Weight(weight));
    setFont(look);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Its lines and half a line more: a glyph of a fallback font ("…", "«") can make a line
    // taller than the font's own spacing. The height itself follows the lines shown (sizeHint).
    const QFontMetrics metrics = fontMetrics();
    setMaximumHeight(m_lines * metrics.lineSpacing() + metrics.lineSpacing() / 2);
}

void LineLimitedLabel::setWholeText(const QString &text)
{
    if (text == m_whole)
        return;
    m_whole = text;
    // The whole text until the label has a width; then what fits.
    setText(text);
    fit();
}

QString LineLimitedLabel::firstLines(const QString &text, const QFont &font, int width, int lines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList kept;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (kept.size() == lines - 1) {
            kept.append(QFontMetrics(font).elidedText(
                text.mid(line.textStart()).trimmed(), Qt::ElideRight, width));
            break;
        }
        kept.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return kept.join(QLatin1Char('\n'));
}

QSize LineLimitedLabel::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    if (width() > 0)
        hint.setHeight(std::min(heightForWidth(width()), maximumHeight()));
    return hint;
}

void LineLimitedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
    if (event->oldSize().width() != width())
        updateGeometry();
}

void LineLimitedLabel::fit()
{
    const int width = contentsRect().width();
    if (width <= 0)
        return;
    const QString shown = firstLines(m_whole, font(), width, m_lines);
    if (shown != text())
        setText(shown);
}
