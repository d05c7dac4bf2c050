/*
 * Edits one IPTC field in a QLineEdit or, for multiline keys, a QPlainTextEdit; exactly one of
 * m_line and m_area exists, and the methods branch on that. A keystroke goes to onTyped, which
 * hands the previous and the new text to IPTCTyping, writes the result back if it differs, and
 * then emits the signals. Text set by the program goes through setText and show and emits no
 * textEdited. m_text holds the last accepted text, against which the next keystroke is compared.
 */
#include "iptc/ui/IPTCFieldRow.h"

#include "iptc/IPTCLibrary.h"
#include "iptc/IPTCTyping.h"
#include "iptc/ui/IPTCRowLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>

#include <algorithm>

namespace {

// The least width of the field that shows the first word of its grey text whole (the rest
// shortened with "…"), for the key's text and for the one of mixed values.
int placeholderRoom(const QLineEdit &edit, IPTCKey key)
{
    const QFontMetrics metrics(edit.font());
    int widest = 0;
    for (const QString &text : { IPTCKeys::placeholder(key), IPTCFieldRow::mixedPlaceholder() }) {
        const QString first = text.section(QLatin1Char(' '), 0, 0);
        // The ellipsis is measured only if something follows the first word: "Varios valores (se
        // conservan)" counts as "Varios…", a single word as it is.
        widest = std::max(widest,
            metrics.horizontalAdvance(
                first.size() < text.size() ? first + QStringLiteral("…") : text));
    }
    return IPTCFieldRow::widthShowing(edit, widest);
}

} // namespace

int IPTCFieldRow::widthShowing(const QLineEdit &edit, int textWidth)
{
    // The frame and the contents' margins, measured on a field of a known width.
    QStyleOptionFrame option;
    option.initFrom(&edit);
    // Set after initFrom, which fills in the widget's own rectangle. Only the width of 200 enters
    // the result: if the style leaves 190 for the contents and there are no text margins, a text
    // 100 wide needs 100 + 4 + 10 = 114.
    option.rect = QRect(0, 0, 200, 30);
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    const QRect contents
        = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    // QLineEdit keeps two pixels each side of its text.
    return textWidth + 4 + (200 - contents.width()) + margins.left() + margins.right();
}

IPTCFieldRow::IPTCFieldRow(IPTCKey key, IPTCLibrary &library, QWidget *parent)
    : QWidget(parent)
    , m_key(key)
    , m_library(library)
{
    const bool multiline = IPTCKeys::isMultiline(key);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(10);
    m_label = new IPTCRowLabel(key, this);
    m_label->setContentsMargins(0, multiline ? 4 : 0, 0, 0);
    m_row->addWidget(m_label, 0, multiline ? Qt::AlignTop : Qt::AlignVCenter);

    QFont font = this->font();
    font.setPointSizeF(13);
    if (multiline) {
        m_area = new QPlainTextEdit(this);
        m_area->setFont(font);
        // Without this, Tab would insert a tab character and the keyboard could not move on to the
        // next field.
        m_area->setTabChangesFocus(true);
        m_area->setFixedHeight(key == IPTCKey::caption ? 110 : 54);
        m_area->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: rgba(0, 0, 0, 64); border: 1px solid "
                           "rgba(255, 255, 255, 31); border-radius: 6px; padding: 4px; }"));
        m_area->setAccessibleName(IPTCKeys::label(key));
        connect(m_area, &QPlainTextEdit::textChanged, this, [this] {
            // Unlike QLineEdit::textEdited, textChanged also fires for setPlainText, so show()
            // raises this flag to keep its own change from being treated as typing.
            if (m_updating)
                return;
            const QString typed = m_area->toPlainText();
            // The cursor is passed as the number of characters after it, since a replacement
            // before the cursor changes its distance from the start but not from the end.
            onTyped(typed, typed.size() - m_area->textCursor().position());
        });
        m_row->addWidget(m_area, 1);
    } else {
        m_line = new QLineEdit(this);
        m_line->setFont(font);
        m_line->setMinimumWidth(placeholderRoom(*m_line, key));
        m_line->setAccessibleName(IPTCKeys::label(key));
        // Only the user's edits: the row's own setText() is no keystroke.
        connect(m_line, &QLineEdit::textEdited, this, [this](const QString &typed) {
            onTyped(typed, typed.size() - m_line->cursorPosition());
        });
        m_row->addWidget(m_line, 1);
    }
    showPlaceholder();
}

QString IPTCFieldRow::mixedPlaceholder()
{
    return QStringLiteral("Varios valores (se conservan)");
}

QString IPTCFieldRow::placeholder() const
{
    return m_line ? m_line->placeholderText() : m_area->placeholderText();
}

void IPTCFieldRow::showPlaceholder()
{
    const QString text = m_mixed ? mixedPlaceholder() : IPTCKeys::placeholder(m_key);
    if (m_line)
        m_line->setPlaceholderText(text);
    else
        m_area->setPlaceholderText(text);
}

// Compares with what the widget shows, not with m_text, and leaves the widget alone when equal so
// the cursor stays. Otherwise the cursor goes to the end.
void IPTCFieldRow::setText(const QString &text)
{
    const QString shown = m_line ? m_line->text() : m_area->toPlainText();
    m_text = text;
    if (shown != text)
        show(text, 0);
}

void IPTCFieldRow::setMixed(bool mixed)
{
    if (mixed == m_mixed)
        return;
    m_mixed = mixed;
    showPlaceholder();
}

// The row has no flag of its own; the mark on the label is the state.
bool IPTCFieldRow::isDirty() const
{
    return m_label->isMarked();
}

void IPTCFieldRow::setDirty(bool dirty)
{
    m_label->setMarked(dirty);
}

void IPTCFieldRow::setExtra(QWidget *extra)
{
    m_row->addWidget(extra, 0, IPTCKeys::isMultiline(m_key) ? Qt::AlignTop : Qt::AlignVCenter);
}

void IPTCFieldRow::onTyped(const QString &typed, qsizetype cursorFromEnd)
{
    const TypedText result
        = IPTCTyping::typedText(m_key, m_text, typed, m_library.codes(), m_library.addPersons());
    // Updated only after typedText has used the old value, and before the signals, so that a slot
    // reading the row finds the new text.
    m_text = result.text;
    // Rewriting an unchanged text would needlessly reset the widget, so this happens only when
    // typing was altered.
    if (result.text != typed)
        show(result.text, cursorFromEnd);
    Q_EMIT textEdited(result.text);
    if (result.persons)
        Q_EMIT personsFound(result.names);
}

void IPTCFieldRow::show(const QString &text, qsizetype cursorFromEnd)
{
    // If "#7 gana" with the cursor after "#7" (5 from the end) becomes "Ana Pérez gana", 14 long,
    // the cursor goes to 14 - 5 = 9, right after the name. The clamp covers a result shorter than
    // the distance from the end.
    const int cursor = int(std::clamp<qsizetype>(text.size() - cursorFromEnd, 0, text.size()));
    if (m_line) {
        m_line->setText(text);
        m_line->setCursorPosition(cursor);
        return;
    }
    m_updating = true;
    m_area->setPlainText(text);
    QTextCursor textCursor = m_area->textCursor();
    textCursor.setPosition(cursor);
    m_area->setTextCursor(textCursor);
    m_updating = false;
}
