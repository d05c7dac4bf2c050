// The real application on an X server: Ctrl+I opens the import sheet, "Elegir carpeta…" chooses
// a card folder, Return imports it into the stored work folder; the copies equal the card's
// files, the import history holds their keys, the sheet shows the green verdict of a verified
// copy, and the browser opens the result folder.

#include "support/AppSession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(IngestSession, CtrlIImportsAChosenFolderIntoTheWorkFolder)
{
    if (!AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick or python3 is not installed";
    AppSession app;
    const TempDir &home = app.home();
    const QString photos = home.mkdir(QStringLiteral("fotos"));
    ASSERT_FALSE(
        home.copy(fixturePath(QStringLiteral("exiftool/Canon.jpg")), QStringLiteral("fotos/A.jpg"))
            .isEmpty());
    const QStringList cardFiles { QStringLiteral("DCIM/100CANON/IMG_0001.JPG"),
        QStringLiteral("DCIM/100CANON/IMG_0002.CR2"),
        QStringLiteral("DCIM/101NIKON/DSC_0001.JPG") };
    const QStringList samples { QStringLiteral("Canon.jpg"), QStringLiteral("CanonRaw.cr2"),
        QStringLiteral("Nikon.jpg") };
    for (int i = 0; i < cardFiles.size(); ++i)
        ASSERT_FALSE(home.copy(fixturePath(QStringLiteral("exiftool/") + samples.at(i)),
                             QStringLiteral("card/") + cardFiles.at(i))
                         .isEmpty());
    const QString card = home.filePath(QStringLiteral("card"));
    const QString dest = home.mkdir(QStringLiteral("trabajo"));
    // The work folder chosen at an earlier opening.
    home.write(QStringLiteral("config/kavlo/preferences.json"),
        QJsonDocument(QJsonObject { { QStringLiteral("ingest.dest"), dest } }).toJson());
    const QString shot = home.filePath(QStringLiteral("sheet.png"));

    const ToolResult session = app.run(QStringLiteral("app/ingest-session.sh"),
        { photos, app.preferencesFile(), card, dest, shot,
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());
    EXPECT_EQ(seen.value(QStringLiteral("sheet")), QStringLiteral("closed"));
    EXPECT_EQ(seen.value(QStringLiteral("chooser")), QStringLiteral("shown"));
    EXPECT_EQ(seen.value(QStringLiteral("browser")), dest);
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));

    // Every card file has one copy with the same bytes (names from the default pattern).
    QHash<QByteArray, int> copies;
    const QFileInfoList copied = QDir(dest).entryInfoList(QDir::Files);
    for (const QFileInfo &info : copied) {
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ++copies[file.readAll()];
    }
    EXPECT_EQ(copied.size(), cardFiles.size());
    for (const QString &name : cardFiles) {
        QFile file(card + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(copies.value(file.readAll()), 1) << name.toStdString();
    }
    EXPECT_TRUE(
        QDir(dest).entryList({ QStringLiteral(".kavlo-*") }, QDir::Hidden | QDir::Files).isEmpty());

    // The history holds the key of every card file, as the scan makes them.
    const QStringList environment { QStringLiteral("XDG_DATA_HOME=")
        + home.filePath(QStringLiteral("data")) };
    const ToolResult scan
        = runProbe({ QStringLiteral("ingest"), QStringLiteral("scan"), card }, environment);
    const ToolResult history
        = runProbe({ QStringLiteral("ingest"), QStringLiteral("history") }, environment);
    QStringList keys;
    for (const QJsonValue &value : QJsonDocument::fromJson(scan.out).array())
        keys.append(value.toObject().value(QStringLiteral("historyKey")).toString());
    keys.sort();
    EXPECT_EQ(keys.size(), cardFiles.size());
    EXPECT_EQ(QJsonDocument::fromJson(history.out).array(), QJsonArray::fromStringList(keys));

    // The result pane: the green verdict and no orange anywhere.
    const QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    int green = 0;
    int orange = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            green += pixel.green() > 170 && pixel.red() < 110 && pixel.blue() < 130;
            orange += pixel.red() > 220 && pixel.green() > 120 && pixel.green() < 180
                && pixel.blue() < 60;
        }
    }
    EXPECT_GT(green, 300);
    EXPECT_EQ(orange, 0);
}
