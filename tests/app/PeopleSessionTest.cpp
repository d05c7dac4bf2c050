// The real application on an X server, as a user names a person: "Imágenes" › "Personas…" on
// a folder of portraits finds and groups the faces; the astronaut's group is named "Ana"; the
// people file then holds her with her samples, and "Escribir en IPTC" on her page puts "Ana" in
// the persons field of her photos, as exiftool reads it.

#include "support/AppSession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QStringList personsIn(const QString &file)
{
    const ToolResult read = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-j"), QStringLiteral("-XMP-iptcExt:PersonInImage"), file });
    const QJsonValue value = QJsonDocument::fromJson(read.out).array().first().toObject().value(
        QLatin1String("PersonInImage"));
    if (value.isArray())
        return value.toVariant().toStringList();
    return value.isString() ? QStringList { value.toString() } : QStringList {};
}

} // namespace

TEST(PeopleSession, NameAGroupAndWriteTheName)
{
    if (!AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick or python3 is not installed";
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    AppSession app;
    const TempDir &home = app.home();
    const QString dir = home.mkdir(QStringLiteral("retratos"));
    const QStringList astronaut { QStringLiteral("astronaut.jpg"),
        QStringLiteral("astronaut-1024.jpg"), QStringLiteral("astronaut-mirrored.jpg") };
    for (const QString &name : astronaut + QStringList { QStringLiteral("party.jpg") }) {
        const QString copy = dir + QLatin1Char('/') + name;
        ASSERT_TRUE(QFile::copy(QStringLiteral(KAVLO_FIXTURES_DIR "/faces/") + name, copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    }

    // The screenshots stay beside the test's output.
    const QString shots = QDir::currentPath() + QStringLiteral("/people-session");
    const ToolResult session = app.run(QStringLiteral("app/people-session.sh"),
        { dir, app.preferencesFile(), QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py"),
            shots });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("opened")), dir);
    EXPECT_EQ(seen.value(QStringLiteral("people")), QStringLiteral("up"));
    EXPECT_GT(seen.value(QStringLiteral("group_colours")).toInt(), 400);
    EXPECT_EQ(seen.value(QStringLiteral("ana_samples")), QStringLiteral("3"));
    EXPECT_GT(seen.value(QStringLiteral("person_picture_colours")).toInt(), 100);
    EXPECT_EQ(seen.value(QStringLiteral("iptc_written")), QStringLiteral("3"));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
    EXPECT_FALSE(QImage(shots + QStringLiteral("-groups.png")).isNull());
    EXPECT_FALSE(QImage(shots + QStringLiteral("-person.png")).isNull());

    for (const QString &name : astronaut)
        EXPECT_EQ(personsIn(dir + QLatin1Char('/') + name), QStringList { QStringLiteral("Ana") })
            << name.toStdString();
    EXPECT_TRUE(personsIn(dir + QStringLiteral("/party.jpg")).isEmpty());
}
