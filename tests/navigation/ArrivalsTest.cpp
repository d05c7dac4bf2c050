// New photos in the open folder: their stored marks in the order of each storage mode, a photo
// completed by the other file of its pair, a photo that waits for each of its files, and the
// newest arrival followed in the large view.

#include "NavigationTestSupport.h"
#include "WatchTestSupport.h"

#include "marks/CropSpec.h"
#include "marks/Marks.h"
#include "marks/MarksFile.h"
#include "marks/MarksStore.h"
#include "marks/XMPStore.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/Toast.h"
#include "navigation/LiveFolder.h"
#include "platform/prefs/Preferences.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using NavigationTest::waitUntil;

// Turns the `watchFolder` preference off, after the base set-up, so that the tests themselves
// decide with pass() when the folder is looked at. arrive() stops at a first pass that fails and
// then returns false without trying the second.
class Arrivals : public WatchTest::StateOnDisk
{
protected:
    void SetUp() override
    {
        StateOnDisk::SetUp();
        m_prefs->setValue(QStringLiteral("watchFolder"), false);
    }

    // Two passes: a file written in one go becomes a photo.
    bool arrive() { return pass() && pass(); }
};

// Every other mark keeps its default, so what a test reads back can only be the colour it stored.
Marks colour(int c)
{
    Marks marks;
    marks.c = c;
    return marks;
}

TEST_F(Arrivals, StoredMarksInTheOrderOfTheStorageMode)
{
    // Where each new file's colour is stored: the folder's marks file (loaded with the folder),
    // the marks attribute, the former product's attribute, the sidecar.
    struct Sources
    {
        std::optional<int> document;
        std::optional<int> attribute;
        std::optional<int> former;
        std::optional<int> sidecar;
    };
    struct Case
    {
        const char *name;
        Sources sources;
        int folderFile;
        int xmp;
    };
    const QList<Case> cases {
        { "todo", { 1, 2, std::nullopt, 3 }, 1, 3 },
        { "doc-attr", { 1, 2, std::nullopt, std::nullopt }, 1, 2 },
        { "doc-side", { 1, std::nullopt, std::nullopt, 3 }, 1, 3 },
        { "doc", { 1, std::nullopt, std::nullopt, std::nullopt }, 1, 1 },
        { "attr-side", { std::nullopt, 2, std::nullopt, 3 }, 2, 3 },
        { "attr", { std::nullopt, 2, std::nullopt, std::nullopt }, 2, 2 },
        { "attr-former", { std::nullopt, 2, 4, std::nullopt }, 2, 2 },
        { "former-side", { std::nullopt, std::nullopt, 4, 3 }, 4, 3 },
        { "side", { std::nullopt, std::nullopt, std::nullopt, 3 }, 3, 3 },
        { "nada", {}, 0, 0 },
    };
    for (const QString &mode : { QStringLiteral("folderFile"), QStringLiteral("xmp") }) {
        SCOPED_TRACE(mode.toStdString());
        // Lives until the end of this turn of the loop, so the opening, the arrivals and the
        // second load all take place under the same mode.
        const WatchTest::Storage storage(mode);
        const QString folder = m_dir.mkdir(mode);
        MarksFile document;
        for (const Case &c : cases) {
            // The key is the name without its extension, while the photo is later looked up with
            // ".JPG".
            if (c.sources.document)
                document.marks.insert(QString::fromLatin1(c.name), colour(*c.sources.document));
        }
        // Has to be on disk before the folder is opened, because the document is read with the
        // folder. There are no photos yet, so its entries wait for files still to come.
        QFile file(folder + QStringLiteral("/.kavlo.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*document.encode());
        file.close();
        ASSERT_TRUE(open(folder));
        ASSERT_TRUE(m_state->photos().isEmpty());

        for (const Case &c : cases) {
            const QString name = QString::fromLatin1(c.name);
            if (c.sources.sidecar) {
                XMPMarkValues values;
                values.colorClass = *c.sources.sidecar;
                ASSERT_EQ(XMPStore::shared()
                              .writeMarks(values, folder + QLatin1Char('/') + name + ".xmp")
                              .status,
                    XMPStore::WriteResult::Status::written);
            }
            // Attributes belong to the file, so the JPEG must exist before they are set, while the
            // sidecar can be written ahead of it. All of them are in place before the first pass,
            // so the photo meets every source at once.
            const QString path = jpeg(mode + QLatin1Char('/') + name + QStringLiteral(".JPG"));
            if (c.sources.attribute) {
                ASSERT_EQ(ExtendedAttributes::set(path, MarksStore::attributeName(),
                              *colour(*c.sources.attribute).encodeAttribute()),
                    ExtendedAttributes::Status::Ok);
            }
            if (c.sources.former) {
                ASSERT_EQ(ExtendedAttributes::set(path, MarksStore::formerAttributeName(),
                              *colour(*c.sources.former).encodeAttribute()),
                    ExtendedAttributes::Status::Ok);
            }
        }
        ASSERT_TRUE(arrive());
        // One photo for each case: the sidecars beside them add none.
        ASSERT_EQ(m_state->photos().size(), cases.size());
        QHash<QString, int> arrived;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const std::shared_ptr<Photo> photo = named(QString::fromLatin1(c.name) + ".JPG");
            ASSERT_TRUE(photo);
            EXPECT_TRUE(photo->isNew());
            EXPECT_EQ(
                int(photo->colorClass()), mode == QLatin1String("xmp") ? c.xmp : c.folderFile);
            arrived.insert(photo->name(), int(photo->colorClass()));
        }
        // A load of the folder now gives every photo the marks it arrived with.
        ASSERT_TRUE(open(folder));
        for (const std::shared_ptr<Photo> &photo : m_state->photos()) {
            SCOPED_TRACE(photo->name().toStdString());
            // A photo that did not arrive before gets -1, which is no colour of any case, so it
            // fails here instead of passing as uncoloured.
            EXPECT_EQ(int(photo->colorClass()), arrived.value(photo->name(), -1));
        }
    }
}

TEST_F(Arrivals, ACropInTheAttributeStaysWhenTheSidecarGivesTheOtherMarks)
{
    // The file's attribute holds a colour and a crop; its sidecar, edited by another program,
    // another colour and a rating. A sidecar holds no crop.
    struct Case
    {
        const char *mode;
        int colour;
        int rating;
    };
    // In `folderFile` mode the attribute wins as a whole: the colour is 2 and the rating stays 0,
    // although the sidecar offers a 4. In `xmp` mode colour and rating come from the sidecar, and
    // only the crop, which it cannot hold, is still taken from the attribute.
    const QList<Case> cases {
        { "folderFile", 2, 0 },
        { "xmp", 3, 4 },
    };
    const CropSpec crop { 0.1, 0.2, 0.5, 0.6, 1.5 };
    for (const Case &c : cases) {
        const QString mode = QString::fromLatin1(c.mode);
        SCOPED_TRACE(c.mode);
        const WatchTest::Storage storage(mode);
        const QString folder = m_dir.mkdir(mode);
        ASSERT_TRUE(open(folder));
        XMPMarkValues values;
        values.colorClass = 3;
        values.rating = 4;
        ASSERT_EQ(
            XMPStore::shared().writeMarks(values, folder + QStringLiteral("/IMG_1.xmp")).status,
            XMPStore::WriteResult::Status::written);
        const QString path = jpeg(mode + QStringLiteral("/IMG_1.JPG"));
        Marks stored = colour(2);
        stored.k = crop;
        // Set before the first pass, so the crop is already there when the photo is first read.
        ASSERT_EQ(
            ExtendedAttributes::set(path, MarksStore::attributeName(), *stored.encodeAttribute()),
            ExtendedAttributes::Status::Ok);
        ASSERT_TRUE(arrive());
        // As it arrives, and as a load of the folder gives it afterwards.
        for (const char *when : { "arrived", "loaded" }) {
            SCOPED_TRACE(when);
            const std::shared_ptr<Photo> photo = named(QStringLiteral("IMG_1.JPG"));
            ASSERT_TRUE(photo);
            EXPECT_EQ(int(photo->colorClass()), c.colour);
            EXPECT_EQ(photo->rating(), c.rating);
            ASSERT_TRUE(photo->crop());
            // Compared without a tolerance: the crop must come through the attribute with exactly
            // the numbers it had.
            EXPECT_EQ(photo->crop()->x, crop.x);
            EXPECT_EQ(photo->crop()->w, crop.w);
            EXPECT_EQ(photo->crop()->angle, crop.angle);
            // Reopening at the end of the first turn is what makes the second one check a load
            // instead of the arrival. After the second turn nothing more is checked.
            ASSERT_TRUE(open(folder));
        }
    }
}

TEST_F(Arrivals, TheCurrentPhotoStaysCurrentWhenItsPairCompletes)
{
    const QString folder = m_dir.mkdir(QStringLiteral("carpeta"));
    jpeg(QStringLiteral("carpeta/a.jpg"));
    jpeg(QStringLiteral("carpeta/z.jpg"));
    ASSERT_TRUE(open(folder));
    // With following on, the arrival of the second file could move the current photo, which the
    // checks below rule out.
    m_prefs->setValue(QStringLiteral("followNew"), true);

    // The camera delivers the RAW file first...
    sample(QStringLiteral("exiftool/CanonRaw.cr2"), QStringLiteral("carpeta/IMG_5.CR2"));
    ASSERT_TRUE(arrive());
    const std::shared_ptr<Photo> raw = named(QStringLiteral("IMG_5.CR2"));
    ASSERT_TRUE(raw);
    ASSERT_EQ(raw->files().size(), 1);
    const std::shared_ptr<Photo> a = named(QStringLiteral("a.jpg"));
    // From here to the rotation, everything that can refer to a photo or be set on it is given to
    // the photo with one file, so that a later check can tell whether each piece reached the
    // completed one.
    m_state->setCurrentIndex(int(m_state->visible().indexOf(raw)));
    m_state->setSelection({ raw->id() });
    m_state->setMode(ViewMode::preview);
    m_state->setCompareIDs({ a->id(), raw->id() });
    m_state->setRating(3, AppState::PhotoList { raw });
    m_state->setColor(ColorClass::c2, AppState::PhotoList { raw });
    raw->setRotation(1);
    ASSERT_EQ(m_state->newCount(), 1);
    // Clears whatever the first arrival announced, so a toast found at the end could only come
    // from the completion.
    m_state->setToast(std::nullopt);
    // Collects the current photo's name at each change, with an empty string for none. The end
    // state alone would hide a moment in which the old photo was gone and a neighbour such as
    // `a.jpg` had taken its place.
    QStringList currents;
    QObject::connect(m_state.get(), &AppState::currentIndexChanged, m_state.get(),
        [&] { currents.append(m_state->current() ? m_state->current()->name() : QString()); });

    // ...and its JPEG a moment later.
    jpeg(QStringLiteral("carpeta/IMG_5.JPG"));
    ASSERT_TRUE(arrive());
    const std::shared_ptr<Photo> pair = named(QStringLiteral("IMG_5.CR2"));
    ASSERT_TRUE(pair);
    // Completing a photo puts another object in its place under the same name, so a pointer kept
    // from before, like `raw`, no longer stands for the photo in the list.
    EXPECT_NE(pair, raw);
    EXPECT_EQ(pair->files().size(), 2);
    // `a.jpg`, `z.jpg` and the pair: the photo with one file is gone.
    EXPECT_EQ(m_state->photos().size(), 3);
    EXPECT_EQ(m_state->current(), pair);
    EXPECT_EQ(m_state->selection(), QSet<QUuid> { pair->id() });
    EXPECT_EQ(m_state->compareIDs(), (QList<QUuid> { a->id(), pair->id() }));
    EXPECT_EQ(m_state->mode(), ViewMode::preview);
    EXPECT_EQ(pair->rating(), 3);
    EXPECT_EQ(pair->colorClass(), ColorClass::c2);
    EXPECT_EQ(pair->rotation(), 1);
    // Still new (the large view has not shown it yet), and still counted once.
    EXPECT_TRUE(pair->isNew());
    EXPECT_EQ(m_state->newCount(), 1);
    // Never another photo in between; a completion is no arrival to announce.
    EXPECT_FALSE(currents.contains(QStringLiteral("a.jpg")));
    EXPECT_FALSE(m_state->toast());
    // The photo keeps the name of its RAW file but shows its JPEG.
    EXPECT_EQ(pair->previewURL(), folder + QStringLiteral("/IMG_5.JPG"));
}

TEST_F(Arrivals, APhotoWaitsUntilEachOfItsFilesIsComplete)
{
    const QString folder = m_dir.mkdir(QStringLiteral("carpeta"));
    ASSERT_TRUE(open(folder));
    // Made outside the opened folder, so that it serves as a source of bytes and does not arrive
    // itself.
    const QString full
        = jpeg(QStringLiteral("IMG_6-full.jpg"), QStringLiteral("2021:05:01 10:00:00"));
    QFile source(full);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const qsizetype third = bytes.size() / 3;
    // Notes the number of files of every photo at each change of the list. An empty list adds
    // nothing, so the single 2 expected at the end means one change, with the photo already whole
    // and never seen with one file.
    QList<int> fileCounts;
    QObject::connect(m_state.get(), &AppState::photosChanged, m_state.get(), [&] {
        for (const std::shared_ptr<Photo> &photo : m_state->photos())
            fileCounts.append(int(photo->files().size()));
    });

    // The RAW file is complete at once; the JPEG is written in three goes, one per pass.
    sample(QStringLiteral("exiftool/CanonRaw.cr2"), QStringLiteral("carpeta/IMG_6.CR2"));
    const QString path = m_dir.write(QStringLiteral("carpeta/IMG_6.JPG"), bytes.left(third));
    ASSERT_TRUE(pass());
    // The passes see one third, two thirds and then all of the bytes. The size differs each time,
    // so the third pass cannot yet take the file as finished; only the fourth, after the loop,
    // finds it unchanged. The last step uses the full size because three times the rounded-down
    // third may fall short of it by a byte or two.
    for (const qsizetype written : { 2 * third, bytes.size() }) {
        QFile file(path);
        // Rewritten from the start with a longer piece, which leaves the same content as if the
        // rest had been appended.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.left(written));
        file.close();
        ASSERT_TRUE(pass());
        EXPECT_TRUE(m_state->photos().isEmpty());
        // The complete RAW file waits with its size for its JPEG.
        EXPECT_TRUE(
            m_state->liveFolder().watchPending().contains(folder + QStringLiteral("/IMG_6.CR2")));
    }
    ASSERT_TRUE(pass());
    ASSERT_EQ(m_state->photos().size(), 1);
    const std::shared_ptr<Photo> photo = m_state->photos().at(0);
    EXPECT_EQ(photo->files().size(), 2);
    EXPECT_EQ(fileCounts, QList<int> { 2 });
    // Its metadata comes from the whole JPEG (whose capture time, as cameras write it, is on
    // the local clock).
    ASSERT_TRUE(photo->meta());
    EXPECT_EQ(photo->meta()->date, QDateTime(QDate(2021, 5, 1), QTime(10, 0), Qt::LocalTime));
}

TEST_F(Arrivals, AFileThatCameAfterTheListingHoldsItsPhotoBack)
{
    const QString folder = m_dir.mkdir(QStringLiteral("carpeta"));
    ASSERT_TRUE(open(folder));
    // Only this path is handed over below, although its JPEG is on disk by then. The photo can be
    // held back only if the folder is looked at again before it is added.
    const QString raw
        = sample(QStringLiteral("exiftool/CanonRaw.cr2"), QStringLiteral("carpeta/IMG_7.CR2"));
    // The JPEG appeared after the listing that found the RAW file complete.
    m_dir.write(QStringLiteral("carpeta/IMG_7.JPG"), "the beginning of a JPEG");
    // The work ends later and reports through the callback, which holds a reference to this local,
    // so the test must wait for it before checking or returning.
    bool done = false;
    m_state->liveFolder().addArrivals({ raw }, folder, [&done] { done = true; });
    ASSERT_TRUE(waitUntil([&done] { return done; }));
    EXPECT_TRUE(m_state->photos().isEmpty());
    // A photo held back is not counted as new either.
    EXPECT_EQ(m_state->newCount(), 0);
}

TEST_F(Arrivals, AVideoBesideAStillOfTheSameNameIsAPhotoOfItsOwn)
{
    const QString folder = m_dir.mkdir(QStringLiteral("carpeta"));
    // There before the folder is opened, so it is part of the first load and not an arrival.
    sample(QStringLiteral("exiftool/QuickTime.heic"), QStringLiteral("carpeta/IMG_8.HEIC"));
    ASSERT_TRUE(open(folder));
    const std::shared_ptr<Photo> still = named(QStringLiteral("IMG_8.HEIC"));
    ASSERT_TRUE(still);
    sample(QStringLiteral("exiftool/QuickTime.mov"), QStringLiteral("carpeta/IMG_8.MOV"));
    ASSERT_TRUE(arrive());
    // Two passes more than an arrival needs, to show that the video does not stay waiting for a
    // partner and that nothing is added twice.
    ASSERT_TRUE(pass());
    ASSERT_TRUE(pass());
    EXPECT_EQ(m_state->photos().size(), 2);
    // The very same object as before: the video did not complete the still, as a JPEG completes a
    // RAW file, so it was not replaced.
    EXPECT_EQ(named(QStringLiteral("IMG_8.HEIC")), still);
    ASSERT_TRUE(named(QStringLiteral("IMG_8.MOV")));
    EXPECT_TRUE(named(QStringLiteral("IMG_8.MOV"))->isNew());
    EXPECT_FALSE(still->isNew());
    EXPECT_TRUE(m_state->liveFolder().watchPending().isEmpty());
}

TEST_F(Arrivals, TheNewestArrivalIsFollowedInTheLargeView)
{
    struct Case
    {
        const char *what;
        ViewMode mode;
        bool follow;
        bool ratedOnly;
        bool dated;
        // The photo current afterwards.
        QString current;
    };
    // Following needs the large view, the preference and a photo that the filter lets through;
    // each of the last three cases takes one of these away, and `a.jpg` stays current. With dates
    // the newest, `y.jpg`, is chosen; without them there is nothing to rank by and the first,
    // `w.jpg`, is taken.
    const QList<Case> cases {
        { "large view", ViewMode::preview, true, false, true, QStringLiteral("y.jpg") },
        { "no capture dates: the first", ViewMode::preview, true, false, false,
            QStringLiteral("w.jpg") },
        { "grid", ViewMode::grid, true, false, true, QStringLiteral("a.jpg") },
        { "following off", ViewMode::preview, false, false, true, QStringLiteral("a.jpg") },
        { "the filter hides it", ViewMode::preview, true, true, true, QStringLiteral("a.jpg") },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case, f1 to f5, so that no case finds the files of an earlier one.
        const QString name = QStringLiteral("f%1").arg(++n);
        const QString folder = m_dir.mkdir(name);
        jpeg(name + QStringLiteral("/a.jpg"));
        ASSERT_TRUE(open(folder));
        m_prefs->setValue(QStringLiteral("followNew"), c.follow);
        if (c.ratedOnly) {
            // Rated before the filter is applied, so `a.jpg` passes it and stays current, while
            // the three arrivals have no rating and are hidden.
            m_state->setRating(1, m_state->photos());
            PhotoFilter filter;
            filter.minRating = 1;
            m_state->applyFilter(filter);
        }
        m_state->setMode(c.mode);
        // The newest by capture date, between two older ones; the first in scan order is the
        // oldest.
        jpeg(name + QStringLiteral("/w.jpg"),
            c.dated ? QStringLiteral("2020:01:01 10:00:00") : QString());
        jpeg(name + QStringLiteral("/x.jpg"),
            c.dated ? QStringLiteral("2020:06:01 10:00:00") : QString());
        jpeg(name + QStringLiteral("/y.jpg"),
            c.dated ? QStringLiteral("2021:01:01 10:00:00") : QString());
        ASSERT_TRUE(arrive());
        // Counts the hidden arrivals too: the filter limits what is visible, not the list of
        // photos.
        ASSERT_EQ(m_state->photos().size(), 4);
        ASSERT_TRUE(m_state->current());
        EXPECT_EQ(m_state->current()->name(), c.current);
        const bool followed = c.current != QLatin1String("a.jpg");
        // The large view shows the photo it follows, which ends its being new: 3 arrivals less 1
        // leave 2. When nothing is followed, all 3 stay new.
        EXPECT_EQ(m_state->newCount(), followed ? 2 : 3);
        if (followed) {
            EXPECT_FALSE(m_state->current()->isNew());
        }
        // Following changes the current photo and leaves the view mode as it was.
        EXPECT_EQ(m_state->mode(), c.mode);
    }
}

} // namespace
