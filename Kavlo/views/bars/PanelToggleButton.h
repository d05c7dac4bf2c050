#pragma once

#include "views/bars/ChromeButton.h"

#include <functional>

// A small symbol toggle of the bottom bar (the folder column, the info panel): the symbol in the
// accent while its panel is shown, on a clear tile that lights up under the pointer. The button
// only calls its action; whoever made it says whether it is on.
class PanelToggleButton final : public ChromeButton
{
    Q_OBJECT

public:
    PanelToggleButton(const QString &icon, bool isOn, const QString &help,
        std::function<void()> action, QWidget *parent = nullptr);

    void setOn(bool on);
    bool isOpen() const override { return m_on; }
    QString symbol() const override { return m_icon; }

private:
    QString m_icon;
    bool m_on = false;
};
