#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

// The key of "Salir" (Ctrl+Q) in the application's other windows. The menu bar's item takes its
// key only while the main window is the active one; a window-modal sheet over it (the import
// sheet, also while it copies a card) or another window of the application holds the keys
// instead. There the key triggers the same item, so that the quit takes the course it takes from
// the main window, with the same care for the work that runs.
class QuitKey final : public QObject
{
    Q_OBJECT

public:
    // Watches the application's key presses; `home` is a widget of the window whose menu bar
    // holds `quit`.
    QuitKey(QAction &quit, QWidget &home, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QAction> m_quit;
    QPointer<QWidget> m_home;
};
