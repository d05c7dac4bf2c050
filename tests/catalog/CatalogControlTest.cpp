// Starting, cancelling and ending catalogue runs through the state: one run at a time, the
// progress named after the volume, the end told in a toast, a cancel that leaves no message and
// a restart right after it that keeps its pack; the update when a catalogued volume is mounted;
// the catalogue sheet; and the catalogue search opened as search results.

#include "CatalogTestSupport.h"

#include "catalog/CatalogControl.h"
#include "catalog/CatalogRecords.h"
#include "catalog/CatalogState.h"
#include "imaging/ImagePipeline.h"
#include "model/AppState.h"
#include "model/CatalogProgress.h"
#include "model/LoadToken.h"
#include "model/Photo.h"
#include "model/SearchRule.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Starts catalogue runs on a made-up card and follows them through the state: progress and token
// are present while a run is going, the version rises when one finishes, and the messages are
// gathered from toastChanged. A run ends in the background, so a test that needs its result waits
// while events are processed. The search tests then take the card away and look at what the stored
// catalogue alone can show. Volume files and packs lie outside the session under the volume's
// uuid, so a test that depends on what is there removes it first.
constexpr int kLongWaitMs = 60000;

// The order of the members matters: preferences needs the settings folder and state needs
// preferences, and destruction goes the other way round.
struct CardSession
{
    CatalogTest::Machine machine;
    TempDir settings;
    Preferences preferences { settings.filePath("settings.json") };
    AppState state { preferences };
    QStringList toasts;

    CardSession()
    {
        // The signal does not tell whether a toast is there, so only a present one is noted;
        // earlier messages stay in the list after their toast has gone.
        QObject::connect(&state, &AppState::toastChanged, &state, [this] {
            if (state.toast())
                toasts.append(state.toast()->message);
        });
        // The three images that the end message and the search results are checked against.
        for (int i = 1; i <= 3; ++i)
            machine.photo(QStringLiteral("DCIM/100CANON/IMG_%1.JPG").arg(i));
    }

    // Handles events while waiting, which lets the run report back. It returns true as soon as
    // there is no progress, so also when no run was started or it was cancelled; false means the
    // time ran out.
    bool waitForEnd()
    {
        return QTest::qWaitFor([this] { return !state.catalog().catalogProgress(); }, kLongWaitMs);
    }
};

// Adds up the thumbnail lengths of the entries, which is the exact size their pack must have.
qint64 thumbnailBytes(const CatalogVolume &volume)
{
    qint64 sum = 0;
    for (const CatalogEntry &entry : volume.entries)
        sum += entry.tl;
    return sum;
}

} // namespace

TEST(CatalogControl, ARunStartedDeepOnAVolumeCataloguesItAndEndsWithTheCount)
{
    CardSession session;
    CatalogControl::startCatalog(session.state, session.machine.card + "/DCIM/100CANON");
    ASSERT_TRUE(session.state.catalog().catalogProgress());
    // The progress is there as soon as the start returns, named after the volume and not after the
    // folder given, with both counts still at 0.
    EXPECT_EQ(*session.state.catalog().catalogProgress(),
        (CatalogProgress { "EOS_DIGITAL", "Empezando", 0, 0 }));
    ASSERT_TRUE(session.state.catalog().catalogToken());

    // A second start only says that one is going.
    CatalogControl::startCatalog(session.state, session.machine.card);
    // Comparing the whole list also shows that the first start raised no message.
    EXPECT_EQ(session.toasts, QStringList { "Ya se está catalogando un disco" });

    ASSERT_TRUE(session.waitForEnd());
    EXPECT_EQ(
        session.toasts.last(), QStringLiteral("Catálogo de «EOS_DIGITAL» al día: 3 imágenes"));
    EXPECT_FALSE(session.state.catalog().catalogToken());
    EXPECT_EQ(session.state.catalog().catalogVersion(), 1);
    // The catalogue is found under the card's uuid although the run was given a folder two levels
    // below its root.
    const std::optional<CatalogSummary> summary = Catalog::catalogSummary(session.machine.uuid);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->count, 3);
}

TEST(CatalogControl, AVolumeWithoutIdentityStartsNothing)
{
    CardSession session;
    TempDir elsewhere;
    CatalogControl::startCatalog(session.state, elsewhere.path());
    EXPECT_FALSE(session.state.catalog().catalogProgress());
    EXPECT_FALSE(session.state.catalog().catalogToken());
    EXPECT_TRUE(session.toasts.isEmpty());
}

TEST(CatalogControl, ACancelSaysNothingAndARestartRightAfterKeepsItsPack)
{
    CardSession session;
    // With the three of the session this makes 120 images, in two folders.
    for (int i = 4; i <= 120; ++i)
        session.machine.photo(QStringLiteral("DCIM/101CANON/IMG_%1.JPG").arg(i));
    CatalogControl::startCatalog(session.state, session.machine.card);
    // This copy keeps the token alive, so that it can still be asked after the cancel has taken it
    // out of the state.
    const std::shared_ptr<LoadToken> first = session.state.catalog().catalogToken();
    CatalogControl::cancelCatalog(session.state);
    ASSERT_TRUE(first->cancelled());
    EXPECT_FALSE(session.state.catalog().catalogProgress());
    EXPECT_FALSE(session.state.catalog().catalogToken());
    // A cancelled run does not raise the version; only the second one will, to 1.
    EXPECT_EQ(session.state.catalog().catalogVersion(), 0);

    // The same volume again at once: it waits for the cancelled run, whose clean-up therefore
    // never removes the new pack being written.
    CatalogControl::startCatalog(session.state, session.machine.card);
    ASSERT_TRUE(session.waitForEnd());
    // One message in the whole list: the cancel left none, and the restart was not turned away as
    // a second run.
    EXPECT_EQ(session.toasts, QStringList { "Catálogo de «EOS_DIGITAL» al día: 120 imágenes" });
    EXPECT_EQ(session.state.catalog().catalogVersion(), 1);
    const std::optional<CatalogVolume> volume = CatalogVolume::decode(
        CatalogTest::fileBytes(Catalog::volumeFilePath(session.machine.uuid)));
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->entries.size(), 120);
    EXPECT_GT(thumbnailBytes(*volume), 0);
    // The sizes must match to the byte: remains of the cancelled run or a missing thumbnail would
    // show here.
    EXPECT_EQ(QFileInfo(Catalog::packPath(session.machine.uuid)).size(), thumbnailBytes(*volume));
    EXPECT_FALSE(QFileInfo::exists(Catalog::newPackPath(session.machine.uuid)));
}

TEST(CatalogControl, MountingUpdatesOnlyACataloguedVolumeWithTheSettingOn)
{
    struct Case
    {
        const char *name;
        // No value means that the preference is never written, which differs from storing false.
        std::optional<QVariant> setting;
        bool catalogued;
        bool starts;
    };
    // Only a stored boolean true starts an update: a missing setting counts as off, and so does
    // the text "true".
    const Case cases[] = {
        { "on, catalogued", QVariant(true), true, true },
        { "on, new volume", QVariant(true), false, false },
        { "off, catalogued", QVariant(false), true, false },
        { "never set", std::nullopt, true, false },
        { "not a Bool", QVariant(QStringLiteral("true")), true, false },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        CardSession session;
        if (test.setting)
            session.preferences.setValue("catalogAutoUpdate", *test.setting);
        // The catalogue is kept outside the session, so each case starts without one and makes its
        // own if it needs it.
        Catalog::deleteCatalog(session.machine.uuid);
        if (test.catalogued) {
            // A volume file without entries is enough for the volume to count as catalogued.
            CatalogVolume volume { session.machine.uuid, "EOS_DIGITAL", session.machine.card,
                QDateTime::currentDateTimeUtc(), {} };
            // The file is closed at the end of this block, so its bytes are written before the
            // update looks for them.
            QFile file(Catalog::volumeFilePath(session.machine.uuid));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*volume.encoded());
        }
        CatalogControl::autoUpdateCatalog(session.state, session.machine.card);
        EXPECT_EQ(bool(session.state.catalog().catalogProgress()), test.starts);
        if (test.starts) {
            // Mounted again while it runs: the one-run rule speaks.
            CatalogControl::autoUpdateCatalog(session.state, session.machine.card);
            EXPECT_EQ(session.toasts, QStringList { "Ya se está catalogando un disco" });
            // Lets the run end before the session and its folders are destroyed.
            ASSERT_TRUE(session.waitForEnd());
        }
    }
}

TEST(CatalogControl, TheSheetOpensOnlyWhenNothingElseIsShown)
{
    CardSession session;
    session.state.setActiveSheet(SheetKind::export_);
    session.state.catalog().openCatalog();
    EXPECT_EQ(session.state.activeSheet(), SheetKind::export_);
    session.state.setActiveSheet(std::nullopt);
    session.state.catalog().openCatalog();
    EXPECT_EQ(session.state.activeSheet(), SheetKind::catalog);
}

TEST(CatalogControl, TheCatalogueSearchShowsOfflineHitsWithTheirThumbnails)
{
    CardSession session;
    CatalogControl::startCatalog(session.state, session.machine.card);
    ASSERT_TRUE(session.waitForEnd());
    // With the card gone, whatever the search shows must come from the stored catalogue.
    session.machine.unmount();

    QSignalSpy loaded(&session.state, &AppState::folderLoaded);
    session.state.catalog().searchCatalog(true, {});
    ASSERT_TRUE(loaded.wait(kLongWaitMs));
    EXPECT_EQ(session.state.resultsPlace(), QStringLiteral("el catálogo de discos"));
    ASSERT_EQ(session.state.visible().size(), 3);
    EXPECT_EQ(session.state.folderCount(), 1);
    for (const std::shared_ptr<Photo> &photo : session.state.visible()) {
        EXPECT_TRUE(photo->offline());
        EXPECT_EQ(photo->volumeName(), QStringLiteral("EOS_DIGITAL"));
        ASSERT_TRUE(photo->catalogThumb());
        EXPECT_FALSE(QImage::fromData(*photo->catalogThumb(), "JPEG").isNull());
    }
}

// Both volumes have the same root and the same rel, so both photos have the path
// /media/ana/CARD/DCIM/IMG_1.JPG. Anything kept by path alone would give one card's name or
// picture to the other.
TEST(CatalogControl, TwoOfflineHitsOfOnePathShowTheirOwnDataAndThumbnails)
{
    // Volumes left by other tests would add hits and spoil the count of two.
    CatalogTest::clearCatalogue();
    CardSession session;
    session.machine.unmount();
    const auto jpeg = [](const QColor &colour) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        return bytes;
    };
    const std::pair<const char *, QColor> cards[]
        = { { "Tarjeta A", Qt::red }, { "Tarjeta B", Qt::blue } };
    for (const auto &[name, colour] : cards) {
        const QByteArray thumb = jpeg(colour);
        CatalogEntry entry;
        entry.rel = "DCIM/IMG_1.JPG";
        entry.files = { "IMG_1.JPG" };
        entry.tl = thumb.size();
        const CatalogVolume volume { name, name, "/media/ana/CARD", QDateTime::currentDateTimeUtc(),
            { entry } };
        // The volume file and its pack are paired by this id in their names, "Tarjeta-A"; the uuid
        // written inside keeps the space.
        const QString uuid = QString::fromUtf8(name).replace(' ', '-');
        QFile file(Catalog::volumeFilePath(uuid));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*volume.encoded());
        QFile pack(Catalog::packPath(uuid));
        ASSERT_TRUE(pack.open(QIODevice::WriteOnly));
        pack.write(thumb);
    }

    QSignalSpy loaded(&session.state, &AppState::folderLoaded);
    session.state.catalog().searchCatalog(true, {});
    ASSERT_TRUE(loaded.wait(kLongWaitMs));
    ASSERT_EQ(session.state.visible().size(), 2);
    for (const std::shared_ptr<Photo> &photo : session.state.visible()) {
        SCOPED_TRACE(photo->volumeName().value_or(QString()).toStdString());
        // Both photos go through the one shared pipeline, so a thumbnail remembered for the first
        // must not be handed out for the second.
        const QImage thumbnail = ImagePipeline::shared().thumbnail(photo).result();
        ASSERT_FALSE(thumbnail.isNull());
        const QColor centre = thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2);
        // JPEG is lossy, so the colour is asked to be above 200 and not exactly 255.
        if (photo->volumeName() == QStringLiteral("Tarjeta A"))
            EXPECT_GT(centre.red(), 200);
        else
            EXPECT_GT(centre.blue(), 200);
    }
}
