#pragma once

#include <QWidget>

class PerfMeter;
class Preferences;
class QLabel;

// The timing overlay of the large view: a small dark capsule with a speedometer and the speed
// meter's current line. It is shown while the stored setting "perfHUD" is on and the meter has a
// line, and lets every mouse event through to what lies under it.
class PerfHUD final : public QWidget
{
    Q_OBJECT

public:
    explicit PerfHUD(QWidget *parent = nullptr);
    PerfHUD(PerfMeter &meter, Preferences &preferences, QWidget *parent = nullptr);

    // The line shown (the meter's), empty when none.
    QString text() const;
    // Whether the overlay wants to be on screen now.
    bool isWanted() const;

private:
    void refresh();

    PerfMeter &m_meter;
    Preferences &m_preferences;
    QWidget *m_capsule = nullptr;
    QLabel *m_symbol = nullptr;
    QLabel *m_text = nullptr;
};
