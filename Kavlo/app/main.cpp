#include "app/KavloStyle.h"
#include "views/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavlo"));
    QApplication::setOrganizationDomain(QStringLiteral("morvek.com"));
    QApplication::setApplicationVersion(QStringLiteral(KAVLO_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);
    KavloStyle::apply(application);

    MainWindow window;
    window.resize(1280, 800);
    window.show();
    return application.exec();
}
