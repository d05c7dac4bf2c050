// The real application on an X server, as a user exports: three photos and a video selected,
// Ctrl+Shift+E, Return, Return. The remembered two sizes give six copies in two folders, the
// photos get the chosen colour label, and the sheet closes.

#include "support/AppSession.h"
#include "support/FixtureMaker.h"

#include "export/ExportPreset.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(ExportSession, ReturnExportsEveryPhotoInBothSizesAndLabelsThem)
{
    if (!AppSession::toolsPresent() || !AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq or ImageMagick is not installed";
    AppSession app;
    const TempDir &home = app.home();
    const QString dir = home.mkdir(QStringLiteral("boda"));
    ASSERT_TRUE(writeColourPhotos(dir, QSize(300, 200)));
    // The clip holds plain text and counts as a video by its extension alone. It lies among the
    // selected files to show that the export leaves it out.
    home.write(QStringLiteral("boda/clip.mp4"), QByteArray("not really a film"));
    {
        // A new ExportSettings already holds the size "Web", so one append gives the two
        // remembered sizes. The block ends before the application starts: the settings must be
        // flushed to the file by then, and this store must be gone while the application uses the
        // same file.
        ExportSettings settings;
        ExportSize full = ExportSettings::defaultSize();
        full.name = QStringLiteral("Alta");
        full.mode = SizeMode::original;
        settings.sizes.append(full);
        settings.markColor = 3;
        settings.revealWhenDone = false;
        Preferences store(app.preferencesFile());
        ExportLastSettings::save(settings, store);
        store.flush();
    }
    const QString shot = home.filePath(QStringLiteral("export-sheet.png"));
    const ToolResult session = app.run(QStringLiteral("export/export-session.sh"),
        { dir, app.preferencesFile(), QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py"),
            shot });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    // A failure further down prints the script's output and the last 4000 characters of its error
    // text.
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());
    EXPECT_EQ(seen.value(QStringLiteral("sheet")), QStringLiteral("closed"));
    EXPECT_EQ(seen.value(QStringLiteral("shot")), QStringLiteral("saved"));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));

    // The whole listing is compared, so a stray file, such as a copy of the clip, fails here just
    // as a missing photo does.
    for (const QString &size : { QStringLiteral("Web"), QStringLiteral("Alta") }) {
        SCOPED_TRACE(size.toStdString());
        EXPECT_EQ(
            QDir(dir + QStringLiteral("/Exportadas/") + size).entryList(QDir::Files, QDir::Name),
            QStringList({ QStringLiteral("IMG_1.jpg"), QStringLiteral("IMG_2.jpg"),
                QStringLiteral("IMG_3.jpg") }));
    }
    // The labels are read from the file in the photo folder. Its keys are the photos' base names
    // in lower case, and "c" holds the colour number, here the 3 set above.
    const QJsonObject marks = QJsonDocument::fromJson(home.read(QStringLiteral("boda/.kavlo.json")))
                                  .object()
                                  .value(QStringLiteral("marks"))
                                  .toObject();
    for (const QString &key :
        { QStringLiteral("img_1"), QStringLiteral("img_2"), QStringLiteral("img_3") }) {
        EXPECT_EQ(marks.value(key).toObject().value(QStringLiteral("c")).toInt(), 3)
            << key.toStdString() << QJsonDocument(marks).toJson().toStdString();
    }
    EXPECT_FALSE(marks.contains(QStringLiteral("clip")));
}
