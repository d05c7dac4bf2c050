// The performance pane offscreen: what it shows with nothing stored (and that it writes nothing
// then), the key and value each control writes, the stepper's bounds, the cache sizes measured
// in the background, emptying the caches (thumbnails, previews and faces) and measuring again,
// and the folder it reveals.

#include "support/TempDir.h"

#include "model/Toast.h"
#include "imaging/DiskImageCache.h"
#include "model/AppState.h"
#include "people/FaceCache.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"
#include "settings/ui/PerformanceSettings.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the PerformanceSettings widget offscreen, finding its controls by object name, and checks
// what reaches the Preferences, the labels and the disk. The fixture gives each test a fresh store
// and a set of caches in temporary folders, and makePane() ties them to a pane. Showing the pane
// starts a background measurement, so tests that read sizes go through measured(), which runs the
// event loop until both are known. Emptying is asynchronous too and is awaited through
// cachesCleared before the disk is looked at. The reveal tests replace hooks on the process-wide
// Workspace and must put them back.
constexpr int kPaneWaitMs = 20000;

// Each string is both the preference key and the object name of the control that edits it, so
// findChild() and the checks on the store share one constant.
const QString kResolution = QStringLiteral("previewResolution");
const QString kPrefetch = QStringLiteral("prefetchAhead");
const QString kDays = QStringLiteral("cacheDays");

// Returns void because ASSERT_TRUE needs it; a failed open leaves this helper but not the calling
// test. QFile creates no folders, so the parent must exist already. The file is flushed and closed
// on return, so its full size is on disk for a measurement that follows.
void writeFile(const QString &path, qint64 bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(QByteArray(bytes, 'x'));
}

// Two disk caches and a face cache of the test's own, in a temporary folder.
struct Caches
{
    // Declared first because the cache paths below are built from it, and members are initialised
    // in order of declaration.
    TempDir dir;
    DiskImageCache thumbs { dir.filePath(QStringLiteral("kavlo/thumbs")), 0.82, 0 };
    // The limit is 4,294,967,296 bytes. The first factor is a qint64 so that the whole product is
    // computed in 64 bits; plain int would overflow.
    DiskImageCache previews { dir.filePath(QStringLiteral("kavlo/previews")), 0.88,
        qint64(4) * 1024 * 1024 * 1024 };
    FaceCache faces { dir.filePath(QStringLiteral("kavlo/caras-v1.json")) };

    // Leaves 1000 + 500 = 1500 bytes of thumbnails and 2,500,000 bytes of previews, the totals the
    // measuring tests expect.
    void fill()
    {
        writeFile(thumbs.dir() + QStringLiteral("/a.jpg"), 1000);
        writeFile(thumbs.dir() + QStringLiteral("/b.jpg"), 500);
        writeFile(previews.dir() + QStringLiteral("/c.jpg"), 2'500'000);
        // One entry with an empty value is enough, since the emptying test only looks for a count
        // of zero and a missing file.
        faces.store(QStringLiteral("0123456789abcdef01234567"), {});
        faces.save();
    }
};

// Member order matters: the store needs the folder's path and the state needs the store, and they
// are destroyed in reverse. GoogleTest builds a new fixture for every test, so no stored key
// carries over.
class PerformancePane : public ::testing::Test
{
protected:
    TempDir m_settings;
    Preferences m_preferences { m_settings.filePath(QStringLiteral("settings.json")) };
    AppState m_state { m_preferences };
    Caches m_caches;

    // The caller owns the pane. As a local of the test body it is destroyed before the fixture's
    // state and caches, which it works on.
    std::unique_ptr<PerformanceSettings> makePane()
    {
        return std::make_unique<PerformanceSettings>(
            m_state, m_caches.thumbs, m_caches.previews, m_caches.faces);
    }

    // Waits until both sizes are known.
    static bool measured(PerformanceSettings &pane)
    {
        // Listens to the preview signal alone because that size arrives after the thumbnails' one.
        // The signal also fires when a size goes back to unknown, so the loop checks both sizes
        // again after each one. It returns at once if both are already known, and false if 20
        // seconds pass without a signal.
        QSignalSpy spy(&pane, &PerformanceSettings::previewCacheSizeChanged);
        while (!pane.cacheSize() || !pane.previewCacheSize()) {
            if (!spy.wait(kPaneWaitMs))
                return false;
        }
        return true;
    }

    // A label that does not exist gives a marker text instead of a null dereference, which keeps
    // it apart from the empty text of a size not yet known.
    static QString labelText(const QWidget &pane, const QString &name)
    {
        const auto *label = pane.findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<missing>");
    }
};

} // namespace

TEST_F(PerformancePane, ShowsTheDefaultsAndWritesNothingUntouched)
{
    // Taken before the pane exists, so that a write made by its constructor would show up as well.
    const QStringList before = m_preferences.keys();
    auto pane = makePane();
    EXPECT_EQ(pane->findChild<QComboBox *>(kResolution)->currentText(),
        QStringLiteral("Según el tamaño de la vista (recomendado)"));
    EXPECT_EQ(pane->findChild<QSpinBox *>(kPrefetch)->value(), 3);
    EXPECT_EQ(pane->findChild<QSpinBox *>(kPrefetch)->text(),
        QStringLiteral("Imágenes que se preparan por delante: 3"));
    EXPECT_EQ(pane->findChild<QComboBox *>(kDays)->currentText(), QStringLiteral("90 días"));
    // Both sizes are unknown until the pane is shown, and their rows show spinners.
    EXPECT_FALSE(pane->cacheSize());
    EXPECT_FALSE(pane->previewCacheSize());
    EXPECT_EQ(labelText(*pane, QStringLiteral("thumbsSize")), QString());
    pane->show();
    ASSERT_TRUE(measured(*pane));
    // Compared only after the measurement has ended, which also covers writes made on showing or
    // measuring.
    EXPECT_EQ(m_preferences.keys(), before);
}

TEST_F(PerformancePane, ShowsStoredValuesAndFollowsTheStore)
{
    m_preferences.setValue(kResolution, QStringLiteral("3840"));
    m_preferences.setValue(kPrefetch, 6);
    // Zero days is the stored form of "Nunca", not an absent value; with no key the picker shows
    // 90 days.
    m_preferences.setValue(kDays, 0);
    auto pane = makePane();
    auto *resolution = pane->findChild<QComboBox *>(kResolution);
    EXPECT_EQ(resolution->currentText(), QStringLiteral("3840 px (4K)"));
    EXPECT_EQ(pane->findChild<QSpinBox *>(kPrefetch)->value(), 6);
    EXPECT_EQ(pane->findChild<QComboBox *>(kDays)->currentText(), QStringLiteral("Nunca"));

    // Changed through the store, not the pane. The picker is read on the next line with no event
    // loop in between, so it has to follow synchronously.
    m_preferences.setValue(kResolution, QStringLiteral("5120"));
    EXPECT_EQ(resolution->currentText(), QStringLiteral("5120 px (5K)"));
    m_preferences.remove(kResolution);
    EXPECT_EQ(
        resolution->currentText(), QStringLiteral("Según el tamaño de la vista (recomendado)"));
    // Following the store writes nothing back.
    EXPECT_FALSE(m_preferences.contains(kResolution));
}

TEST_F(PerformancePane, EachChoiceWritesItsKeyAtOnce)
{
    auto pane = makePane();
    auto *resolution = pane->findChild<QComboBox *>(kResolution);
    const struct
    {
        QComboBox *picker;
        QString key;
        // The keys start from the default entry. For the days that is 90, so three Downs give 180,
        // 365 and 0, and Home jumps to the first entry, 30. The resolution starts on "screen",
        // which is itself the first entry, so Home returns to it.
        QList<QVariant> stored; // after Down, Down..., then Home
    } pickers[] = {
        { resolution, kResolution,
            { QStringLiteral("2560"), QStringLiteral("3840"), QStringLiteral("5120"),
                QStringLiteral("screen") } },
        { pane->findChild<QComboBox *>(kDays), kDays,
            { qint64(180), qint64(365), qint64(0), qint64(30) } },
    };
    for (const auto &picker : pickers) {
        SCOPED_TRACE(picker.key.toStdString());
        for (qsizetype i = 0; i < picker.stored.size(); ++i) {
            const bool last = i == picker.stored.size() - 1;
            // A real key press makes the combo box emit activated(), as a user's choice does;
            // setCurrentIndex() alone would not.
            QTest::keyClick(picker.picker, last ? Qt::Key_Home : Qt::Key_Down);
            EXPECT_EQ(m_preferences.value(picker.key), picker.stored.at(i));
        }
    }
    // The typed getters must read the same values back: the resolution is stored as a string, the
    // days as an integer.
    EXPECT_EQ(m_preferences.string(kResolution), QStringLiteral("screen"));
    EXPECT_EQ(m_preferences.integer(kDays), 30);
}

TEST_F(PerformancePane, TheStepperStaysWithinOneToEight)
{
    auto pane = makePane();
    auto *stepper = pane->findChild<QSpinBox *>(kPrefetch);
    QTest::keyClick(stepper, Qt::Key_Up);
    EXPECT_EQ(m_preferences.integer(kPrefetch), 4);
    // From 4, ten more steps would reach 14; the value stops at 8, and the store with it.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(stepper, Qt::Key_Up);
    EXPECT_EQ(stepper->value(), 8);
    EXPECT_EQ(m_preferences.integer(kPrefetch), 8);
    EXPECT_EQ(stepper->text(), QStringLiteral("Imágenes que se preparan por delante: 8"));
    // From 8, ten steps down would reach -2; the value stops at 1.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(stepper, Qt::Key_Down);
    EXPECT_EQ(stepper->value(), 1);
    EXPECT_EQ(m_preferences.integer(kPrefetch), 1);
}

TEST_F(PerformancePane, MeasuresBothCachesThumbnailsFirst)
{
    m_caches.fill();
    auto pane = makePane();
    QStringList arrivals;
    // A signal that comes while the size is unknown records an empty string. Those are removed
    // before the comparison, which leaves just the order in which the sizes arrived.
    QObject::connect(pane.get(), &PerformanceSettings::cacheSizeChanged, pane.get(),
        [&] { arrivals.append(pane->cacheSize() ? QStringLiteral("thumbs") : QString()); });
    QObject::connect(pane.get(), &PerformanceSettings::previewCacheSizeChanged, pane.get(), [&] {
        arrivals.append(pane->previewCacheSize() ? QStringLiteral("previews") : QString());
    });
    pane->show();
    ASSERT_TRUE(measured(*pane));
    arrivals.removeAll(QString());
    EXPECT_EQ(arrivals, (QStringList { "thumbs", "previews" }));
    EXPECT_EQ(pane->cacheSize(), 1500);
    EXPECT_EQ(pane->previewCacheSize(), 2'500'000);
    // Units are decimal and kilobytes are whole numbers: 1500 bytes is 1.5 KB and rounds to 2.
    EXPECT_EQ(labelText(*pane, QStringLiteral("thumbsSize")), QStringLiteral("2 KB"));
    EXPECT_EQ(labelText(*pane, QStringLiteral("previewsSize")), QStringLiteral("2,5 MB"));
}

TEST_F(PerformancePane, BothSizesAreWrittenInTheUnitsOfTheFileSizes)
{
    auto pane = makePane();
    // The cases sit on the edges: 999,499 still rounds to 999 KB, while 999,500 would round to
    // 1000 KB and so becomes 1 MB. Megabytes show up to one decimal and gigabytes two, with a
    // decimal comma.
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = { { 1, "1 byte" }, { 999, "999 bytes" }, { 1500, "2 KB" }, { 999'499, "999 KB" },
        { 999'500, "1 MB" }, { 2'500'000, "2,5 MB" }, { 1'234'567'890, "1,23 GB" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        // Files without their bytes on disk: the caches count the sizes the files claim.
        for (DiskImageCache *cache : { &m_caches.thumbs, &m_caches.previews }) {
            ASSERT_TRUE(QDir().mkpath(cache->dir()));
            // The same file name is used in every round and opening it truncates it, so each case
            // measures its own size and not a running sum.
            QFile file(cache->dir() + QStringLiteral("/a.jpg"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(c.bytes));
        }
        // show() on a visible widget does nothing, so the pane is hidden first to be shown anew.
        // The wait relies on showing to set the sizes back to unknown; otherwise measured() would
        // return at once with the last round's.
        pane->hide();
        pane->show();
        ASSERT_TRUE(measured(*pane));
        EXPECT_EQ(labelText(*pane, QStringLiteral("thumbsSize")), QString::fromUtf8(c.text));
        EXPECT_EQ(labelText(*pane, QStringLiteral("previewsSize")), QString::fromUtf8(c.text));
    }
}

TEST_F(PerformancePane, AnEmptyOrMissingFolderMeasuresZero)
{
    // The preview folder is missing while the thumbnail folder merely has no files, so one test
    // covers both cases.
    ASSERT_TRUE(QDir(m_caches.previews.dir()).removeRecursively());
    auto pane = makePane();
    pane->show();
    ASSERT_TRUE(measured(*pane));
    EXPECT_EQ(pane->cacheSize(), 0);
    EXPECT_EQ(pane->previewCacheSize(), 0);
    EXPECT_EQ(labelText(*pane, QStringLiteral("thumbsSize")),
        labelText(*pane, QStringLiteral("previewsSize")));
    // An unknown size has an empty label, so a measured zero must show some text.
    EXPECT_FALSE(labelText(*pane, QStringLiteral("thumbsSize")).isEmpty());
}

TEST_F(PerformancePane, EmptyingDeletesThumbnailsPreviewsAndFacesThenMeasuresAgain)
{
    m_caches.fill();
    // Lies in the same folder as the face cache's file, so emptying that removed the whole folder
    // would be caught.
    const QString other = m_caches.dir.write(QStringLiteral("kavlo/personas.json"), "[]");
    auto pane = makePane();
    pane->show();
    ASSERT_TRUE(measured(*pane));
    // Makes sure the caches were really filled; otherwise the zeros below would prove nothing.
    ASSERT_EQ(pane->cacheSize(), 1500);

    // Every size stored from the click on is a measurement of the emptied caches.
    QList<std::optional<qint64>> stored;
    QObject::connect(pane.get(), &PerformanceSettings::cacheSizeChanged, pane.get(),
        [&] { stored.append(pane->cacheSize()); });
    QObject::connect(pane.get(), &PerformanceSettings::previewCacheSizeChanged, pane.get(),
        [&] { stored.append(pane->previewCacheSize()); });
    QSignalSpy cleared(pane.get(), &PerformanceSettings::cachesCleared);
    pane->findChild<QPushButton *>(QStringLiteral("clearCaches"))->click();
    // Checked before the event loop runs: the click itself drops the old sizes, so 1500 is not
    // shown while files are being deleted.
    EXPECT_FALSE(pane->cacheSize());
    EXPECT_FALSE(pane->previewCacheSize());
    ASSERT_TRUE(cleared.wait(kPaneWaitMs));
    // The folder itself may remain. Hidden files count as leftovers too.
    EXPECT_TRUE(QDir(m_caches.thumbs.dir()).isEmpty(QDir::Files | QDir::Hidden));
    EXPECT_TRUE(QDir(m_caches.previews.dir()).isEmpty(QDir::Files | QDir::Hidden));
    EXPECT_FALSE(QFileInfo::exists(m_caches.faces.filePath()));
    // The entries in memory must go as well as the file, or a later save could write them back.
    EXPECT_EQ(m_caches.faces.count(), 0);
    // The named people are not the face cache's.
    EXPECT_TRUE(QFileInfo::exists(other));

    // The pane is not shown again here: it starts the new measurement by itself after emptying.
    ASSERT_TRUE(measured(*pane));
    EXPECT_EQ(pane->cacheSize(), 0);
    EXPECT_EQ(pane->previewCacheSize(), 0);
    for (const std::optional<qint64> &size : std::as_const(stored))
        EXPECT_TRUE(!size || *size == 0);
}

TEST_F(PerformancePane, AMeasurementOverrunByEmptyingStoresNothing)
{
    m_caches.fill();
    auto pane = makePane();
    QList<std::optional<qint64>> stored;
    QObject::connect(pane.get(), &PerformanceSettings::cacheSizeChanged, pane.get(),
        [&] { stored.append(pane->cacheSize()); });
    QObject::connect(pane.get(), &PerformanceSettings::previewCacheSizeChanged, pane.get(),
        [&] { stored.append(pane->previewCacheSize()); });
    QSignalSpy cleared(pane.get(), &PerformanceSettings::cachesCleared);
    // The click lands just after the pane opened, while its first measurement runs.
    pane->show();
    // No event loop has run since show(), so the first measurement cannot have been delivered yet.
    // If its result were kept, 1500 or 2,500,000 would turn up in the list.
    pane->clearCaches();
    ASSERT_TRUE(cleared.wait(kPaneWaitMs));
    ASSERT_TRUE(measured(*pane));
    for (const std::optional<qint64> &size : std::as_const(stored))
        EXPECT_TRUE(!size || *size == 0);
    EXPECT_EQ(pane->cacheSize(), 0);
    EXPECT_EQ(pane->previewCacheSize(), 0);
}

TEST_F(PerformancePane, RevealsTheFolderThatHoldsBothCaches)
{
    // No file manager on the bus: the reveal opens the folder around the one it selects.
    QStringList opened;
    Workspace::shared().setBusConnectionForTesting(QStringLiteral("kavlo-no-bus"));
    // The opener holds a reference to a local list, so it has to be taken out before this test
    // returns.
    Workspace::shared().setFolderOpenerForTesting([&opened](const QString &folder) {
        opened.append(folder);
        return true;
    });
    auto pane = makePane();
    pane->findChild<QPushButton *>(QStringLiteral("revealCaches"))->click();
    Workspace::shared().setFolderOpenerForTesting({});
    Workspace::shared().setBusConnectionForTesting({});
    EXPECT_EQ(pane->findChild<QPushButton *>(QStringLiteral("revealCaches"))->text(),
        QStringLiteral("Mostrar en el gestor de archivos"));
    // The item revealed is the "kavlo" folder that holds both caches, so the folder opened is its
    // parent, the temporary one.
    EXPECT_EQ(opened, QStringList { QDir::cleanPath(m_caches.dir.path()) });
}

TEST_F(PerformancePane, ARevealThatNothingCanShowSaysSo)
{
    // No file manager on the bus and nothing that opens folders: the user is told.
    Workspace::shared().setBusConnectionForTesting(QStringLiteral("kavlo-no-bus"));
    Workspace::shared().setFolderOpenerForTesting([](const QString &) { return false; });
    auto pane = makePane();
    pane->findChild<QPushButton *>(QStringLiteral("revealCaches"))->click();
    // The result is kept and asserted only after the hooks are reset: a failing ASSERT returns at
    // once and would leave them in place for later tests.
    const bool told = QTest::qWaitFor([this] { return m_state.toast().has_value(); }, kPaneWaitMs);
    Workspace::shared().setFolderOpenerForTesting({});
    Workspace::shared().setBusConnectionForTesting({});
    ASSERT_TRUE(told);
    EXPECT_EQ(m_state.toast()->message,
        QStringLiteral("No se pudo mostrar en el gestor de archivos: no se encuentra ninguno"));
}

TEST_F(PerformancePane, TheApplicationsOwnCachesAreMeasuredAndEmptied)
{
    DiskImageCache &thumbs = DiskImageCache::thumbs();
    const QString faceFile = FaceCache::standardFilePath();
    writeFile(thumbs.dir() + QStringLiteral("/own.jpg"), 700);
    writeFile(faceFile, 2);
    // Without caches passed in, the pane works on the application's shared ones, where the two
    // files above were just written.
    PerformanceSettings pane(m_state);
    pane.show();
    ASSERT_TRUE(measured(pane));
    // A lower bound, because the shared cache may hold other files besides this one.
    EXPECT_GE(*pane.cacheSize(), 700);

    QSignalSpy cleared(&pane, &PerformanceSettings::cachesCleared);
    pane.clearCaches();
    ASSERT_TRUE(cleared.wait(kPaneWaitMs));
    EXPECT_FALSE(QFileInfo::exists(thumbs.dir() + QStringLiteral("/own.jpg")));
    EXPECT_FALSE(QFileInfo::exists(faceFile));
    // Lets the measurement that follows the emptying finish before the pane goes out of scope.
    ASSERT_TRUE(measured(pane));
}
