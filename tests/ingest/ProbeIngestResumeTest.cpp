// An import taken up again from the command line: a backup disk that filled, then the same
// import again; an import stopped by SIGTERM half-way, then the same import again. The second
// run fills only what is missing, under the names the first run gave, and the counts and texts
// say what happened on each disk.

#include "ingest/IngestRunRecords.h"
#include "ingest/IngestSheetTexts.h"

#include "support/FixtureMaker.h"
#include "support/QStringPrinter.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <array>
#include <signal.h>

namespace {

constexpr qint64 kResumePage = 4096;

// `count` shots of 2024-06-20, one second apart, each a real JPEG followed by `padding` bytes of
// its own (readers stop at the image's end), so that every shot is a different file of a known
// size. Their sizes, in shooting order.
QList<qint64> writeShots(const QString &folder, int count, int padding)
{
    QList<qint64> sizes;
    for (int shot = 1; shot <= count; ++shot) {
        const QString path
            = folder + QStringLiteral("/IMG_%1.JPG").arg(shot, 4, 10, QLatin1Char('0'));
        FixtureMaker::JpegOptions options;
        options.fill = QColor(shot * 11 % 256, shot * 37 % 256, shot * 71 % 256);
        options.tags.insert(QStringLiteral("Exif.Photo.DateTimeOriginal"),
            QStringLiteral("2024:06:20 10:00:%1").arg(shot, 2, 10, QLatin1Char('0')));
        EXPECT_TRUE(FixtureMaker::writeJpeg(path, options)) << path.toStdString();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::Append));
        QByteArray tail;
        while (tail.size() < padding)
            tail += QByteArray::number(shot) + ':' + QByteArray::number(tail.size()) + ' ';
        file.write(tail.left(padding));
        file.close();
        sizes.append(QFileInfo(path).size());
    }
    return sizes;
}

// The names "20240620_0001.JPG" ... for the numbers first..last.
QStringList shotNames(int first, int last)
{
    QStringList names;
    for (int number = first; number <= last; ++number)
        names.append(QStringLiteral("20240620_%1.JPG").arg(number, 4, 10, QLatin1Char('0')));
    return names;
}

// The copies in a folder, sorted; the filler of a small disk left out.
QStringList copiesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

QList<DestResult> destsOf(const QJsonObject &run)
{
    QList<DestResult> dests;
    const QJsonArray array = run.value(QStringLiteral("dests")).toArray();
    for (const QJsonValue &dest : array) {
        dests.append(DestResult::fromJson(dest.toObject()));
        dests.last().id = int(dests.size() - 1);
    }
    return dests;
}

QList<std::pair<QString, QString>> rows(
    std::initializer_list<std::pair<const char *, QString>> list)
{
    QList<std::pair<QString, QString>> made;
    for (const auto &[label, value] : list)
        made.append({ QString::fromUtf8(label), value });
    return made;
}

class ProbeIngestResume : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_card = m_dir.mkdir(QStringLiteral("card/DCIM/100CANON"));
        m_environment
            = { QStringLiteral("XDG_DATA_HOME=") + m_dir.filePath(QStringLiteral("data")) };
    }

    QStringList runArguments(const QString &work, const QString &backup) const
    {
        return { QStringLiteral("ingest"), QStringLiteral("run"),
            m_dir.filePath(QStringLiteral("card")), work, backup, QStringLiteral("--verify"),
            QStringLiteral("--skip-imported") };
    }
    QJsonObject run(const QString &work, const QString &backup)
    {
        const ToolResult result = runProbe(runArguments(work, backup), m_environment);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return QJsonDocument::fromJson(result.out).object();
    }
    qsizetype historySize()
    {
        const ToolResult result
            = runProbe({ QStringLiteral("ingest"), QStringLiteral("history") }, m_environment);
        return QJsonDocument::fromJson(result.out).array().size();
    }

    TempDir m_dir;
    QString m_card;
    QStringList m_environment;
};

// A backup disk with room for three of the ten shots; then, with room made, the same import.
TEST_F(ProbeIngestResume, ABackupThatFilledIsFilledUnderTheWorkDisksNames)
{
    SmallDisk backup(4 * 1024 * 1024);
    if (!backup.isValid())
        GTEST_SKIP() << backup.error().toStdString();
    // Ten pages and a bit each: three fit in what is released, the fourth does not.
    const QList<qint64> sizes = writeShots(m_card, 10, int(10 * kResumePage));
    qint64 three = 0;
    for (int i = 0; i < 3; ++i)
        three += (sizes.at(i) + kResumePage - 1) / kResumePage * kResumePage;
    ASSERT_TRUE(backup.fill());
    ASSERT_TRUE(backup.release(three + 2 * kResumePage));
    const QString work = m_dir.mkdir(QStringLiteral("work"));

    const QJsonObject first = run(work, backup.path());
    EXPECT_EQ(copiesIn(work), shotNames(1, 10));
    // Three shots fit; which three depends on the order in which the overlapping writes of
    // consecutive files meet the full disk. Each lands under the work disk's name for it.
    const QStringList landed = copiesIn(backup.path());
    EXPECT_EQ(landed.size(), 3) << landed.join(QLatin1Char(' ')).toStdString();
    for (const QString &name : landed)
        EXPECT_EQ(runTool(QStringLiteral("cmp"),
                      { work + QLatin1Char('/') + name, backup.filePath(name) })
                      .exitCode,
            0)
            << name.toStdString();
    const QList<DestResult> firstDests = destsOf(first);
    ASSERT_EQ(firstDests.size(), 2);
    EXPECT_EQ(firstDests.at(0).copied, 10);
    EXPECT_EQ(firstDests.at(0).verifiedOK, 10);
    EXPECT_EQ(firstDests.at(1).copied, 3);
    EXPECT_EQ(firstDests.at(1).failed, 7);
    EXPECT_EQ(ingestOutcome(
                  first.value(QStringLiteral("cancelled")).toBool(), {}, firstDests, std::nullopt),
        IngestOutcome::problems);
    EXPECT_EQ(historySize(), 3);

    // Room for everything again, and the same import twice: the first fills the backup, the
    // second finds nothing left to do.
    ASSERT_TRUE(backup.release(40 * int(kResumePage) * 10));
    struct Case
    {
        const char *what;
        // Work disk, then backup: copied now, already there.
        std::array<std::pair<int, int>, 2> counts;
        qsizetype history;
    };
    const Case cases[] = {
        { "the import again", { { { 0, 7 }, { 7, 0 } } }, 10 },
        { "and once more", { { { 0, 0 }, { 0, 0 } } }, 10 },
    };
    for (const Case &again : cases) {
        SCOPED_TRACE(again.what);
        const QJsonObject second = run(work, backup.path());
        EXPECT_EQ(second.value(QStringLiteral("errors")).toArray(), QJsonArray());
        // Nothing doubled, and both disks name every shot alike.
        EXPECT_EQ(copiesIn(work), shotNames(1, 10));
        EXPECT_EQ(copiesIn(backup.path()), shotNames(1, 10));
        for (const QString &name : shotNames(1, 10))
            EXPECT_EQ(runTool(QStringLiteral("cmp"),
                          { work + QLatin1Char('/') + name, backup.filePath(name) })
                          .exitCode,
                0)
                << name.toStdString();
        const QList<DestResult> dests = destsOf(second);
        ASSERT_EQ(dests.size(), 2);
        for (int disk = 0; disk < 2; ++disk) {
            SCOPED_TRACE(disk == 0 ? "work disk" : "backup disk");
            const auto [copied, present] = again.counts.at(size_t(disk));
            EXPECT_EQ(dests.at(disk).failed, 0);
            EXPECT_EQ(ingestCountRows(dests.at(disk)),
                rows({ { "Copiadas ahora", QString::number(copied) },
                    { "Ya estaban en el disco", QString::number(present) },
                    { "Verificadas",
                        copied + present == 0 ? QStringLiteral("no")
                                              : QStringLiteral("%1 de %1").arg(copied) } }));
        }
        EXPECT_EQ(historySize(), again.history);
        if (again.counts.at(1).first > 0) {
            // Both disks hold every shot, checked: the card may be formatted.
            const std::optional<bool> verified = second.value(QStringLiteral("verified")).isBool()
                ? std::optional<bool>(second.value(QStringLiteral("verified")).toBool())
                : std::nullopt;
            const IngestOutcome outcome = ingestOutcome(false, {}, dests, verified);
            EXPECT_EQ(outcome, IngestOutcome::verified);
            EXPECT_EQ(ingestHeadline(outcome, 2).title,
                QStringLiteral("Las dos copias están hechas y verificadas"));
        }
    }
}

// An import of twenty shots stopped by SIGTERM once ten are on the disks, then taken up again.
TEST_F(ProbeIngestResume, AnImportStoppedHalfWayGoesOnWithItsNumbers)
{
    writeShots(m_card, 20, 2000);
    const QString work = m_dir.mkdir(QStringLiteral("work"));
    const QString backup = m_dir.mkdir(QStringLiteral("backup"));

    // The card's reading is held once ten shots have been read, before the eleventh is, and the
    // probe is stopped there as the system stops the application.
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    probe.setProcessEnvironment(environment);
    // Its word that it is held comes on its standard error.
    probe.setReadChannel(QProcess::StandardError);
    probe.start(QStringLiteral(KAVLO_PROBE_PATH),
        runArguments(work, backup)
            + QStringList { QStringLiteral("--pause-after-files"), QStringLiteral("10") });
    ASSERT_TRUE(probe.waitForStarted(60000));
    QByteArray said;
    const QDeadlineTimer deadline(300000);
    while (!said.contains("paused\n") && !deadline.hasExpired()
        && probe.state() == QProcess::Running) {
        if (probe.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000))))
            said += probe.readAllStandardError();
    }
    ASSERT_TRUE(said.contains("paused\n")) << said.toStdString();
    ASSERT_EQ(::kill(pid_t(probe.processId()), SIGTERM), 0);
    ASSERT_TRUE(probe.waitForFinished(300000));
    const QJsonObject stopped = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    EXPECT_EQ(stopped.value(QStringLiteral("cancelled")), QJsonValue(true));
    // Ten shots are on the disks and in the history; nothing of the eleventh is left.
    EXPECT_EQ(historySize(), 10);
    EXPECT_EQ(copiesIn(work), shotNames(1, 10));
    EXPECT_EQ(copiesIn(backup), shotNames(1, 10));

    const QJsonObject resumed = run(work, backup);
    EXPECT_EQ(resumed.value(QStringLiteral("cancelled")), QJsonValue(false));
    EXPECT_EQ(resumed.value(QStringLiteral("errors")).toArray(), QJsonArray());
    EXPECT_EQ(copiesIn(work), shotNames(1, 20));
    EXPECT_EQ(copiesIn(backup), shotNames(1, 20));
    const QList<DestResult> dests = destsOf(resumed);
    ASSERT_EQ(dests.size(), 2);
    for (const DestResult &dest : dests) {
        SCOPED_TRACE(dest.root.toStdString());
        EXPECT_EQ(ingestCountRows(dest),
            rows({ { "Copiadas ahora", QStringLiteral("10") },
                { "Ya estaban en el disco", QStringLiteral("0") },
                { "Verificadas", QStringLiteral("10 de 10") } }));
    }
    // Each copy is its own shot: the twentieth name holds the twentieth shot.
    EXPECT_EQ(runTool(QStringLiteral("cmp"),
                  { m_card + QStringLiteral("/IMG_0020.JPG"),
                      work + QStringLiteral("/20240620_0020.JPG") })
                  .exitCode,
        0);
    EXPECT_EQ(historySize(), 20);
}

} // namespace
