// The hidden temporary files of sends on real servers (vsftpd for FTP and FTPS, sshd for SFTP):
// a failed attempt removes its own while the server answers; one that a crashed server kept, one
// that a killed Kavlo left in the middle of a file, and stale ones of earlier runs, go at the
// next send to the folder; another send's file in progress and files of other names stay.

#include "UploadTestServers.h"
#include "UploadTestSupport.h"

#include "support/QStringPrinter.h"
#include "support/Tools.h"

#include "upload/UploadLeftovers.h"
#include "upload/UploadTransfer.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>

using UploadTest::temporaryFilesIn;

namespace {

QByteArray randomPhoto(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(
        reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
}

using Protocol = FolderServer::Protocol;

struct NamedProtocol
{
    const char *name;
    Protocol protocol;
};

const NamedProtocol protocols[] = {
    { "FTP", Protocol::ftp },
    { "FTPS", Protocol::ftps },
    { "SFTP", Protocol::sftp },
};

// A file in `folder`, as another program left it, last changed `age` seconds ago.
void leaveFile(const QString &folder, const QString &name, qint64 age)
{
    QFile file(folder + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a half-sent photo");
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(
        QDateTime::currentDateTimeUtc().addSecs(-age), QFileDevice::FileModificationTime));
}

} // namespace

TEST(UploadLeftovers, AFailedAttemptRemovesItsTemporaryFile)
{
    for (const NamedProtocol &protocol : protocols) {
        SCOPED_TRACE(protocol.name);
        TempDir dir;
        const FolderServer server(protocol.protocol, dir.filePath(QStringLiteral("srv")));
        if (!server.isValid()) {
            ADD_FAILURE() << server.error().toStdString();
            continue;
        }
        // The final name is taken by a folder: the server refuses the rename.
        ASSERT_TRUE(QDir().mkpath(server.folder() + QStringLiteral("/foto.jpg")));
        const std::optional<QString> failure = UploadTransfer::sendUpload(
            randomPhoto(300 * 1024), QStringLiteral("foto.jpg"), server.work(), nullptr);
        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(UploadTransfer::isWorthRetrying(*failure)) << failure->toStdString();
        EXPECT_EQ(temporaryFilesIn(server.folder()), QStringList());
        EXPECT_TRUE(QFileInfo(server.folder() + QStringLiteral("/foto.jpg")).isDir());
    }
}

TEST(UploadLeftovers, StaleTemporaryFilesOfEarlierRunsGoAtTheNextSend)
{
    for (const NamedProtocol &protocol : protocols) {
        SCOPED_TRACE(protocol.name);
        TempDir dir;
        const FolderServer server(protocol.protocol, dir.filePath(QStringLiteral("srv")));
        if (!server.isValid()) {
            ADD_FAILURE() << server.error().toStdString();
            continue;
        }
        leaveFile(server.folder(), QStringLiteral(".kavlo-0123ABCD.part"), 3600);
        leaveFile(server.folder(), QStringLiteral(".kavlo-89ABCDEF.part"), 3 * 24 * 3600);
        // Another computer's send, going on now.
        leaveFile(server.folder(), QStringLiteral(".kavlo-4567CDEF.part"), 5);
        // Names that are not Kavlo's.
        leaveFile(server.folder(), QStringLiteral(".kavlo-otra.part"), 3600);
        leaveFile(server.folder(), QStringLiteral("IMG_0001.part"), 3600);

        EXPECT_EQ(UploadTransfer::sendUpload(
                      randomPhoto(1000), QStringLiteral("foto.jpg"), server.work(), nullptr),
            std::nullopt);
        QStringList left = QDir(server.folder()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        EXPECT_EQ(left.join(QLatin1Char(' ')).toStdString(),
            ".kavlo-4567CDEF.part .kavlo-otra.part IMG_0001.part foto.jpg");
    }
}

// The server dies during the send: nothing can be removed then. Once it is back, the next send
// to the folder removes the file it kept, however recent.
TEST(UploadLeftovers, AFileKeptByACrashedServerGoesAtTheNextSend)
{
    TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("srv"));
    VsftpdTestServer server(VsftpdTestServer::Kind::ftp, folder, { .bytesPerSecond = 256 * 1024 });
    if (!server.isValid())
        GTEST_SKIP() << server.error().toStdString();
    UploadWork work;
    work.proto = UploadProto::ftp;
    work.host = QStringLiteral("127.0.0.1");
    work.port = server.port();
    work.user = server.user();
    work.password = server.password();

    std::atomic<bool> crashed = false;
    UploadProgressBox box([&](double fraction) {
        if (fraction > 0 && !crashed.exchange(true))
            server.crash();
    });
    EXPECT_NE(UploadTransfer::sendUpload(
                  randomPhoto(4 * 1024 * 1024), QStringLiteral("a.jpg"), work, &box),
        std::nullopt);
    ASSERT_TRUE(crashed);
    ASSERT_EQ(temporaryFilesIn(folder).size(), 1);

    ASSERT_TRUE(server.restart()) << server.error().toStdString();
    EXPECT_EQ(UploadTransfer::sendUpload(randomPhoto(1000), QStringLiteral("b.jpg"), work, nullptr),
        std::nullopt);
    EXPECT_EQ(temporaryFilesIn(folder), QStringList());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/a.jpg")));
}

TEST(UploadLeftovers, RepliesThatSayTheDiskIsFull)
{
    struct Case
    {
        const char *reply;
        bool full;
    };
    const Case cases[] = {
        { "451 Failure writing to local file.", true },
        { "452 Insufficient storage space in system.", true },
        { "552 Exceeded storage allocation.", true },
        { "451 Error during write to file: No space left on device", true },
        { "550 Disk quota exceeded", true },
        { "426 Failure reading network stream.", false },
        { "226 Transfer complete.", false },
        { "553 Could not create file.", false },
        { "", false },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.reply);
        EXPECT_EQ(UploadLeftovers::replySaysFull(QString::fromUtf8(test.reply)), test.full);
    }
    EXPECT_TRUE(UploadLeftovers::isTemporaryName(UploadTransfer::temporaryName()));
    EXPECT_FALSE(UploadLeftovers::isTemporaryName(QStringLiteral(".kavlo-0123abcd.part")));
    EXPECT_FALSE(UploadLeftovers::isTemporaryName(QStringLiteral("x.kavlo-0123ABCD.part")));
}

namespace {

// The size of the first temporary file in `folder` once it has some bytes; -1 when none has by
// the deadline.
qint64 waitForGrowingTemporary(const QString &folder, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        const QStringList found = temporaryFilesIn(folder);
        if (!found.isEmpty() && QFileInfo(found.first()).size() > 0)
            return QFileInfo(found.first()).size();
        QThread::msleep(20);
    }
    return -1;
}

} // namespace

// Kavlo is killed in the middle of a file, long before any ten minutes have passed: the next run
// knows the temporary file as its own and removes it at its next send to the folder.
TEST(UploadLeftovers, AFileCutByAKilledSendGoesAtTheNextRunsSend)
{
    const struct
    {
        const char *name;
        VsftpdTestServer::Kind kind;
        const char *proto;
    } rows[] = {
        { "FTP", VsftpdTestServer::Kind::ftp, "ftp" },
        { "FTPS", VsftpdTestServer::Kind::ftps, "ftpsExplicit" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const QString folder = dir.filePath(QStringLiteral("srv"));
        VsftpdTestServer server(row.kind, folder, { .bytesPerSecond = 128 * 1024 });
        if (!server.isValid()) {
            ADD_FAILURE() << server.error().toStdString();
            continue;
        }
        // A photo of some megabytes: a JPEG with data after its end, sent as it is.
        const QString big = dir.copy(
            fixturePath(QStringLiteral("exiftool/Nikon.jpg")), QStringLiteral("uno/grande.jpg"));
        {
            QFile file(big);
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(randomPhoto(4 * 1024 * 1024));
        }
        const QString small = dir.copy(
            fixturePath(QStringLiteral("exiftool/XMP.jpg")), QStringLiteral("dos/otra.jpg"));
        const QStringList common { QStringLiteral("upload"), QStringLiteral("--id"),
            QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("--name"),
            QStringLiteral("Prensa"), QStringLiteral("--proto"), QString::fromLatin1(row.proto),
            QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
            QString::number(server.port()), QStringLiteral("--user"), server.user(),
            QStringLiteral("--password"), server.password(), QStringLiteral("--folder"), folder,
            QStringLiteral("--no-verify") };
        const QString data = dir.filePath(QStringLiteral("data"));

        QProcess first;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        first.setProcessEnvironment(environment);
        first.start(QStringLiteral(KAVLO_PROBE_PATH), common + QStringList { big });
        ASSERT_TRUE(first.waitForStarted());
        const qint64 cut = waitForGrowingTemporary(folder, 120000);
        first.kill();
        first.waitForFinished();
        ASSERT_GT(cut, 0) << first.readAllStandardError().toStdString();
        ASSERT_EQ(temporaryFilesIn(folder).size(), 1);
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/grande.jpg")));

        const ToolResult next
            = runProbe(common + QStringList { small }, { QStringLiteral("XDG_DATA_HOME=") + data });
        ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
        const QJsonArray jobs
            = QJsonDocument::fromJson(next.out).object().value(QStringLiteral("jobs")).toArray();
        ASSERT_EQ(jobs.size(), 1) << next.out.toStdString();
        EXPECT_EQ(jobs.at(0)[QStringLiteral("status")].toString(), QStringLiteral("done"));
        EXPECT_EQ(UploadTest::fileBytes(folder + QStringLiteral("/otra.jpg")),
            UploadTest::fileBytes(small));
        EXPECT_EQ(temporaryFilesIn(folder), QStringList());
    }
}
