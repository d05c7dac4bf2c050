#pragma once

#include <QMainWindow>

// The main window of the application, identified as "main".
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
};
