// A server whose disk is full, made real with a small disk under vsftpd (FTP and FTPS) and sshd
// (SFTP): the send says so, is not tried again, and leaves no temporary file on the server, for a
// photo small enough to reach the server before it answers and for one it cuts off halfway.

#include "UploadTestServers.h"
#include "UploadTestSupport.h"

#include "support/QStringPrinter.h"

#include "support/SmallDisk.h"

#include "model/Photo.h"
#include "platform/keychain/Keychain.h"
#include "upload/UploadQueue.h"
#include "upload/UploadStore.h"
#include "upload/UploadTransfer.h"

#include <QDir>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using UploadTest::fileBytes;
using UploadTest::photoFor;
using UploadTest::temporaryFilesIn;
using UploadTest::waitForQueue;

namespace {

const QString diskFull = QStringLiteral("el disco del servidor está lleno");

QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(
        reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
}

using Server = FolderServer::Protocol;

struct FullDiskCase
{
    const char *name;
    Server server;
    qsizetype photo;
    // What is left free on the disk before the send.
    qsizetype left;
};

const FullDiskCase fullDiskCases[] = {
    { "FTP, small photo, full disk", Server::ftp, 100 * 1024, 0 },
    { "FTP, large photo, full disk", Server::ftp, 6 * 1024 * 1024, 0 },
    { "FTP, large photo, some room", Server::ftp, 6 * 1024 * 1024, 512 * 1024 },
    { "FTPS, small photo, full disk", Server::ftps, 100 * 1024, 0 },
    { "FTPS, large photo, some room", Server::ftps, 6 * 1024 * 1024, 512 * 1024 },
    { "SFTP, small photo, full disk", Server::sftp, 100 * 1024, 0 },
    { "SFTP, large photo, some room", Server::sftp, 6 * 1024 * 1024, 512 * 1024 },
};

} // namespace

TEST(UploadFullDisk, TheSendSaysTheDiskIsFullAndLeavesNothingBehind)
{
    for (const FullDiskCase &test : fullDiskCases) {
        SCOPED_TRACE(test.name);
        SmallDisk disk(4 * 1024 * 1024);
        if (!disk.isValid())
            GTEST_SKIP() << disk.error().toStdString();
        const QString folder = disk.filePath(QStringLiteral("srv"));
        FolderServer server(test.server, folder);
        if (!server.isValid()) {
            ADD_FAILURE() << server.error().toStdString();
            continue;
        }
        ASSERT_TRUE(disk.fill());
        if (test.left > 0) {
            ASSERT_TRUE(disk.release(test.left));
        }

        const QByteArray photo = noise(test.photo);
        UploadProgressBox box;
        EXPECT_EQ(
            UploadTransfer::sendUpload(photo, QStringLiteral("foto.jpg"), server.work(), &box),
            diskFull);
        EXPECT_EQ(temporaryFilesIn(folder), QStringList());
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/foto.jpg")));
        EXPECT_FALSE(UploadTransfer::isWorthRetrying(diskFull));
    }
}

// The queue tries a full disk once, however many attempts it would give a broken connection.
TEST(UploadFullDisk, TheQueueDoesNotTryAFullDiskAgain)
{
    SmallDisk disk(4 * 1024 * 1024);
    if (!disk.isValid())
        GTEST_SKIP() << disk.error().toStdString();
    const QString folder = disk.filePath(QStringLiteral("srv"));
    VsftpdTestServer vsftpd(VsftpdTestServer::Kind::ftp, folder);
    if (!vsftpd.isValid())
        GTEST_SKIP() << vsftpd.error().toStdString();
    ASSERT_TRUE(disk.fill());

    Keychain::setStore(std::make_shared<MemoryKeychainStore>());
    TempDir dir;
    UploadStore store(dir.filePath(QStringLiteral("envios.json")));
    UploadQueue queue(&store);
    queue.setRetryDelays({ 0, 1, 1, 1 });
    UploadServer server;
    server.name = QStringLiteral("Club");
    server.proto = UploadProto::ftp;
    server.host = QStringLiteral("127.0.0.1");
    server.port = vsftpd.port();
    server.user = vsftpd.user();
    server.folder = QString();
    store.setServers({ server });
    Keychain::setPassword(vsftpd.password(), server.idText());

    const auto photo = photoFor(dir.write(QStringLiteral("IMG_1.jpg"), noise(3 * 1024 * 1024)));
    ASSERT_EQ(queue.enqueue({ photo }, server), 1);
    ASSERT_TRUE(waitForQueue(queue));
    const UploadJob job = queue.jobs().first();
    EXPECT_EQ(job.status, UploadJob::Status::failed);
    EXPECT_EQ(job.error, diskFull);
    EXPECT_EQ(job.attempts, 1);
    EXPECT_EQ(temporaryFilesIn(folder), QStringList());
    EXPECT_FALSE(store.isSent(*photo, server.id));
}
