#pragma once

#include <QMainWindow>

class CoreState;
class ContentView;

// The main window, identified as "main" and titled "Kavlo": the content view and, above it, the
// menu bar. Closing it ends the application.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(CoreState &state, QWidget *parent = nullptr);

    ContentView &contentView() const;

    // The window the application's dialogs open over: the visible main window, else the window
    // in front.
    static QWidget *dialogParent();

Q_SIGNALS:
    // Every time the window's content is shown.
    void shown();
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    ContentView *m_content = nullptr;
};
