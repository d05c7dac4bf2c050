#pragma once

#include "views/bars/ChromeButton.h"

class CoreState;

// The top-bar button of the recent-folders drawer: opens and closes it, closing the palette.
class RecentsButton final : public ChromeButton
{
    Q_OBJECT

public:
    explicit RecentsButton(CoreState &state, QWidget *parent = nullptr);

    bool isOpen() const override;
    QString symbol() const override;

private:
    CoreState &m_state;
};
