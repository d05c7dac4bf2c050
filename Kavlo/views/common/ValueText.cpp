/*
 * Shows a fixed piece of text in a frameless, transparent, read-only text edit whose height
 * follows its width. The size methods all rest on laidOut, which lays the text out in a scratch
 * document and remembers the size for each width asked, until a font change empties that memory.
 */
#include "views/common/ValueText.h"

#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>

ValueText::ValueText(const QString &text, double points, QWidget *parent)
    : QTextEdit(parent)
{
    QFont look = font();
    look.setPointSizeF(points);
    setFont(look);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setAutoFillBackground(false);
    // With a transparent base and the window's text colour, the value reads as part of the panel
    // behind it.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, colours.color(QPalette::WindowText));
    setPalette(colours);
    document()->setDocumentMargin(0);
    setPlainText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize ValueText::sizeHint() const
{
    // The height is measured again at the rounded-up width, the one a layout would grant, not at
    // the unrounded natural width.
    const QSize natural = laidOut(-1);
    return { natural.width(), heightForWidth(natural.width()) };
}

QSize ValueText::minimumSizeHint() const
{
    const QSize narrow = laidOut(fontMetrics().averageCharWidth());
    return { fontMetrics().averageCharWidth(), narrow.height() };
}

QVariant ValueText::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImEnabled)
        return false;
    return QTextEdit::inputMethodQuery(query);
}

void ValueText::wheelEvent(QWheelEvent *event)
{
    // Ignoring the event lets it travel on to the parent widget. The base class is not called,
    // because a read-only QTextEdit zooms on Ctrl and wheel.
    event->ignore();
}

void ValueText::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_sizes.clear();
    QTextEdit::changeEvent(event);
}

QSize ValueText::laidOut(int width) const
{
    if (const auto known = m_sizes.constFind(width); known != m_sizes.cend())
        return *known;
    QTextDocument layout;
    layout.setDefaultFont(font());
    layout.setDocumentMargin(0);
    // The wrap mode must match the shown document's, or the lines counted here would differ from
    // those drawn.
    layout.setDefaultTextOption(document()->defaultTextOption());
    layout.setPlainText(toPlainText());
    layout.setTextWidth(width);
    const QSizeF size = layout.size();
    // Rounded up so that no fraction of a pixel forces another wrap: a natural width of 57.2
    // becomes 58.
    const QSize result(int(std::ceil(width < 0 ? layout.idealWidth() : size.width())),
        int(std::ceil(size.height())));
    m_sizes.insert(width, result);
    return result;
}
