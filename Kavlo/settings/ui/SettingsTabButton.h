#pragma once

#include "settings/ui/SettingsWindow.h"

#include <QAbstractButton>
#include <QColor>

// One entry of the settings window's pane list: the pane's symbol and title, a faint background
// under the pointer, and, while its pane is shown, the accent with a marker at its leading edge.
// Clicking it emits clicked().
class SettingsTabButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SettingsTabButton(const SettingsPane &pane, QWidget *parent = nullptr);

    const SettingsPane &pane() const { return m_pane; }
    // Whether its pane is the one shown.
    bool isOn() const { return m_on; }
    void setOn(bool on);
    bool isHovered() const { return m_hover; }

    // What the button draws in its current state.
    QColor foregroundColor() const;
    // Transparent when nothing is drawn behind it.
    QColor backgroundColor() const;
    QColor markerColor() const;
    // The title's font: 14 points, semibold while its pane is shown, medium otherwise.
    QFont titleFont() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    SettingsPane m_pane;
    bool m_on = false;
    bool m_hover = false;
};
