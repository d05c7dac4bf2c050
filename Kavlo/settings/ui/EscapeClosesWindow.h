#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

// Closes the window it is placed in when Esc is pressed there without Shift, Ctrl, Alt or Meta,
// as the window's close button would, whichever of its widgets has the focus (a text field
// too); the key then goes no further. Esc is left alone while a modal dialog of that window is
// shown, and in every other window. It watches the application's key presses and serves the
// window of its parent widget at the moment of the key: given another parent, it serves the new
// window only.
class EscapeClosesWindow final : public QObject
{
    Q_OBJECT

public:
    explicit EscapeClosesWindow(QWidget *host);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window served, if the key is a plain Esc for it and no modal dialog of it is shown.
    QWidget *windowToClose(QObject *watched, const QKeyEvent &key) const;
};
