#pragma once

#include "views/bars/ChromeButton.h"

#include <functional>

class CoreState;

// The top-bar button that closes the palette and the drawer and brings the settings window.
class SettingsButton final : public ChromeButton
{
    Q_OBJECT

public:
    explicit SettingsButton(CoreState &state, QWidget *parent = nullptr);

    // What opens the settings window (or brings it to the front).
    void setOpenSettings(std::function<void()> open);

    bool isOpen() const override { return false; }
    QString symbol() const override;

Q_SIGNALS:
    void settingsRequested();

private:
    CoreState &m_state;
    std::function<void()> m_openSettings;
};
