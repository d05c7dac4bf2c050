#pragma once

#include <QLineEdit>
#include <QString>

#include <optional>

class QLabel;

// The field of a network port, 70 wide, its digits at the trailing edge: a whole number from 1
// to 65535 written with digits only, never grouped ("2121", not "2.121"); spaces around it do
// not count. What the user types is taken at once whenever it reads as such a port. Text that
// ends up as anything else ("2.121", "2,121", "abc", "0", "65536", nothing) is refused when
// typing ends: the port goes back to the one shown before the typing began (a good port passed
// on the way, such as the 2 of "2.121", does not stay), the field shows it, and the message
// label says what was refused and why until the next good port or another port is shown. The
// window places the message label (made with the field, hidden while there is nothing to say).
class PortField final : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr int kMinimum = 1;
    static constexpr int kMaximum = 65535;

    explicit PortField(QWidget *parent);

    // The port a text stands for; nothing when the text is refused.
    static std::optional<int> read(const QString &text);
    // Why a text is refused; empty when it is a port.
    static QString refusal(const QString &text);
    // How a port is written: its digits, no grouping.
    static QString portText(qint64 port);

    // Shows the port the window holds (which may lie outside the range); another port than the
    // one shown clears the message.
    void setPort(qint64 port);
    QLabel *messageLabel() const { return m_message; }

Q_SIGNALS:
    // The port changed from the field: typed, or put back after a refused text.
    void portEdited(qint64 port);

private:
    void onEdited(const QString &text);
    void onFinished();
    void showMessage(const QString &message);

    qint64 m_port = 0;
    // The port before the typing in progress began.
    std::optional<qint64> m_before;
    QLabel *m_message = nullptr;
};
