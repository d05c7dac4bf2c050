// The import sheet's state: its stored settings, the pattern it starts with, the newest scan
// winning, the rescan on the video switch, and what follows a run (eject, open) after a clean
// run, errors, a cancel, and for a folder that is not on a card.

#include "ingest/IngestRunner.h"
#include "ingest/IngestSheetModel.h"
#include "platform/prefs/Preferences.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QThread>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// Every test builds its own model over this fixture's temporary folder, preferences and hooks, so
// cards, ejections and opened folders are recorded here instead of reaching the desktop. The
// members outlive each model because models are locals of the test bodies.
class IngestSheetModelTest : public ::testing::Test
{
protected:
    // Declared before the preferences, whose initialiser asks it for a path; members are built in
    // the order of declaration.
    TempDir m_dir;
    Preferences m_preferences { m_dir.filePath(QStringLiteral("preferences.json")) };
    // Guards the list of ejected mount points, since the ejector hook may run on a worker thread.
    // Tests read that list after settle(), when the pool is idle.
    QMutex m_mutex;
    QStringList m_ejected;
    QStringList m_opened;

    // Starts from the system hooks and replaces the card list, the ejector, the folder opener and
    // the history. The scan stays the system's, so a test that selects a real folder gets its real
    // files unless it sets its own scan. An empty card means an empty card list.
    IngestSheetModel::Hooks hooks(const QString &card = QString())
    {
        IngestSheetModel::Hooks made = IngestSheetModel::Hooks::system();
        made.cards = [card] {
            QList<Volume> cards;
            if (!card.isEmpty())
                cards.append(Volume { card, QStringLiteral("EOS") });
            return cards;
        };
        // The lambda keeps a pointer to the fixture. Its empty answer stands for success: the
        // clean run below expects ejected() to be true after it.
        made.ejector = [this](const Volume &volume) {
            QMutexLocker lock(&m_mutex);
            m_ejected.append(volume.mountPoint);
            return QString();
        };
        made.openFolder = [this](const QString &folder) { m_opened.append(folder); };
        // With an empty history no file counts as imported, so a plan holds the whole card
        // although skipping imported files is on by default.
        made.history = [] { return ImportHistory::Contents(); };
        return made;
    }

    // Writes three files under DCIM/100EOS and returns the root folder, which serves as the mount
    // point when it is passed to hooks().
    QString makeCard(const QString &name)
    {
        // Each file gets its own size and content: the first is 20001 bytes of 'b', the third
        // 20003 bytes of 'd'. None of them can be taken for a duplicate of another.
        for (int i = 1; i <= 3; ++i)
            m_dir.write(name + QStringLiteral("/DCIM/100EOS/IMG_000%1.JPG").arg(i),
                QByteArray(20000 + i, char('a' + i)));
        return m_dir.filePath(name);
    }

    // Waits until every background task has ended and its answer has reached the model.
    static void settle()
    {
        // The order matters: the tasks must end first, because their answers are events that only
        // the loop below delivers.
        QThreadPool::globalInstance()->waitForDone();
        // Several passes, since handling one event may post another. A background task started by
        // such an event is not waited for here.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

// Pins the names of the stored keys as well as the defaults: renaming a key would silently lose
// the settings people already have.
TEST_F(IngestSheetModelTest, SettingsKeysAndDefaults)
{
    IngestSheetModel model(m_preferences, hooks());
    EXPECT_EQ(model.destPath(), QString());
    EXPECT_FALSE(model.backupOn());
    EXPECT_EQ(model.backupPath(), QString());
    EXPECT_EQ(model.structure(), QStringLiteral("none"));
    EXPECT_TRUE(model.renameOn());
    EXPECT_EQ(model.startNum(), 1);
    EXPECT_EQ(model.digits(), 4);
    EXPECT_TRUE(model.skipImported());
    EXPECT_TRUE(model.includeVideo());
    EXPECT_TRUE(model.fullVerify());
    EXPECT_FALSE(model.ejectAfter());
    EXPECT_TRUE(model.openAfter());
    // Reading a default must not store it, so the file stays empty until a setter is called.
    EXPECT_TRUE(m_preferences.keys().isEmpty());

    // Each value differs from its default, so a setter that stored nothing would show up in the
    // comparison below.
    model.setDestPath(QStringLiteral("/w"));
    model.setBackupOn(true);
    model.setBackupPath(QStringLiteral("/b"));
    model.setStructure(QStringLiteral("yearDate"));
    model.setRenameOn(false);
    model.setStartNum(5);
    model.setDigits(3);
    model.setSkipImported(false);
    model.setIncludeVideo(false);
    model.setFullVerify(false);
    model.setEjectAfter(true);
    model.setOpenAfter(false);
    const QVariantMap expected {
        { "ingest.dest", "/w" },
        { "ingest.backupOn", true },
        { "ingest.backup", "/b" },
        { "ingest.structure", "yearDate" },
        { "ingest.renameOn", false },
        { "ingest.start", 5 },
        { "ingest.digits", 3 },
        { "ingest.skipImported", false },
        { "ingest.video", false },
        { "ingest.fullVerify", false },
        { "ingest.eject", true },
        { "ingest.open", false },
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(m_preferences.value(it.key()), it.value()) << it.key().toStdString();
    // The working folder comes first and the backup second, which is there because its switch was
    // turned on above.
    EXPECT_EQ(model.destinations(), QStringList({ "/w", "/b" }));
    const IngestOptions options = model.options();
    EXPECT_EQ(options.structure, IngestStructure::yearDate);
    EXPECT_FALSE(options.rename);
    EXPECT_EQ(options.start, 5);
    EXPECT_EQ(options.digits, 3);
    EXPECT_FALSE(options.skipImported);

    // A value of another kind reads as the default; an unknown structure plans as none.
    m_preferences.setValue(QStringLiteral("ingest.fullVerify"), QStringLiteral("yes"));
    m_preferences.setValue(QStringLiteral("ingest.structure"), QStringLiteral("months"));
    // The key held false a moment ago. The text "yes" replaced it, and being no boolean it gives
    // the default, true.
    EXPECT_TRUE(model.fullVerify());
    EXPECT_EQ(model.options().structure, IngestStructure::none);
}

TEST_F(IngestSheetModelTest, PatternMigration)
{
    const QString legacy = QStringLiteral("{fecha}_{num}");
    m_preferences.setValue(QStringLiteral("ingest.pattern"), legacy);
    {
        // The inner scope destroys this model before the second one opens, so the later one can
        // learn the pattern only from the preferences.
        IngestSheetModel model(m_preferences, hooks());
        model.prepare(std::nullopt);
        EXPECT_EQ(model.namePattern().tokens.size(), NamePattern::fromLegacy(legacy).tokens.size());
        // The converted pattern is stored; the older key stays as it was.
        EXPECT_EQ(m_preferences.string(QStringLiteral("ingest.namePattern")),
            model.namePattern().jsonString());
        EXPECT_EQ(m_preferences.string(QStringLiteral("ingest.pattern")), legacy);
        // prepare() also starts listing the cards in the background; that work is finished before
        // the model goes.
        settle();
    }
    // The next opening reads the stored pattern.
    const NamePattern stored
        = *NamePattern::fromJSON(*m_preferences.string(QStringLiteral("ingest.namePattern")));
    IngestSheetModel again(m_preferences, hooks());
    again.prepare(std::nullopt);
    EXPECT_EQ(again.namePattern(), stored);
    settle();

    // Nothing stored at all: the default, and nothing written until an edit.
    Preferences fresh(m_dir.filePath(QStringLiteral("fresh.json")));
    IngestSheetModel model(fresh, hooks());
    model.prepare(std::nullopt);
    EXPECT_EQ(model.namePattern(), NamePattern::defaultPattern());
    // Checked after prepare(), which shows that falling back to the default pattern is not treated
    // as a conversion worth storing.
    EXPECT_FALSE(fresh.contains(QStringLiteral("ingest.namePattern")));
    NamePattern edited = model.namePattern();
    edited.separator = QStringLiteral("-");
    model.setNamePattern(edited);
    EXPECT_EQ(fresh.string(QStringLiteral("ingest.namePattern")), edited.jsonString());
    settle();
}

TEST_F(IngestSheetModelTest, NewestScanWins)
{
    // Both semaphores start at zero, so each scan blocks until the test releases it. They are
    // declared before the model because the scan hook refers to them, and locals are destroyed in
    // reverse order.
    QSemaphore releaseFirst;
    QSemaphore releaseSecond;
    IngestSheetModel::Hooks made = hooks();
    // The two scans are held at the same moment, so each needs a thread of its own. The item
    // carries its folder in the path, which tells later whose list the model kept.
    made.scan = [&](const QString &url, IngestVideo) {
        (url == QStringLiteral("/first") ? releaseFirst : releaseSecond).acquire();
        IngestItem item;
        item.url = url + QStringLiteral("/IMG_1.JPG");
        item.groupKey = item.url.toLower();
        return QList<IngestItem> { item };
    };
    IngestSheetModel model(m_preferences, made);
    model.selectSource(QStringLiteral("/first"));
    EXPECT_TRUE(model.scanning());
    model.selectSource(QStringLiteral("/second"));
    EXPECT_TRUE(model.scanning());
    EXPECT_TRUE(model.items().isEmpty());

    // Created after both selections, so its count covers just the scans that end from here on.
    QSignalSpy finished(&model, &IngestSheetModel::scanFinished);
    releaseSecond.release();
    // The wait runs the event loop, which is what lets the worker's answer reach the model.
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_FALSE(model.scanning());
    ASSERT_EQ(model.items().size(), 1);
    EXPECT_EQ(model.items().first().url, QStringLiteral("/second/IMG_1.JPG"));

    // The overtaken scan ends last: its list is dropped.
    releaseFirst.release();
    settle();
    // A second signal would mean the overtaken scan had been accepted, even if the list happened
    // to look right.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(model.scanning());
    ASSERT_EQ(model.items().size(), 1);
    EXPECT_EQ(model.items().first().url, QStringLiteral("/second/IMG_1.JPG"));
    EXPECT_EQ(model.source(), QStringLiteral("/second"));
}

TEST_F(IngestSheetModelTest, VideoSwitchScansAgain)
{
    QList<std::pair<QString, IngestVideo>> scans;
    IngestSheetModel::Hooks made = hooks();
    // The scan hook runs on worker threads, so appends to the shared list are serialised.
    QMutex mutex;
    made.scan = [&](const QString &url, IngestVideo video) {
        QMutexLocker lock(&mutex);
        scans.append({ url, video });
        return QList<IngestItem>();
    };
    IngestSheetModel model(m_preferences, made);
    // No source: nothing is scanned.
    model.setIncludeVideo(false);
    settle();
    EXPECT_TRUE(scans.isEmpty());

    model.selectSource(QStringLiteral("/card"));
    settle();
    model.setIncludeVideo(true);
    EXPECT_TRUE(model.scanning());
    settle();
    // The first scan leaves videos out because the switch was turned off before a source existed:
    // the setting was kept though nothing was scanned. Turning it on repeats the scan on the same
    // folder.
    const QList<std::pair<QString, IngestVideo>> expected { { "/card", IngestVideo::leaveOut },
        { "/card", IngestVideo::include } };
    EXPECT_EQ(scans, expected);
}

TEST_F(IngestSheetModelTest, PrepareChoosesTheSource)
{
    const QString card = makeCard(QStringLiteral("card"));
    {
        // No source given: the first card, once the list has come.
        IngestSheetModel model(m_preferences, hooks(card));
        // The spy must exist before prepare(), or a quick answer could be missed.
        QSignalSpy listed(&model, &IngestSheetModel::cardsListed);
        model.prepare(std::nullopt);
        ASSERT_TRUE(listed.wait(30000));
        EXPECT_EQ(model.sources(), QStringList({ card }));
        // The card is already the source when the list has been announced, but its files arrive
        // later, hence the settle() before counting them.
        EXPECT_EQ(model.source(), card);
        settle();
        EXPECT_EQ(model.items().size(), 3);
    }
    // A source given wins over the cards.
    IngestSheetModel model(m_preferences, hooks(card));
    // This folder is not created anywhere in the test. The model takes it as given, and the card
    // list that arrives afterwards fills sources() without replacing it.
    model.prepare(m_dir.filePath(QStringLiteral("elsewhere")));
    settle();
    EXPECT_EQ(model.sources(), QStringList({ card }));
    EXPECT_EQ(model.source(), m_dir.filePath(QStringLiteral("elsewhere")));
}

// A run of the whole card into `dest`, then what afterImport did.
struct AfterCase
{
    // Becomes the suffix of the generated test name, so it may hold only characters GoogleTest
    // accepts there, with no spaces or hyphens.
    const char *name;
    bool sourceOnCard;
    bool brokenDestination;
    bool cancel;
    bool ejectExpected;
    bool openExpected;
};

class IngestSheetAfterImport : public IngestSheetModelTest,
                               public ::testing::WithParamInterface<AfterCase>
{
};

TEST_P(IngestSheetAfterImport, EjectsAndOpensOnlyAfterACleanRun)
{
    const AfterCase test = GetParam();
    const QString card = makeCard(QStringLiteral("card"));
    const QString folder = makeCard(QStringLiteral("folder"));
    // On the card the source is a subfolder, not the mount point, so ejecting requires finding the
    // volume that contains it.
    const QString source = test.sourceOnCard ? card + QStringLiteral("/DCIM") : folder;
    // The broken destination is the path of an ordinary file. No folder or copy can be made
    // beneath it, so the copies fail.
    const QString dest = test.brokenDestination ? m_dir.write(QStringLiteral("notafolder"), "x")
                                                : m_dir.mkdir(QStringLiteral("dest"));
    IngestSheetModel model(m_preferences, hooks(card));
    model.setDestPath(dest);
    model.setFullVerify(false);
    // Both options are on in all four cases, so a missing eject or open comes from how the run
    // went and not from a setting.
    model.setEjectAfter(true);
    model.setOpenAfter(true);
    QSignalSpy scanned(&model, &IngestSheetModel::scanFinished);
    model.selectSource(source);
    ASSERT_TRUE(scanned.wait(30000));
    ASSERT_EQ(model.plan().size(), 3);

    QSignalSpy decided(&model, &IngestSheetModel::afterImportDone);
    QSignalSpy ejectDone(&model, &IngestSheetModel::ejectFinished);
    model.startImport(model.plan(), std::nullopt);
    // Called before the event loop runs again, so the model has not yet handled the end of the
    // run.
    if (test.cancel)
        model.runner().cancel();
    ASSERT_TRUE(decided.wait(10000));
    EXPECT_EQ(model.runner().cancelled(), test.cancel);
    // The eject ends after the decision. Its signal may already have come during the previous
    // wait, and waiting again would then wait for a second one, so the count is tested first.
    if (test.ejectExpected) {
        ASSERT_TRUE(ejectDone.count() > 0 || ejectDone.wait(30000));
    }
    settle();

    EXPECT_EQ(model.ejected(), test.ejectExpected);
    // What is ejected is the card's mount point, although the source was its DCIM folder.
    EXPECT_EQ(m_ejected, test.ejectExpected ? QStringList { card } : QStringList());
    // The result folder is optional and is dereferenced only in the cases that expect a folder to
    // open.
    EXPECT_EQ(m_opened,
        test.openExpected ? QStringList { *model.runner().resultFolder() } : QStringList());
}

// Errors and a cancel suppress both actions. A clean run from a folder outside the card still
// opens the result, but there is no volume to eject.
INSTANTIATE_TEST_SUITE_P(IngestSheet, IngestSheetAfterImport,
    ::testing::Values(AfterCase { "clean", true, false, false, true, true },
        AfterCase { "errors", true, true, false, false, false },
        AfterCase { "cancelled", true, false, true, false, false },
        AfterCase { "notOnACard", false, false, false, false, true }),
    [](const ::testing::TestParamInfo<AfterCase> &info) { return std::string(info.param.name); });

// A Return that reaches the import button after the copies of a small card have ended, before
// the result pane has replaced the form, imports nothing again.
TEST_F(IngestSheetModelTest, TheSheetRunsOneImport)
{
    const QString card = makeCard(QStringLiteral("card"));
    const QString dest = m_dir.mkdir(QStringLiteral("dest"));
    IngestSheetModel model(m_preferences, hooks());
    model.setDestPath(dest);
    model.setFullVerify(false);
    QSignalSpy scanned(&model, &IngestSheetModel::scanFinished);
    model.selectSource(card);
    ASSERT_TRUE(scanned.wait(30000));
    const QList<PlannedFile> plan = model.plan();
    ASSERT_EQ(plan.size(), 3);

    QSignalSpy decided(&model, &IngestSheetModel::afterImportDone);
    model.startImport(plan, std::nullopt);
    // The first run must be over, its follow-up included, before the second call; that is the
    // moment this test is about.
    ASSERT_TRUE(decided.wait(10000));
    model.startImport(plan, std::nullopt);
    EXPECT_EQ(model.runner().phase(), IngestPhase::finished);
    settle();
    // One decision and three copied files show that the second call neither ran nor reset the
    // counters of the first.
    EXPECT_EQ(decided.count(), 1);
    EXPECT_EQ(model.runner().copied(), 3);
    int copies = 0;
    // Subfolders are included, so extra copies would be found wherever they were placed.
    QDirIterator it(dest, QDir::Files, QDirIterator::Subdirectories);
    for (; it.hasNext(); it.next())
        ++copies;
    EXPECT_EQ(copies, 3);
}

TEST_F(IngestSheetModelTest, ClosingDuringARunLeavesNoPartialCopy)
{
    // Each file is 12 << 20 = 12,582,912 bytes, large enough for a copy to be caught while it is
    // still being written.
    for (int i = 1; i <= 3; ++i)
        m_dir.write(
            QStringLiteral("big/DCIM/IMG_000%1.JPG").arg(i), QByteArray(12 << 20, char('a' + i)));
    const QString dest = m_dir.mkdir(QStringLiteral("dest"));
    // Held by pointer so that the test can destroy it in the middle of the run.
    auto model = std::make_unique<IngestSheetModel>(m_preferences, hooks());
    model->setDestPath(dest);
    QSignalSpy scanned(model.get(), &IngestSheetModel::scanFinished);
    model->selectSource(m_dir.filePath(QStringLiteral("big")));
    ASSERT_TRUE(scanned.wait(30000));
    model->startImport(model->plan(), std::nullopt);
    ASSERT_TRUE(model->running());
    // Temporary copies have names starting with a dot, which Unix treats as hidden, so the filter
    // must ask for hidden files. Only the top of the destination is searched, which suffices with
    // the default structure, "none".
    const auto partial = [&dest] {
        return !QDir(dest)
                    .entryList({ QStringLiteral(".kavlo-*") }, QDir::Files | QDir::Hidden)
                    .isEmpty();
    };
    QElapsedTimer waited;
    waited.start();
    // Polls without running the event loop, so the model handles no answers meanwhile. The time
    // limit keeps a failed copy from hanging the test.
    while (!partial() && waited.elapsed() < 10000)
        QThread::yieldCurrentThread();
    // Without a temporary copy at this point, its absence after the reset would prove nothing.
    ASSERT_TRUE(partial());
    // The sheet goes (the application quits) in the middle of the copy: the run is cancelled
    // and waited for, so no temporary copy stays behind.
    model.reset();
    EXPECT_FALSE(partial());
    // Hidden files are not listed here, so this counts finished copies: fewer than three means the
    // run really was cut short.
    EXPECT_LT(QDir(dest).entryList(QDir::Files).size(), 3);
    settle();
}
