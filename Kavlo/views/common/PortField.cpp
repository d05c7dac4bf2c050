#include "views/common/PortField.h"

#include "platform/colors/SystemColors.h"
#include "views/common/LabelLook.h"

#include <QLabel>
#include <QLocale>

namespace {

// The colour of warnings.
QColor warningColor()
{
    return SystemColors::orange();
}

} // namespace

PortField::PortField(QWidget *parent)
    : QLineEdit(parent)
{
    setFixedWidth(70);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_message = plainLabel(QString(), parent);
    m_message->setObjectName(QStringLiteral("portMessage"));
    m_message->setWordWrap(true);
    setTextColor(m_message, warningColor());
    m_message->hide();
    connect(this, &QLineEdit::textEdited, this, &PortField::onEdited);
    connect(this, &QLineEdit::editingFinished, this, &PortField::onFinished);
}

std::optional<int> PortField::read(const QString &text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar character : digits) {
        if (!character.isDigit())
            return std::nullopt;
        value = value * 10 + character.digitValue();
        // Past the largest port no further digit can bring it back.
        if (value > kMaximum)
            return std::nullopt;
    }
    if (value < kMinimum)
        return std::nullopt;
    return int(value);
}

QString PortField::refusal(const QString &text)
{
    if (read(text))
        return QString();
    const QString rule = QStringLiteral("escribe un número del %1 al %2, solo con cifras.")
                             .arg(portText(kMinimum), portText(kMaximum));
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return QStringLiteral("Falta el puerto: ") + rule;
    return QStringLiteral("«%1» no es un puerto: %2").arg(typed, rule);
}

QString PortField::portText(qint64 port)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(port);
}

void PortField::setPort(qint64 port)
{
    if (port != m_port)
        showMessage(QString());
    m_port = port;
    m_before.reset();
    const QString shown = portText(port);
    if (text() != shown)
        setText(shown);
}

void PortField::onEdited(const QString &text)
{
    if (!m_before)
        m_before = m_port;
    const std::optional<int> port = read(text);
    if (!port) {
        showMessage(refusal(text));
        return;
    }
    showMessage(QString());
    m_port = *port;
    Q_EMIT portEdited(*port);
}

void PortField::onFinished()
{
    const std::optional<int> port = read(text());
    const qint64 before = m_before.value_or(m_port);
    m_before.reset();
    if (!port) {
        showMessage(refusal(text()));
        if (before != m_port) {
            m_port = before;
            Q_EMIT portEdited(before);
        }
        setText(portText(m_port));
        return;
    }
    showMessage(QString());
    setText(portText(*port));
    if (*port == m_port)
        return;
    m_port = *port;
    Q_EMIT portEdited(*port);
}

void PortField::showMessage(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}
