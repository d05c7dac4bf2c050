// A send never replaces a different photo on a real server (vsftpd for FTP and FTPS, sshd for
// SFTP, pyftpdlib): a second, different file of the same name gets the keep-both name beside
// the first, and the queue row says so; the very same photo sent again leaves the file there as
// it was.

#include "UploadTestServers.h"
#include "UploadTestSupport.h"

#include "support/QStringPrinter.h"

#include "platform/keychain/Keychain.h"
#include "upload/UploadQueue.h"
#include "upload/UploadStore.h"
#include "upload/UploadTransfer.h"
#include "upload/ui/UploadQueueListModel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>

using UploadTest::fileBytes;
using UploadTest::temporaryFilesIn;

namespace {

// Sends photos to real servers and then reads the result straight from the servers' folders on
// disk. The first two tests walk one table of cases: for each row a server object supplies both
// the upload settings and the local path of the same folder, so a test can send through
// UploadTransfer and check files without asking the server. The last test takes the longer way,
// through the store, the keychain and the queue, and checks the job and the text shown for it.
// Random contents make photos differ even when their names and sizes match.
QByteArray keepBothBytes(qsizetype size)
{
    // The buffer starts uninitialized because the fill overwrites it in whole 32-bit words. The
    // size must therefore be a multiple of 4: 200 * 1024 bytes are exactly 51200 words, while a
    // remainder of 1 to 3 bytes would stay unset.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(
        reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
}

enum class KeepBothPeer { vsftpdFtp, vsftpdFtps, sshdSftp, pyftpdlib };

struct KeepBothCase
{
    const char *name;
    KeepBothPeer peer;
    bool tempRename;
};

const KeepBothCase keepBothCases[] = {
    { "vsftpd FTP", KeepBothPeer::vsftpdFtp, true },
    { "vsftpd FTP, no temporary name", KeepBothPeer::vsftpdFtp, false },
    { "vsftpd FTPS", KeepBothPeer::vsftpdFtps, true },
    { "sshd SFTP", KeepBothPeer::sshdSftp, true },
    { "sshd SFTP, no temporary name", KeepBothPeer::sshdSftp, false },
    { "pyftpdlib FTP", KeepBothPeer::pyftpdlib, true },
};

// A server of the case writing into a folder of its own; the folder on this computer in
// folder(), the work that reaches it in work.
class KeepBothServer final
{
public:
    // A failed start returns early with m_folder still empty, which is what isValid() tests, and
    // leaves the reason in m_error. The folder argument matters only to the FolderServer cases;
    // pyftpdlib writes below its own root.
    KeepBothServer(const KeepBothCase &row, const QString &folder)
    {
        if (row.peer == KeepBothPeer::pyftpdlib) {
            FtpTestServer *ftp = FtpTestServer::shared(FtpTestServer::Kind::ftp, &m_error);
            if (!ftp)
                return;
            // The pyftpdlib server is shared, so each case needs a fresh folder: an IMG_0001.jpg
            // from an earlier case would shift the names the tests expect. The same name is used
            // twice, below the root for the local path and alone as the remote folder.
            const QString name
                = QStringLiteral("kb-") + QUuid::createUuid().toString(QUuid::Id128).left(10);
            m_folder = ftp->root() + QLatin1Char('/') + name;
            work.proto = UploadProto::ftp;
            work.host = QStringLiteral("127.0.0.1");
            work.port = ftp->port();
            work.user = ftp->user();
            work.password = ftp->password();
            work.remoteDir = name;
        } else {
            m_server = std::make_unique<FolderServer>(row.peer == KeepBothPeer::sshdSftp
                    ? FolderServer::Protocol::sftp
                    : row.peer == KeepBothPeer::vsftpdFtps ? FolderServer::Protocol::ftps
                                                           : FolderServer::Protocol::ftp,
                folder);
            if (!m_server->isValid()) {
                m_error = m_server->error();
                return;
            }
            m_folder = m_server->folder();
            work = m_server->work();
        }
        // Set last, because the FolderServer branch assigns work as a whole and would overwrite an
        // earlier value.
        work.tempRename = row.tempRename;
    }

    bool isValid() const { return !m_folder.isEmpty(); }
    QString error() const { return m_error; }
    QString folder() const { return m_folder; }
    QString file(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
    // The files in the folder, sorted.
    QString files() const
    {
        // Hidden files are listed too, so a leftover temporary file also breaks a comparison with
        // the expected names.
        QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        return names.join(QLatin1Char(' '));
    }

    UploadWork work;

private:
    std::unique_ptr<FolderServer> m_server;
    QString m_folder;
    QString m_error;
};

// Tells whether a file was touched, in two ways: a new file renamed over the old one has another
// inode, and one rewritten in place keeps its inode but gets a newer time.
struct KeepBothStamp
{
    ino_t inode = 0;
    qint64 modified = 0;
    bool operator==(const KeepBothStamp &) const = default;
};

KeepBothStamp keepBothStamp(const QString &path)
{
    struct stat status
    {
    };
    // A file that can't be read gives the zero stamp, so two missing files compare equal. Callers
    // must check that the inode isn't 0 before trusting a match.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return { status.st_ino, qint64(status.st_mtime) };
}

} // namespace

TEST(UploadKeepBoth, ADifferentFileOfTheSameNameGoesBesideTheFirst)
{
    for (const KeepBothCase &row : keepBothCases) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        KeepBothServer server(row, dir.filePath(QStringLiteral("srv")));
        if (!server.isValid()) {
            // A server that doesn't start fails the test but lets the remaining rows run.
            ADD_FAILURE() << server.error().toStdString();
            continue;
        }
        const QByteArray first = keepBothBytes(200 * 1024);
        // The same size: only the bytes tell the two apart.
        const QByteArray second = keepBothBytes(200 * 1024);
        // Differs from the first in size as well, so both kinds of difference are covered.
        const QByteArray third = keepBothBytes(90 * 1024);
        const QString name = QStringLiteral("IMG_0001.jpg");

        // The order of the three sends matters, as each meets the files left by those before: the
        // first finds the name free, the second gets -2, and the third finds both taken and gets
        // -3.
        const UploadTransfer::UploadOutcome one
            = UploadTransfer::sendUploadAs(first, name, server.work, nullptr);
        EXPECT_EQ(one.failure, std::nullopt);
        EXPECT_EQ(one.storedName, name);
        const UploadTransfer::UploadOutcome two
            = UploadTransfer::sendUploadAs(second, name, server.work, nullptr);
        EXPECT_EQ(two.failure, std::nullopt);
        EXPECT_EQ(two.storedName, QStringLiteral("IMG_0001-2.jpg"));
        const UploadTransfer::UploadOutcome three
            = UploadTransfer::sendUploadAs(third, name, server.work, nullptr);
        EXPECT_EQ(three.failure, std::nullopt);
        EXPECT_EQ(three.storedName, QStringLiteral("IMG_0001-3.jpg"));

        // The plain name comes last because '-' sorts before '.'.
        EXPECT_EQ(server.files(), QStringLiteral("IMG_0001-2.jpg IMG_0001-3.jpg IMG_0001.jpg"));
        EXPECT_EQ(fileBytes(server.file(name)), first);
        EXPECT_EQ(fileBytes(server.file(QStringLiteral("IMG_0001-2.jpg"))), second);
        EXPECT_EQ(fileBytes(server.file(QStringLiteral("IMG_0001-3.jpg"))), third);
        EXPECT_EQ(temporaryFilesIn(server.folder()), QStringList());
    }
}

TEST(UploadKeepBoth, TheSamePhotoSentAgainLeavesTheFileThereAsItWas)
{
    for (const KeepBothCase &row : keepBothCases) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        KeepBothServer server(row, dir.filePath(QStringLiteral("srv")));
        if (!server.isValid()) {
            ADD_FAILURE() << server.error().toStdString();
            continue;
        }
        const QByteArray photo = keepBothBytes(150 * 1024);
        const QString name = QStringLiteral("IMG_0001.jpg");
        // An ASSERT leaves the whole test, so the rows after this one don't run if the first send
        // fails.
        ASSERT_EQ(UploadTransfer::sendUpload(photo, name, server.work, nullptr), std::nullopt);
        // An hour old: a file written again would be younger.
        {
            // ReadWrite opens the file without truncating it, so only its time changes. The inner
            // scope closes it before the stamp is taken.
            QFile file(server.file(name));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(
                QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        const KeepBothStamp before = keepBothStamp(server.file(name));
        ASSERT_NE(before.inode, ino_t(0));

        const UploadTransfer::UploadOutcome again
            = UploadTransfer::sendUploadAs(photo, name, server.work, nullptr);
        EXPECT_EQ(again.failure, std::nullopt);
        EXPECT_EQ(again.storedName, name);
        EXPECT_EQ(server.files(), name);
        EXPECT_EQ(fileBytes(server.file(name)), photo);
        // Times are kept in whole seconds, which is enough here: a rewrite would move the time
        // forward by about 3600.
        EXPECT_EQ(keepBothStamp(server.file(name)), before);
        EXPECT_EQ(temporaryFilesIn(server.folder()), QStringList());
    }
}

// Two photos of one name from two folders, as a camera's numbering starts again, through the
// queue: both reach the server, the second under the keep-both name, and its row says so.
TEST(UploadKeepBoth, TheQueueRowSaysUnderWhichNameThePhotoWent)
{
    QString why;
    FtpTestServer *ftp = FtpTestServer::shared(FtpTestServer::Kind::ftp, &why);
    if (!ftp)
        GTEST_SKIP() << why.toStdString();
    // Must come before setPassword() below, so that the test's password goes into this store.
    Keychain::setStore(std::make_shared<MemoryKeychainStore>());
    TempDir dir;
    UploadStore store(dir.filePath(QStringLiteral("envios.json")));
    UploadQueue queue(&store);
    UploadServer server;
    server.name = QStringLiteral("Prensa");
    server.proto = UploadProto::ftp;
    server.host = QStringLiteral("127.0.0.1");
    server.port = ftp->port();
    server.user = ftp->user();
    server.folder = QStringLiteral("kq-") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    store.setServers({ server });
    // The server record has no password of its own; it is filed in the keychain under the server's
    // id.
    Keychain::setPassword(ftp->password(), server.idText());

    const QString first = dir.copy(
        fixturePath(QStringLiteral("exiftool/Nikon.jpg")), QStringLiteral("uno/IMG_0001.jpg"));
    const QString second = dir.copy(
        fixturePath(QStringLiteral("exiftool/XMP.jpg")), QStringLiteral("dos/IMG_0001.jpg"));
    // Guards the premise: with equal bytes the second send would count as the same photo and get
    // no new name.
    ASSERT_NE(fileBytes(first), fileBytes(second));
    EXPECT_EQ(
        queue.enqueue({ UploadTest::photoFor(first), UploadTest::photoFor(second) }, server), 2);
    ASSERT_TRUE(UploadTest::waitForQueue(queue));

    ASSERT_EQ(queue.jobs().size(), 2);
    const UploadJob &one = queue.jobs().at(0);
    const UploadJob &two = queue.jobs().at(1);
    EXPECT_EQ(one.status, UploadJob::Status::done);
    EXPECT_EQ(two.status, UploadJob::Status::done);
    // Empty when the photo kept its own name, unlike storedName in the direct sends, which holds
    // the name in that case too.
    EXPECT_EQ(one.storedAs, std::nullopt);
    EXPECT_EQ(two.storedAs, QStringLiteral("IMG_0001-2.jpg"));
    EXPECT_EQ(UploadQueueListModel::statusText(one), QStringLiteral("Enviada a Prensa"));
    // The row adds the new name and the reason only for the renamed photo; the first ends after
    // the server's name.
    EXPECT_EQ(UploadQueueListModel::statusText(two),
        QStringLiteral("Enviada a Prensa como IMG_0001-2.jpg · ya había otra con su nombre"));
    const QString remote = ftp->root() + QLatin1Char('/') + server.folder + QLatin1Char('/');
    EXPECT_EQ(fileBytes(remote + QStringLiteral("IMG_0001.jpg")), fileBytes(first));
    EXPECT_EQ(fileBytes(remote + QStringLiteral("IMG_0001-2.jpg")), fileBytes(second));
}
