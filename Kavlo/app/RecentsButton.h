#pragma once

#include "app/ChromeButton.h"

class AppState;

// The top-bar button of the recent-folders drawer: opens and closes it, closing the palette.
class RecentsButton final : public ChromeButton
{
    Q_OBJECT

public:
    explicit RecentsButton(AppState &state, QWidget *parent = nullptr);

    bool isOpen() const override;
    QString symbol() const override;

private:
    AppState &m_state;
};
