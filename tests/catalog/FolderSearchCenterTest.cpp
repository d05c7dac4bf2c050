// The folder search center: texts that start no run, a run over the home folder, the volumes,
// the open folder's disk and the catalogue merged into one ordered list, and a clear that drops
// whatever the sources still report.

#include "CatalogTestSupport.h"

#include "catalog/FolderSearchCenter.h"
#include "model/BackgroundTask.h"
#include "model/NameOrder.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using CatalogTest::kWaitMs;

FolderHit hit(const QString &path, bool online = true)
{
    return FolderHit { path, QFileInfo(path).fileName(), QString(), QString(), online,
        std::nullopt };
}

void drainSources()
{
    BackgroundTask::userInitiated().waitForDone();
    BackgroundTask::utility().waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

TEST(FolderSearchCenter, TheOrderOfHits)
{
    const QCollator collator = nameCollator();
    const QString word = "fot";
    const std::pair<FolderHit, FolderHit> ordered[] = {
        { hit("/x/Fotos 2024"), hit("/x/Mis fotos") },
        { hit("/Volumes/A/Fotos"), hit("/Volumes/B/Fotos", false) },
        { hit("/Users/x/Fotos"), hit("/Users/x/Trabajo/Fotos") },
        { hit("/Fotos2/Foto 2"), hit("/Fotos/Foto 10") },
        // Paths are as long as the characters the user sees.
        { hit("/x/Fotos \U0001F4F7\U0001F4F7\U0001F4F7"), hit("/x/Fotos 12345") },
        { hit("/x/Fotos e\u0301e\u0301e\u0301"), hit("/x/Fotos 1234") },
        // The name prefix comes before being online.
        { hit("/a/Fotos", false), hit("/a/Mis fotos") },
    };
    for (const auto &[first, second] : ordered) {
        SCOPED_TRACE(first.path.toStdString() + " / " + second.path.toStdString());
        EXPECT_TRUE(FolderSearchCenter::folderHitPrecedes(first, second, word, collator));
        EXPECT_FALSE(FolderSearchCenter::folderHitPrecedes(second, first, word, collator));
    }
}

TEST(FolderSearchCenter, TextsWithoutATwoLetterWordStartNothing)
{
    FolderSearchCenter center;
    // A character is what the user sees: an emoji or a flag is one, whatever its code units.
    for (const char *text : { "", "   ", "a b c", "\U0001F4F7", "\U0001F1EA\U0001F1F8 a",
             "\U0001F44D\U0001F3FD", "e\u0301 b" }) {
        center.search(QString::fromUtf8(text), std::nullopt, 0);
        EXPECT_FALSE(center.searching()) << text;
        EXPECT_TRUE(center.hits().isEmpty()) << text;
        EXPECT_EQ(center.text(), QString::fromUtf8(text));
    }
}

TEST(FolderSearchCenter, AWordOfTwoCharactersStartsARun)
{
    TempDir dir;
    FolderSearchCenter center;
    center.setPlaces(FolderSearchCenter::Places { dir.path(), {} });
    for (const char *text :
        { "ab", "a \U0001F4F7\U0001F4F7", "\U0001F1EA\U0001F1F8\U0001F1EA\U0001F1F8" }) {
        center.search(QString::fromUtf8(text), std::nullopt, 0);
        EXPECT_TRUE(center.searching()) << text;
        center.clear();
    }
}

TEST(FolderSearchCenter, ARunMergesEverySourceInOrder)
{
    CatalogTest::clearCatalogue();
    CatalogTest::Machine machine;
    const QString home = machine.dir.mkdir("home");
    for (const char *folder : { "home/Fotos", "home/Trabajo/Mis fotos", "home/.fotos",
             "home/b/Foto vieja", "media/CARD/DCIM/Fotos", "open/Fotos abiertas" })
        machine.dir.mkdir(folder);
    // The catalogue knows the card's folder (with a count) and one of a card not connected.
    CatalogVolume card { machine.uuid, "CARD", "/media/old", QDateTime::currentDateTimeUtc(), {} };
    CatalogEntry entry;
    entry.rel = "DCIM/Fotos/1.jpg";
    entry.files = { "1.jpg" };
    card.entries = { entry, entry };
    CatalogVolume gone { "GONE-1", "Viejo", "/media/gone", QDateTime::currentDateTimeUtc(),
        { entry } };
    for (const CatalogVolume &volume : { card, gone }) {
        QFile file(Catalog::volumeFilePath(volume.uuid));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*volume.encoded());
    }

    FolderSearchCenter center;
    center.setPlaces(FolderSearchCenter::Places { home, { machine.card } });
    center.search("fotos", machine.dir.filePath("open"), 0);
    EXPECT_TRUE(center.searching());
    ASSERT_TRUE(QTest::qWaitFor([&center] { return !center.searching(); }, kWaitMs));

    QStringList found;
    for (const FolderHit &each : center.hits())
        found.append(each.path);
    // Names that begin with the word, online first, shorter paths first; then the others.
    EXPECT_EQ(found,
        (QStringList { home + "/Fotos", machine.dir.filePath("open/Fotos abiertas"),
            machine.card + "/DCIM/Fotos", "/media/gone/DCIM/Fotos", home + "/Trabajo/Mis fotos" }));
    // The card's folder, found by the walk and by the catalogue, is one hit with the count.
    EXPECT_EQ(center.hits().at(2),
        (FolderHit { machine.card + "/DCIM/Fotos", "Fotos", "/DCIM", "CARD", true, 2 }));
    EXPECT_FALSE(center.hits().at(3).online);
}

TEST(FolderSearchCenter, AClearDropsWhatTheSourcesStillReport)
{
    CatalogTest::clearCatalogue();
    TempDir dir;
    for (int i = 0; i < 50; ++i)
        dir.mkdir(QStringLiteral("home/Fotos %1").arg(i));
    FolderSearchCenter center;
    center.setPlaces(FolderSearchCenter::Places { dir.filePath("home"), {} });
    QSignalSpy hits(&center, &FolderSearchCenter::hitsChanged);
    center.search("fotos", std::nullopt, 0);
    ASSERT_TRUE(QTest::qWaitFor([&center] { return !center.searching(); }, kWaitMs));
    EXPECT_EQ(center.hits().size(), 50);

    // A new request waits, keeping the former hits; a clear ends it and drops the late reports.
    center.search("fotos 1", std::nullopt, 0);
    EXPECT_EQ(center.hits().size(), 50);
    EXPECT_TRUE(center.searching());
    QCoreApplication::processEvents();
    center.clear();
    hits.clear();
    drainSources();
    EXPECT_TRUE(center.hits().isEmpty());
    EXPECT_FALSE(center.searching());
    EXPECT_EQ(center.text(), QString());
    EXPECT_EQ(hits.count(), 0);
}

// A request is not compared with the run before it: the same words again (a trailing space
// typed) start a new run, which empties the list and fills it anew; the former hits stay
// listed while the new request waits.
TEST(FolderSearchCenter, TheSameWordsAgainStartANewRunFromEmptyHits)
{
    CatalogTest::clearCatalogue();
    TempDir dir;
    for (int i = 0; i < 5; ++i)
        dir.mkdir(QStringLiteral("home/Fotos %1").arg(i));
    FolderSearchCenter center;
    center.setPlaces(FolderSearchCenter::Places { dir.filePath("home"), {} });
    center.search("fotos", std::nullopt, 0);
    ASSERT_TRUE(QTest::qWaitFor([&center] { return !center.searching(); }, kWaitMs));
    ASSERT_EQ(center.hits().size(), 5);

    QList<qsizetype> sizes;
    QObject::connect(&center, &FolderSearchCenter::hitsChanged, &center,
        [&center, &sizes] { sizes.append(center.hits().size()); });
    center.search("fotos ", std::nullopt, 0);
    EXPECT_TRUE(center.searching());
    EXPECT_EQ(center.hits().size(), 5);
    ASSERT_TRUE(QTest::qWaitFor([&center] { return !center.searching(); }, kWaitMs));
    ASSERT_FALSE(sizes.isEmpty());
    EXPECT_EQ(sizes.first(), 0);
    EXPECT_EQ(sizes.last(), 5);
    EXPECT_EQ(center.text(), QStringLiteral("fotos "));
}
