#pragma once

#include <QMainWindow>

#include <functional>

class CoreState;
class ContentView;

// The main window, identified as "main" and titled "Kavlo": the content view and, above it, the
// menu bar. Closing it ends the application.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    // What the application sets up on the window once its content is made (the menus, and the
    // windows the features open over it), in the order given; they stand above the window's views.
    using Installer = std::function<void(MainWindow &window, CoreState &state)>;
    static void setInstallers(QList<Installer> installers);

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
