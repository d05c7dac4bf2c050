/*
 * Sets the window's name, title, minimum size and an empty central widget.
 */
#include "views/MainWindow.h"

#include <QWidget>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Kavlo"));
    setMinimumSize(1100, 600);
    setCentralWidget(new QWidget(this));
}
