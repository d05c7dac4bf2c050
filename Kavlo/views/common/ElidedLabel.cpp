#include "views/common/ElidedLabel.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>

namespace {

const QString kEllipsis = QStringLiteral("…");
const QChar kOpen = QChar(0x00AB); // «
const QChar kClose = QChar(0x00BB); // »

bool fits(const QString &text, const QFontMetrics &metrics, int width)
{
    return metrics.horizontalAdvance(text) <= width;
}

} // namespace

namespace ElidedText {

// A text is whole when its advance, as the widgets measure it to ask for room, fits. Qt's
// eliding measures the exact advance, which can be a fraction of a pixel more than the rounded
// one: a text given just the room it asked for lost its last letters to "…".
QString atEnd(const QString &text, const QFontMetrics &metrics, int width)
{
    return fits(text, metrics, width) ? text : metrics.elidedText(text, Qt::ElideRight, width);
}

QString atStart(const QString &text, const QFontMetrics &metrics, int width)
{
    return fits(text, metrics, width) ? text : metrics.elidedText(text, Qt::ElideLeft, width);
}

QString inMiddle(const QString &text, const QFontMetrics &metrics, int width)
{
    return fits(text, metrics, width) ? text : metrics.elidedText(text, Qt::ElideMiddle, width);
}

QString fileName(const QString &text, const QFontMetrics &metrics, int width)
{
    if (fits(text, metrics, width))
        return text;
    const int room = width - metrics.horizontalAdvance(kEllipsis);
    // The extension, when the name has one of a few letters after a dot that does not start it.
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    const qsizetype extension = dot > 0 && text.size() - dot <= 6 ? text.size() - dot : 0;
    // Not even the extension after "…": keep what fits of the end.
    if (room <= 0 || !fits(text.right(extension + 1), metrics, room))
        return atStart(text, metrics, width);
    // The start takes at most a sixth of the room, the end all the rest (at least the extension
    // and a letter before it); neither splits a character made of two code units.
    const auto splits = [&text](qsizetype at) {
        return at > 0 && at < text.size() && text.at(at).isLowSurrogate();
    };
    const qsizetype last = text.size() - extension - 1;
    const int leastEnd = metrics.horizontalAdvance(text.mid(last));
    const int startRoom = std::min(room / 6, room - leastEnd);
    qsizetype startEnd = 0;
    while (startEnd < last) {
        qsizetype next = startEnd + 1;
        while (splits(next))
            ++next;
        if (next > last || !fits(text.left(next), metrics, startRoom))
            break;
        startEnd = next;
    }
    const int endRoom = room - metrics.horizontalAdvance(text.left(startEnd));
    qsizetype endStart = last;
    while (splits(endStart))
        --endStart;
    while (endStart > startEnd + 1) {
        qsizetype next = endStart - 1;
        while (splits(next))
            --next;
        if (!fits(text.mid(next), metrics, endRoom))
            break;
        endStart = next;
    }
    const QString end = text.mid(endStart);
    const QString shortened = text.left(startEnd) + kEllipsis + end;
    return fits(shortened, metrics, width) ? shortened : atStart(text, metrics, width);
}

QString atWords(const QString &text, const QFontMetrics &metrics, int width)
{
    if (fits(text, metrics, width))
        return text;
    // Each space, from the last, is a place to cut.
    for (qsizetype cut = text.lastIndexOf(QLatin1Char(' ')); cut > 0;
         cut = text.lastIndexOf(QLatin1Char(' '), cut - 1)) {
        const QString head = text.left(cut).trimmed();
        if (head.isEmpty())
            break;
        const QString candidate = head + kEllipsis;
        if (fits(candidate, metrics, width))
            return candidate;
    }
    return atEnd(text, metrics, width);
}

QString atParts(const QString &text, const QFontMetrics &metrics, int width)
{
    if (fits(text, metrics, width))
        return text;
    const QString separator = QStringLiteral(" · ");
    for (qsizetype cut = text.lastIndexOf(separator); cut > 0;
         cut = text.lastIndexOf(separator, cut - 1)) {
        const QString candidate = text.left(cut) + kEllipsis;
        if (fits(candidate, metrics, width))
            return candidate;
    }
    const qsizetype first = text.indexOf(separator);
    return atEnd(first > 0 ? text.left(first) + kEllipsis : text, metrics, width);
}

QString quotedName(const QString &text, const QFontMetrics &metrics, int width)
{
    const qsizetype open = text.lastIndexOf(kOpen);
    if (open < 0 || !text.endsWith(kClose))
        return atEnd(text, metrics, width);
    if (fits(text, metrics, width))
        return text;
    const QString lead = text.left(open + 1);
    const QString name = text.mid(open + 1, text.size() - open - 2);
    const int room = width - metrics.horizontalAdvance(lead) - metrics.horizontalAdvance(kClose);
    const QString shortName = metrics.elidedText(name, Qt::ElideRight, std::max(0, room));
    // At least one letter of the name before the "…".
    if (shortName.size() > kEllipsis.size() && fits(lead + shortName + kClose, metrics, width))
        return lead + shortName + kClose;
    // The name left out: the words before it, followed by "…".
    const QString head = text.left(open).trimmed();
    if (fits(head + kEllipsis, metrics, width))
        return head + kEllipsis;
    const QString shorter = atWords(head, metrics, width - metrics.horizontalAdvance(kEllipsis));
    return shorter.endsWith(kEllipsis) ? shorter : shorter + kEllipsis;
}

} // namespace ElidedText

ElidedLabel::ElidedLabel(QWidget *parent, Elider elider)
    : QLabel(parent)
    , m_elider(std::move(elider))
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QString ElidedLabel::shown() const
{
    return m_elider(text(), fontMetrics(), contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room to shorten down to, but never more than the whole text takes: the layouts widen an item
    // to its least size, which would leave a gap after a short text.
    const int shortest = fontMetrics().horizontalAdvance(kEllipsis) * 3;
    return QSize(
        std::min(shortest, QLabel::sizeHint().width()), QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    // A selectable text shown whole is drawn by the label itself, with its selection.
    if ((textInteractionFlags() & Qt::TextSelectableByMouse) && shown() == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shown());
}

bool ElidedLabel::event(QEvent *event)
{
    // A shortened text without a tip of its own shows whole in one.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (shown() != text())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                Qt::convertFromPlainText(text(), Qt::WhiteSpaceNoWrap), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}
