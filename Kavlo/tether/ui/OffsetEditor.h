#pragma once

#include <QWidget>

class QLineEdit;
class SegmentedPicker;

// One camera's clock offset as a sign switch and whole hours, minutes and seconds. It holds no
// value of its own: setSeconds() shows the owner's value (rounded), and every edit is handed
// back at once as whole seconds through secondsEdited(); the owner then shows it again. A field
// the user is typing in keeps its text until the editing ends.
class OffsetEditor final : public QWidget
{
    Q_OBJECT

public:
    explicit OffsetEditor(QWidget *parent = nullptr);

    void setSeconds(double seconds);
    double seconds() const { return m_seconds; }

    SegmentedPicker *signPicker() const { return m_sign; }
    QLineEdit *hoursField() const { return m_hours; }
    QLineEdit *minutesField() const { return m_minutes; }
    QLineEdit *secondsField() const { return m_secs; }

Q_SIGNALS:
    void secondsEdited(double seconds);

private:
    double m_seconds = 0;
    SegmentedPicker *m_sign = nullptr;
    QLineEdit *m_hours = nullptr;
    QLineEdit *m_minutes = nullptr;
    QLineEdit *m_secs = nullptr;

    QLineEdit *addField(const QString &unit);
    void onTyped(QLineEdit *field, const QString &text);
    void redraw(const QLineEdit *keep);
};
