// The real application on an X server, started with a preferences file that does not decode:
// the alert "Preferencias dañadas" shows over the main window, the damaged file is kept aside
// byte for byte, and the settings written since read again.

#include "support/AppSession.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(PreferencesNoticeSession, DamagedSettingsAreToldAtStartAndKeptAside)
{
    if (!AppSession::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool or jq is not installed";
    AppSession app;
    const TempDir &home = app.home();
    const QString photos = home.mkdir(QStringLiteral("fotos"));
    ASSERT_FALSE(
        home.copy(fixturePath(QStringLiteral("exiftool/Canon.jpg")), QStringLiteral("fotos/A.jpg"))
            .isEmpty());
    const QByteArray damaged = "{\"cellSize\": 12, \"recentFolders\": [\"/cortado";
    home.write(QStringLiteral("config/kavlo/preferences.json"), damaged);

    const ToolResult session = app.run(QStringLiteral("app/preferences-notice-session.sh"),
        { photos, app.preferencesFile(),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());
    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("opened")), photos);
    EXPECT_EQ(seen.value(QStringLiteral("notice")), QStringLiteral("shown"));
    EXPECT_EQ(seen.value(QStringLiteral("notices")), QStringLiteral("1"));
    EXPECT_EQ(seen.value(QStringLiteral("closed_notice")), QStringLiteral("yes"));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));

    // The damaged bytes beside the file that replaced them.
    const QString config = home.filePath(QStringLiteral("config/kavlo"));
    const QStringList copies
        = QDir(config).entryList({ QStringLiteral("preferences-ilegible-*.json") }, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(config + QLatin1Char('/') + copies.constFirst());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);
    QFile current(app.preferencesFile());
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(current.readAll()).isObject());
}
