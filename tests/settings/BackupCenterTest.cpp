#include "model/ThumbField.h"
#include "platform/plist/PropertyList.h"
#include "platform/prefs/Preferences.h"
#include "settings/BackupCenter.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC);

double seconds(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

// Answers every question the same way and keeps what it was shown.
class ScriptedPrompts final : public BackupPrompts
{
public:
    explicit ScriptedPrompts(bool accept)
        : m_accept(accept)
    { }
    void confirmRestore(const QString &text, std::function<void(bool)> answer) override
    {
        questions.append(text);
        answer(m_accept);
    }
    void offerRestore(const QString &text, std::function<void(bool)> answer) override
    {
        offers.append(text);
        answer(m_accept);
        asked.quit();
    }
    void showFailure(const QString &message, const QString &detail) override
    {
        failures.append(message + QStringLiteral(": ") + detail);
    }

    QStringList questions;
    QStringList offers;
    QStringList failures;
    QEventLoop asked;

private:
    bool m_accept;
};

class BackupCenterRuns : public testing::Test
{
protected:
    void SetUp() override
    {
        m_preferences = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_center = std::make_unique<BackupCenter>(*m_preferences);
        m_center->setClock([this] { return m_now; });
        m_folder = m_dir.filePath(QStringLiteral("copias"));
    }

    void chooseFolder() { m_preferences->setValue(QStringLiteral("backup.folder"), m_folder); }

    // Waits for the run in progress to end.
    void waitForRun()
    {
        if (!m_center->isWorking())
            return;
        QSignalSpy finished(m_center.get(), &BackupCenter::workingChanged);
        while (m_center->isWorking())
            ASSERT_TRUE(finished.wait(20000));
    }

    TempDir m_dir;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<BackupCenter> m_center;
    QString m_folder;
    QDateTime m_now = kNow;
};

} // namespace

TEST(BackupCenterRules, DailyCopyDueAfterTwentyHours)
{
    const double now = 1000000;
    struct Case
    {
        const char *name;
        double lastAuto;
        bool due;
    };
    const QList<Case> cases {
        { "never", 0, true },
        { "exactly 72000 s", now - 72000, false },
        { "72000.5 s", now - 72000.5, true },
        { "an hour ago", now - 3600, false },
        { "clock moved back", now + 3600, false },
        { "72000 s beyond a future time", now - 72001, true },
    };
    for (const Case &entry : cases)
        EXPECT_EQ(BackupCenter::isCopyDue(entry.lastAuto, now), entry.due) << entry.name;
}

TEST(BackupCenterRules, RelaunchCommandLine)
{
    EXPECT_EQ(BackupCenter::relaunchArguments(4242),
        (QStringList { QStringLiteral("--after-pid"), QStringLiteral("4242") }));
}

TEST_F(BackupCenterRuns, NoFolderMeansNoCopyAndANotice)
{
    bool called = false;
    bool outcome = true;
    m_center->makeCopy(QString(), [&](bool ok) {
        called = true;
        outcome = ok;
    });
    EXPECT_TRUE(called);
    EXPECT_FALSE(outcome);
    EXPECT_FALSE(m_center->isWorking());
    EXPECT_EQ(m_center->lastMessage(), QStringLiteral("Elige una carpeta para las copias"));
    EXPECT_EQ(m_center->folderDescription(), QStringLiteral("Elige una carpeta para las copias"));
    EXPECT_FALSE(m_preferences->contains(QStringLiteral("backup.lastAuto")));
}

TEST_F(BackupCenterRuns, TheDailyCheckMakesOneCopyWhenDue)
{
    chooseFolder();
    m_preferences->setValue(QStringLiteral("backup.lastAuto"), seconds(kNow) - 72000);
    m_center->autoBackupIfDue();
    EXPECT_FALSE(m_center->isWorking());
    EXPECT_TRUE(m_center->listCopies().isEmpty());

    m_preferences->setValue(QStringLiteral("backup.lastAuto"), seconds(kNow) - 72000.5);
    m_center->autoBackupIfDue();
    EXPECT_TRUE(m_center->isWorking());
    // Busy: a second check and a second request are dropped; the request's completion never runs.
    bool secondCalled = false;
    m_center->autoBackupIfDue();
    m_center->makeCopy(
        m_dir.filePath(QStringLiteral("other.zip")), [&](bool) { secondCalled = true; });
    waitForRun();
    EXPECT_FALSE(secondCalled);
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("other.zip"))));

    const QStringList copies = m_center->listCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(QFileInfo(copies.first()).fileName(), BackupCenter::copyName(kNow));
    EXPECT_EQ(m_preferences->doubleValue(QStringLiteral("backup.lastAuto")), seconds(kNow));
    EXPECT_EQ(m_preferences->integer(QStringLiteral("backup.lastSize")),
        QFileInfo(copies.first()).size());
    EXPECT_EQ(m_center->lastMessage(),
        QStringLiteral("Copia hecha: ") + BackupCenter::copyName(kNow) + QStringLiteral(" · ")
            + ThumbFields::fileSizeText(QFileInfo(copies.first()).size()));

    // Switched off: never.
    m_preferences->setValue(QStringLiteral("backup.auto"), false);
    m_now = kNow.addDays(3);
    m_center->autoBackupIfDue();
    EXPECT_FALSE(m_center->isWorking());
}

TEST_F(BackupCenterRuns, ACopyToAChosenFileRecordsNothing)
{
    chooseFolder();
    bool outcome = false;
    const QString file = m_dir.filePath(QStringLiteral("mine/copia.zip"));
    m_center->makeCopy(file, [&](bool ok) { outcome = ok; });
    waitForRun();
    EXPECT_TRUE(outcome);
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_FALSE(m_preferences->contains(QStringLiteral("backup.lastAuto")));
    EXPECT_FALSE(m_preferences->contains(QStringLiteral("backup.lastSize")));
}

TEST_F(BackupCenterRuns, StartRunsTheChecksAfterItsDelays)
{
    chooseFolder();
    m_center->setDelays({ 1, 1, 3600 * 1000 });
    QSignalSpy started(m_center.get(), &BackupCenter::workingChanged);
    m_center->start();
    m_center->start();
    ASSERT_TRUE(started.wait(20000));
    waitForRun();
    EXPECT_EQ(m_center->listCopies().size(), 1);
    // The first-launch check came first, when the folder held no copy: no offer made.
    EXPECT_FALSE(m_preferences->contains(QStringLiteral("backup.seen")));
}

TEST_F(BackupCenterRuns, FirstLaunchOfferSkipsSafetyCopies)
{
    chooseFolder();
    auto prompts = std::make_shared<ScriptedPrompts>(false);
    m_center->setPrompts(prompts);
    QDir().mkpath(m_folder);
    QFile safety(m_folder + QStringLiteral("/Kavlo copia antes de recuperar 2026-01-01 0000.zip"));
    ASSERT_TRUE(safety.open(QIODevice::WriteOnly));
    safety.close();
    m_center->checkFirstLaunch();
    EXPECT_FALSE(m_preferences->contains(QStringLiteral("backup.seen")));

    BackupArchiveRequest other
        = m_center->archiveRequest(m_folder + QLatin1Char('/') + BackupCenter::copyName(kNow));
    other.mac = QStringLiteral("otro ordenador");
    ASSERT_TRUE(BackupArchive::write(other));
    m_center->checkFirstLaunch();
    EXPECT_EQ(m_preferences->boolValue(QStringLiteral("backup.seen")), true);
    QTimer::singleShot(20000, &prompts->asked, &QEventLoop::quit);
    prompts->asked.exec();
    ASSERT_EQ(prompts->offers.size(), 1);
    EXPECT_TRUE(prompts->offers.first().contains(QStringLiteral("«otro ordenador»")));
    EXPECT_TRUE(prompts->offers.first().endsWith(QStringLiteral("en este ordenador?")));
}

TEST_F(BackupCenterRuns, RestoreAppliesMakesASafetyCopyAndRelaunches)
{
    chooseFolder();
    m_preferences->setValue(QStringLiteral("cellSize"), 100);
    BackupArchiveRequest copy
        = m_center->archiveRequest(m_dir.filePath(QStringLiteral("elsewhere.zip")));
    copy.preferences = QVariantMap { { QStringLiteral("cellSize"), 300 } };
    ASSERT_TRUE(BackupArchive::write(copy));

    auto prompts = std::make_shared<ScriptedPrompts>(true);
    m_center->setPrompts(prompts);
    m_center->setRelaunchProgram(QStringLiteral("true"));
    bool quit = false;
    m_center->setQuitHandler([&] { quit = true; });
    QSignalSpy relaunched(m_center.get(), &BackupCenter::relaunched);
    m_center->restore(copy.destination, true);
    ASSERT_TRUE(relaunched.wait(20000)) << prompts->failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(quit);
    ASSERT_EQ(prompts->questions.size(), 1);
    EXPECT_TRUE(prompts->questions.first().contains(
        QStringLiteral("Kavlo se cerrará y se volverá a abrir.")));
    EXPECT_EQ(m_preferences->integer(QStringLiteral("cellSize")), 300);

    const QStringList copies = m_center->listCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(QFileInfo(copies.first()).fileName(),
        QStringLiteral("Kavlo copia antes de recuperar ") + BackupCenter::copyName(kNow).mid(12));
    EXPECT_EQ(
        QFileInfo(copies.first()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
        QFileDevice::Permissions());

    // The process on its way out writes nothing over the restored settings.
    m_preferences->setValue(QStringLiteral("cellSize"), 1);
    m_preferences->flush();
    EXPECT_EQ(Preferences(m_preferences->filePath()).integer(QStringLiteral("cellSize")), 300);
}

TEST_F(BackupCenterRuns, CancellingARestoreChangesNothing)
{
    chooseFolder();
    m_preferences->setValue(QStringLiteral("cellSize"), 100);
    BackupArchiveRequest copy
        = m_center->archiveRequest(m_dir.filePath(QStringLiteral("elsewhere.zip")));
    copy.preferences = QVariantMap { { QStringLiteral("cellSize"), 300 } };
    ASSERT_TRUE(BackupArchive::write(copy));
    auto prompts = std::make_shared<ScriptedPrompts>(false);
    m_center->setPrompts(prompts);
    QSignalSpy working(m_center.get(), &BackupCenter::workingChanged);
    m_center->restore(copy.destination, true);
    while (prompts->questions.isEmpty())
        ASSERT_TRUE(working.wait(20000));
    EXPECT_FALSE(m_center->isWorking());
    EXPECT_EQ(m_preferences->integer(QStringLiteral("cellSize")), 100);
    EXPECT_TRUE(m_center->listCopies().isEmpty());
}

TEST_F(BackupCenterRuns, TheNoFolderNoticeGoesOnceAFolderIsChosen)
{
    m_center->makeCopy(QString());
    ASSERT_EQ(m_center->lastMessage(), QStringLiteral("Elige una carpeta para las copias"));
    // Another setting leaves the notice; an emptied folder still has none.
    m_preferences->setValue(QStringLiteral("backup.auto"), true);
    m_preferences->setValue(QStringLiteral("backup.folder"), QString());
    EXPECT_EQ(m_center->lastMessage(), QStringLiteral("Elige una carpeta para las copias"));

    QSignalSpy changed(m_center.get(), &BackupCenter::lastMessageChanged);
    chooseFolder();
    EXPECT_EQ(m_center->lastMessage(), QString());
    EXPECT_EQ(changed.count(), 1);

    // Any other message stays when the folder changes.
    m_center->makeCopy(QString());
    waitForRun();
    const QString made = m_center->lastMessage();
    ASSERT_TRUE(made.startsWith(QStringLiteral("Copia hecha: "))) << made.toStdString();
    m_preferences->setValue(
        QStringLiteral("backup.folder"), m_dir.filePath(QStringLiteral("otra")));
    EXPECT_EQ(m_center->lastMessage(), made);
}

TEST_F(BackupCenterRuns, TheQuestionPromisesASafetyCopyOnlyWhenOneIsMade)
{
    struct Case
    {
        const char *name;
        bool folder;
    };
    const QList<Case> cases { { "copies folder", true }, { "no copies folder", false } };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        m_preferences->setValue(
            QStringLiteral("backup.folder"), test.folder ? m_folder : QString());
        QDir(m_folder).removeRecursively();
        BackupArchiveRequest copy
            = m_center->archiveRequest(m_dir.filePath(QStringLiteral("elsewhere.zip")));
        copy.preferences = QVariantMap { { QStringLiteral("cellSize"), 300 } };
        ASSERT_TRUE(BackupArchive::write(copy));
        auto prompts = std::make_shared<ScriptedPrompts>(true);
        m_center->setPrompts(prompts);
        m_center->setRelaunchProgram(QStringLiteral("true"));
        m_center->setQuitHandler([] {});
        QSignalSpy relaunched(m_center.get(), &BackupCenter::relaunched);
        m_center->restore(copy.destination, true);
        ASSERT_TRUE(relaunched.wait(20000))
            << prompts->failures.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(prompts->questions.size(), 1);
        const QString question = prompts->questions.first();
        EXPECT_TRUE(question.endsWith(BackupCenter::restoreWarning(test.folder)));
        EXPECT_EQ(
            question.contains(QStringLiteral("antes se guarda una copia de lo que hay ahora")),
            test.folder);
        EXPECT_EQ(question.contains(
                      QStringLiteral("No has elegido carpeta para las copias, así que antes no se "
                                     "guarda una copia de lo que hay ahora.")),
            !test.folder);
        // The promise holds: the safety copy is there exactly when it was promised.
        const QStringList made = QDir(m_folder).entryList(QDir::Files);
        EXPECT_EQ(made.size(), test.folder ? 1 : 0) << made.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(BackupCenterRuns, AFailedCopyKeepsTheLastAutomaticOneAndSaysWhy)
{
    // The copies folder cannot be made: a file stands in its place.
    QFile blocker(m_folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    chooseFolder();
    const double lastAuto = seconds(kNow) - 80000;
    m_preferences->setValue(QStringLiteral("backup.lastAuto"), lastAuto);
    m_preferences->setValue(QStringLiteral("backup.lastSize"), 1234);

    std::optional<bool> outcome;
    m_center->makeCopy(QString(), [&](bool ok) { outcome = ok; });
    EXPECT_TRUE(m_center->isWorking());
    waitForRun();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(*outcome);
    const QString prefix = QStringLiteral("No se pudo hacer la copia: ");
    EXPECT_TRUE(m_center->lastMessage().startsWith(prefix))
        << m_center->lastMessage().toStdString();
    EXPECT_GT(m_center->lastMessage().size(), prefix.size());
    EXPECT_EQ(m_preferences->doubleValue(QStringLiteral("backup.lastAuto")), lastAuto);
    EXPECT_EQ(m_preferences->integer(QStringLiteral("backup.lastSize")), 1234);

    // So the next hourly check tries again.
    m_center->autoBackupIfDue();
    EXPECT_TRUE(m_center->isWorking());
    waitForRun();
}

TEST_F(BackupCenterRuns, ACopyMadeByHandIntoTheFolderCountsAsAutomaticEvenWhenSwitchedOff)
{
    chooseFolder();
    m_preferences->setValue(QStringLiteral("backup.auto"), false);
    QDir().mkpath(m_folder);
    QStringList older;
    for (int day = 1; day <= BackupCenter::keptCopies; ++day) {
        older.append(BackupCenter::copyName(QDateTime(QDate(2026, 1, day), QTime(8, 0))));
        QFile copy(m_folder + QLatin1Char('/') + older.last());
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.close();
    }

    bool outcome = false;
    m_center->makeCopy(QString(), [&](bool ok) { outcome = ok; });
    waitForRun();
    EXPECT_TRUE(outcome);
    EXPECT_EQ(m_preferences->doubleValue(QStringLiteral("backup.lastAuto")), seconds(kNow));
    const QString made = m_folder + QLatin1Char('/') + BackupCenter::copyName(kNow);
    EXPECT_EQ(m_preferences->integer(QStringLiteral("backup.lastSize")), QFileInfo(made).size());
    // Ten remain: the new one and the nine newest before it.
    EXPECT_EQ(m_center->listCopies().size(), BackupCenter::keptCopies);
    EXPECT_TRUE(QFileInfo::exists(made));
    EXPECT_FALSE(QFileInfo::exists(m_folder + QLatin1Char('/') + older.first()));

    // A copy saved to a chosen file prunes nothing and records nothing.
    QFile extra(m_folder + QLatin1Char('/') + older.first());
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.close();
    m_now = kNow.addSecs(120);
    m_center->makeCopy(m_dir.filePath(QStringLiteral("mine.zip")));
    waitForRun();
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("mine.zip"))));
    EXPECT_EQ(m_center->listCopies().size(), BackupCenter::keptCopies + 1);
    EXPECT_EQ(m_preferences->doubleValue(QStringLiteral("backup.lastAuto")), seconds(kNow));
}
