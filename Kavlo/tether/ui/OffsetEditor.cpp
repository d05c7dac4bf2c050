/*
 * Shows an offset in seconds as a sign and three whole-number fields, and reports edits through
 * secondsEdited(). A keystroke goes through onTyped(), which replaces one part, stores the total
 * and emits it. The owner's setSeconds() comes back through redraw(), which fills the fields again
 * except the one being typed in.
 */
#include "tether/ui/OffsetEditor.h"

#include "tether/OffsetParts.h"
#include "views/common/ControlColors.h"
#include "views/common/SegmentedPicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

OffsetEditor::OffsetEditor(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_sign
        = new SegmentedPicker({ { QStringLiteral("+"), 1 }, { QString(QChar(0x2212)), -1 } }, this);
    m_sign->setFixedWidth(64);
    layout->addWidget(m_sign);
    // Emits without storing: m_seconds keeps the old sign until the owner answers with
    // setSeconds().
    connect(m_sign, &SegmentedPicker::chosen, this, [this](double sign) {
        Q_EMIT secondsEdited(OffsetParts::fromSeconds(m_seconds).withSign(sign < 0 ? -1 : 1));
    });
    m_hours = addField(QStringLiteral("h"));
    m_minutes = addField(QStringLiteral("min"));
    m_secs = addField(QStringLiteral("s"));
    // Must follow the three addField() calls, because redraw() dereferences every field.
    redraw(nullptr);
}

QLineEdit *OffsetEditor::addField(const QString &unit)
{
    auto *group = new QHBoxLayout;
    group->setSpacing(3);
    auto *field = new QLineEdit(this);
    field->setFixedWidth(50);
    field->setAlignment(Qt::AlignRight);
    // Whole numbers without group separators; a minus is let through and counts as 0.
    field->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,12}")), field));
    group->addWidget(field);
    auto *label = new QLabel(unit, this);
    QFont font = label->font();
    font.setPointSizeF(12);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor());
    label->setPalette(palette);
    group->addWidget(label);
    static_cast<QHBoxLayout *>(layout())->addLayout(group);
    // textEdited is not emitted for setText(), so redraw() can fill the fields without starting
    // another edit.
    connect(field, &QLineEdit::textEdited, this,
        [this, field](const QString &text) { onTyped(field, text); });
    // Once editing ends no field is spared, so text that gave no number is replaced by the stored
    // value. The validator accepts empty text and a lone minus, so the signal comes for those too.
    connect(field, &QLineEdit::editingFinished, this, [this] { redraw(nullptr); });
    return field;
}

void OffsetEditor::setSeconds(double seconds)
{
    m_seconds = seconds;
    // The field being typed in keeps the user's text ("0" cleared to type "2" stays empty).
    QLineEdit *typing = nullptr;
    // Focus alone is not enough: a focused field the user has not changed still follows the
    // owner's value.
    for (QLineEdit *field : { m_hours, m_minutes, m_secs }) {
        if (field->hasFocus() && field->isModified())
            typing = field;
    }
    redraw(typing);
}

void OffsetEditor::onTyped(QLineEdit *field, const QString &text)
{
    bool ok = false;
    const qint64 typed = QLocale::c().toLongLong(text, &ok);
    // Empty text or a lone "-" is no number, so the offset stays as it was and nothing is emitted.
    if (!ok)
        return;
    const OffsetParts parts = OffsetParts::fromSeconds(m_seconds);
    double written = 0;
    if (field == m_hours)
        written = parts.withHours(typed);
    else if (field == m_minutes)
        written = parts.withMinutes(typed);
    else
        written = parts.withSeconds(typed);
    // Stored before emitting, so a slot that reads seconds() gets the new value and the next
    // keystroke builds on it.
    m_seconds = written;
    Q_EMIT secondsEdited(written);
}

void OffsetEditor::redraw(const QLineEdit *keep)
{
    const OffsetParts parts = OffsetParts::fromSeconds(m_seconds);
    m_sign->setValue(parts.sign);
    const std::pair<QLineEdit *, qint64> fields[]
        = { { m_hours, parts.hours }, { m_minutes, parts.minutes }, { m_secs, parts.seconds } };
    for (const auto &[field, value] : fields) {
        if (field == keep)
            continue;
        const QString text = QString::number(value);
        // Setting equal text again would still move the cursor to the end and drop the undo
        // history.
        if (field->text() != text)
            field->setText(text);
        // Needed when setText() was skipped; a stale flag would make setSeconds() treat the field
        // as still being typed in.
        field->setModified(false);
    }
}
