#include "views/window/MainWindow.h"

#include "settings/Updates.h"
#include "views/common/FocusScreen.h"
#include "views/window/ContentView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>

namespace {

QList<MainWindow::Installer> &installers()
{
    static QList<MainWindow::Installer> list;
    return list;
}

} // namespace

void MainWindow::setInstallers(QList<Installer> list)
{
    installers() = std::move(list);
}

MainWindow::MainWindow(CoreState &state, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Kavlo"));
    m_content = new ContentView(state, this);
    setCentralWidget(m_content);
    for (const Installer &install : std::as_const(installers()))
        install(*this, state);
    // The minimum is the content's: the menu bar above it comes on top.
    m_content->setMinimumSize(1100, 600);
    // Within a smaller screen (a 1366 x 768 laptop), so that no panel opens off it; resize()
    // keeps the minimum.
    resize(boundedByFocusScreen(QSize(1440, 900)));
}

QWidget *MainWindow::dialogParent()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->objectName() == QLatin1String("main") && window->isVisible())
            return window;
    }
    return QApplication::activeWindow();
}

ContentView &MainWindow::contentView() const
{
    return *m_content;
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) {
        // The first read makes the updater, before the application state starts.
        Updates::shared();
        Q_EMIT shown();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}
