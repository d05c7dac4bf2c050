// The verified copies from the command line, as a shell checks them: cmp and sha256sum agree
// with the probe, no temporary file survives success, failure or cancel, the import history
// gains exactly the keys of files that reached every disk, exiftool reads the template, and the
// card files and copies are not left in memory.

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Walks the folder recursively and returns the path of each file whose name starts with ".kavlo-".
// Folders are descended into, but their own names are not tested. A folder that does not exist
// also gives an empty list.
QStringList temporaries(const QString &folder)
{
    QStringList found;
    QDir dir(folder);
    // QDir::Hidden is needed because a name with a leading dot is otherwise left out of the
    // listing, and NoDotAndDotDot keeps the recursion from entering the same folder or its parent
    // again.
    const QFileInfoList entries
        = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            found += temporaries(entry.filePath());
        else if (entry.fileName().startsWith(QStringLiteral(".kavlo-")))
            found.append(entry.filePath());
    }
    return found;
}

// Gives each test its own card, two destination folders and data folder, all under m_dir. Each
// probe call is a separate process, so the data folder named in m_environment is what carries the
// import history from a run to a later history() call.
class ProbeIngestCopy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_card = m_dir.mkdir(QStringLiteral("card/DCIM"));
        m_work = m_dir.mkdir(QStringLiteral("work"));
        m_backup = m_dir.mkdir(QStringLiteral("backup"));
        // Keeps the probe's history inside the temporary folder, so that a test neither sees nor
        // changes the history of the user or of another test.
        m_environment
            = { QStringLiteral("XDG_DATA_HOME=") + m_dir.filePath(QStringLiteral("data")) };
        // Three files: a RAW and a JPEG sharing the base name IMG_0001, and a JPEG on its own. The
        // counts in the tests come from here: 3 files to one disk, 6 copies to two.
        for (const auto &[fixture, name] : { std::pair { "Canon.jpg", "IMG_0001.JPG" },
                 std::pair { "CanonRaw.cr3", "IMG_0001.CR3" },
                 std::pair { "Nikon.jpg", "DSC_0002.JPG" } })
            m_dir.copy(fixturePath(QStringLiteral("exiftool/") + QLatin1String(fixture)),
                QStringLiteral("card/DCIM/") + QLatin1String(name));
    }

    // Exit code 0 is expected even when a copy fails or the run is cancelled, because those
    // outcomes are reported in the JSON. Output that is not a JSON object comes back as an empty
    // object.
    QJsonObject probe(const QStringList &arguments)
    {
        const ToolResult result = runProbe(arguments, m_environment);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return QJsonDocument::fromJson(result.out).object();
    }
    // Asks a new process, so the answer is what was stored and not what a run held in memory. The
    // set merges duplicates, so its size is the number of distinct keys.
    QSet<QString> history()
    {
        const ToolResult result
            = runProbe({ QStringLiteral("ingest"), QStringLiteral("history") }, m_environment);
        const QJsonArray keys = QJsonDocument::fromJson(result.out).array();
        QSet<QString> found;
        for (const QJsonValue &key : keys)
            found.insert(key.toString());
        return found;
    }
    // The source is the card's root, one level above m_card. Destinations come first in the extra
    // arguments, then the options.
    QJsonObject run(const QStringList &extra)
    {
        return probe(QStringList { QStringLiteral("ingest"), QStringLiteral("run"),
                         m_dir.filePath(QStringLiteral("card")) }
            + extra);
    }

    TempDir m_dir;
    QString m_card;
    QString m_work;
    QString m_backup;
    QStringList m_environment;
};

TEST_F(ProbeIngestCopy, CopyAgreesWithCmpAndSha256sum)
{
    const QString src = m_card + QStringLiteral("/IMG_0001.CR3");
    const QString work = m_work + QStringLiteral("/IMG_0001.CR3");
    // A regular file where a folder is needed: no path below it can be created, whatever
    // permissions the user has.
    const QString blocked = m_dir.write(QStringLiteral("blocked"), "a file");
    const QJsonObject copied = probe({ QStringLiteral("ingest"), QStringLiteral("copy"), src, work,
        blocked + QStringLiteral("/IMG_0001.CR3"), QStringLiteral("--full-sync") });
    EXPECT_EQ(runTool(QStringLiteral("cmp"), { src, work }).exitCode, 0);
    // sha256sum prints 64 hexadecimal digits and then the file name, so only the digits are
    // compared.
    EXPECT_EQ(copied.value(QStringLiteral("hash")).toString().toLatin1(),
        runTool(QStringLiteral("sha256sum"), { work }).out.left(64));
    // Comparing the whole object also shows that the good destination is not listed as failed.
    EXPECT_EQ(copied.value(QStringLiteral("failures")).toObject(),
        (QJsonObject { { blocked + QStringLiteral("/IMG_0001.CR3"),
            QStringLiteral("no se puede crear el archivo") } }));
    EXPECT_TRUE(temporaries(m_work).isEmpty());

    // The size is an argument of its own. The second call below claims one byte more than the file
    // has, and the answer must turn to false although the contents are equal.
    const auto same = [&](const QString &size) {
        return probe({ QStringLiteral("ingest"), QStringLiteral("same"), src, work, size })
            .value(QStringLiteral("same"));
    };
    EXPECT_EQ(same(QString::number(QFileInfo(src).size())), QJsonValue(true));
    EXPECT_EQ(same(QString::number(QFileInfo(src).size() + 1)), QJsonValue(false));
}

TEST_F(ProbeIngestCopy, AVerifiedRunWithATemplate)
{
    // Written just now, the card files' pages are dirty, and dirty pages cannot be dropped.
    QStringList cardFiles;
    const QStringList cardNames = QDir(m_card).entryList(QDir::Files);
    for (const QString &name : cardNames)
        cardFiles.append(m_card + QLatin1Char('/') + name);
    runTool(QStringLiteral("sync"), cardFiles);
    const QJsonObject result = run({ m_work, m_backup, QStringLiteral("--no-rename"),
        QStringLiteral("--verify"), QStringLiteral("--iptc"), QStringLiteral("headline=Boda"),
        QStringLiteral("--iptc"), QStringLiteral("city=Lugo") });
    // 3 card files on 2 disks.
    EXPECT_EQ(result.value(QStringLiteral("copied")).toInt(), 6);
    EXPECT_EQ(result.value(QStringLiteral("verified")), QJsonValue(true));
    EXPECT_EQ(result.value(QStringLiteral("verifiedCount")).toInt(), 6);
    EXPECT_EQ(result.value(QStringLiteral("errors")).toArray(), QJsonArray());
    EXPECT_EQ(result.value(QStringLiteral("resultFolder")).toString(), m_work);
    const QJsonArray records = result.value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), 6);
    QStringList copies;
    for (const QJsonValue &value : records)
        copies.append(value.toObject().value(QStringLiteral("dst")).toString());

    // Nothing of the card or of the copies is left in memory.
    QStringList everything = copies;
    everything += cardFiles;
    // This must come before the sha256sum loop below, since hashing the copies reads them back
    // into memory.
    const ToolResult resident = runTool(QStringLiteral("fincore"),
        QStringList { QStringLiteral("--bytes"), QStringLiteral("--noheadings"),
            QStringLiteral("--output"), QStringLiteral("RES,FILE") }
            + everything);
    ASSERT_EQ(resident.exitCode, 0) << resident.err.toStdString();
    // One line per file, 6 copies and 3 card files. Without this count, a file left out of the
    // output would go unnoticed by the loop.
    EXPECT_EQ(resident.out.count('\n'), everything.size());
    // The split leaves an empty piece after the last newline, which is skipped. The resident size
    // comes first on each line, so "0 " with its space means no bytes in memory.
    for (const QByteArray &line : resident.out.split('\n')) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.trimmed().startsWith("0 ")) << line.toStdString();
        }
    }

    for (const QJsonValue &value : records) {
        const QString dst = value.toObject().value(QStringLiteral("dst")).toString();
        SCOPED_TRACE(dst.toStdString());
        // Rewritten JPEGs included: the records describe the copies as they now are.
        EXPECT_EQ(value.toObject().value(QStringLiteral("hash")).toString().toLatin1(),
            runTool(QStringLiteral("sha256sum"), { dst }).out.left(64));
    }
    // One key per card file, not one per copy.
    EXPECT_EQ(history().size(), 3);
    EXPECT_TRUE(temporaries(m_work).isEmpty());
    EXPECT_TRUE(temporaries(m_backup).isEmpty());

    // A plain return, not a skip: the checks above have already run and need no exiftool.
    if (!hasTool(QStringLiteral("exiftool")))
        return;
    const auto field = [](const QString &tag, const QString &path) {
        return runTool(QStringLiteral("exiftool"), { QStringLiteral("-s3"), tag, path })
            .out.trimmed();
    };
    EXPECT_EQ(
        field(QStringLiteral("-XMP-photoshop:Headline"), m_work + QStringLiteral("/IMG_0001.JPG")),
        "Boda");
    // The JPEG carries the template inside itself, while the RAW of the pair has it in an .xmp
    // file beside it.
    EXPECT_EQ(
        field(QStringLiteral("-XMP-photoshop:City"), m_backup + QStringLiteral("/IMG_0001.xmp")),
        "Lugo");
    // A JPEG without a RAW gets no sidecar.
    EXPECT_FALSE(QFile::exists(m_work + QStringLiteral("/DSC_0002.xmp")));
}

TEST_F(ProbeIngestCopy, KeysOfFilesThatMissedADiskAreWithheld)
{
    const QString blocked = m_dir.write(QStringLiteral("blocked"), "a file");
    const QJsonObject result = run({ m_work, blocked, QStringLiteral("--no-rename") });
    EXPECT_EQ(result.value(QStringLiteral("copied")).toInt(), 3);
    EXPECT_EQ(result.value(QStringLiteral("errors")).toArray().size(), 3);
    // The entries follow the order of the destinations on the command line, so index 1 is the
    // blocked one.
    EXPECT_EQ(result.value(QStringLiteral("dests"))
                  .toArray()
                  .at(1)
                  .toObject()
                  .value(QStringLiteral("failed")),
        3);
    // All three files did reach the work disk, but a key is kept only when each destination has
    // its copy.
    EXPECT_TRUE(history().isEmpty());
}

TEST_F(ProbeIngestCopy, ACancelLeavesNoTemporaryFile)
{
    // With a limit of 0 bytes the cancel takes effect before any copy is completed.
    const QJsonObject result = run({ m_work, m_backup, QStringLiteral("--no-rename"),
        QStringLiteral("--verify"), QStringLiteral("--cancel-after-bytes"), QStringLiteral("0") });
    EXPECT_EQ(result.value(QStringLiteral("cancelled")), QJsonValue(true));
    // Null, not false: a cancelled run gives no verdict on its copies.
    EXPECT_EQ(result.value(QStringLiteral("verified")), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(result.value(QStringLiteral("records")).toArray(), QJsonArray());
    EXPECT_TRUE(temporaries(m_work).isEmpty());
    // Stricter than the line above: no file may be left directly in the folder, whatever its name.
    EXPECT_TRUE(QDir(m_work).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(history().isEmpty());
}

TEST_F(ProbeIngestCopy, VerifyingARunLaterDeletesTamperedAndMissingCopies)
{
    const QJsonObject result = run({ m_work, QStringLiteral("--no-rename") });
    ASSERT_EQ(history().size(), 3);
    // The run's whole JSON result is saved, as it is the input of the verify command below.
    const QString runFile = m_dir.write(
        QStringLiteral("run.json"), QJsonDocument(result).toJson(QJsonDocument::Compact));
    {
        // ReadWrite keeps the contents, so one byte is overwritten in place. The enclosing block
        // closes the file, which flushes the write before the probe reads it.
        QFile copy(m_work + QStringLiteral("/IMG_0001.CR3"));
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
        copy.seek(1000);
        copy.write("X");
    }
    QFile::remove(m_work + QStringLiteral("/DSC_0002.JPG"));
    const QJsonObject checked
        = probe({ QStringLiteral("ingest"), QStringLiteral("verify"), runFile });
    // The altered CR3 and the removed DSC_0002.JPG.
    EXPECT_EQ(checked.value(QStringLiteral("badCount")).toInt(), 2);
    EXPECT_EQ(checked.value(QStringLiteral("verified")), QJsonValue(false));
    // Only the intact IMG_0001.JPG keeps its record.
    EXPECT_EQ(checked.value(QStringLiteral("records")).toArray().size(), 1);
    EXPECT_FALSE(QFile::exists(m_work + QStringLiteral("/IMG_0001.CR3")));
    // The keys of the two bad copies are withdrawn, which takes the history from 3 to 1.
    EXPECT_EQ(history().size(), 1);
    const QJsonObject dest = checked.value(QStringLiteral("dests")).toArray().at(0).toObject();
    EXPECT_EQ(dest.value(QStringLiteral("verifyBad")).toInt(), 2);
    EXPECT_EQ(dest.value(QStringLiteral("verifiedOK")).toInt(), 1);
}

} // namespace
