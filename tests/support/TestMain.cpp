// The main of every test binary: a QApplication on the offscreen platform, with every XDG folder
// and QStandardPaths' test mode pointed at a private folder of this process, so that no test
// sees the user's settings, caches or data.

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QByteArray home = QDir::tempPath().toLocal8Bit() + "/kavlo-test-XXXXXX";
    if (!::mkdtemp(home.data()))
        return 2;
    const QByteArray root(home);
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    QDir().mkpath(QString::fromLocal8Bit(root + "/runtime"));
    QFile::setPermissions(QString::fromLocal8Bit(root + "/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);

    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Kavlo"));
        result = RUN_ALL_TESTS();
    }
    QDir(QString::fromLocal8Bit(root)).removeRecursively();
    return result;
}
