#pragma once

#include <QObject>
#include <QPointer>

class AppState;

// The application-wide watch on key presses that hands them to AppState::handleKey before
// menus and views see them; a consumed key goes no further. Installed once by AppState::start.
class KeyMonitor final : public QObject
{
    Q_OBJECT

public:
    explicit KeyMonitor(AppState *state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<AppState> m_state;
};
