#pragma once

#include <QWidget>

class PerfMeter;
class Preferences;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The speed-meter section of the performance settings: the overlay's toggle (the stored
// setting "perfHUD"), the report refreshed every second while the section is on screen, a button
// that copies a fresh report and one that starts the figures from zero.
class PerfReportView final : public QWidget
{
    Q_OBJECT

public:
    explicit PerfReportView(QWidget *parent = nullptr);
    PerfReportView(PerfMeter &meter, Preferences &preferences, QWidget *parent = nullptr);

    // The report shown.
    QString text() const;
    // The copy button has been used while this view lives.
    bool copied() const { return m_copied; }

    // The actions of the two buttons.
    void copyReport();
    void startFromZero();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void setText(const QString &text);

    PerfMeter &m_meter;
    Preferences &m_preferences;
    QCheckBox *m_toggle = nullptr;
    QPlainTextEdit *m_report = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_reset = nullptr;
    QTimer *m_refresh = nullptr;
    bool m_copied = false;
};
