// Uploads against vsftpd, as many hosts and agencies run it: every photo of a send from the window
// reaches an explicit FTPS server that requires TLS on every connection.

#include "UploadTestServers.h"
#include "UploadTestSupport.h"

#include "model/AppState.h"
#include "model/Photo.h"
#include "platform/keychain/Keychain.h"
#include "platform/prefs/Preferences.h"
#include "upload/UploadQueue.h"
#include "upload/UploadState.h"
#include "upload/UploadStore.h"

#include <QRandomGenerator>
#include <QUuid>

#include <gtest/gtest.h>

using UploadTest::fileBytes;
using UploadTest::photoFor;
using UploadTest::temporaryFilesIn;
using UploadTest::waitForQueue;

namespace {

// A JPEG photo of about `size` bytes: a real small JPEG with noise after its end, as big as a
// camera's.
QString cameraSizedJpeg(const TempDir &dir, const QString &name, qsizetype size)
{
    QByteArray bytes = fileBytes(fixturePath(QStringLiteral("exiftool/Nikon.jpg")));
    QByteArray noise(size - bytes.size(), Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(
        reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    bytes += noise;
    return dir.write(name, bytes);
}

} // namespace

// A distant server: the end of each photo is still on its way when libcurl has handed it over,
// and the server's TLS session tickets arrive after that. Each photo must arrive whole at the
// first attempt, the server never reporting a broken data connection.
TEST(UploadVsftpd, EveryPhotoOfASendFromTheWindowReachesADistantFtpsServer)
{
    TempDir dir;
    const int passivePort = freeTestPort();
    VsftpdTestServer server(VsftpdTestServer::Kind::ftps, dir.filePath(QStringLiteral("srv")),
        { .passivePort = passivePort });
    if (!server.isValid())
        GTEST_SKIP() << server.error().toStdString();
    SlowLinkTestServer link(server.port(), passivePort);
    ASSERT_TRUE(link.isValid()) << link.error().toStdString();
    Keychain::setStore(std::make_shared<MemoryKeychainStore>());
    UploadServer ftps;
    ftps.name = QStringLiteral("Agencia");
    ftps.proto = UploadProto::ftpsExplicit;
    ftps.host = link.host();
    ftps.port = link.port();
    ftps.user = server.user();
    ftps.folder = QStringLiteral("fotos");
    ftps.verifyCert = false;
    UploadStore &store = UploadStore::shared();
    store.setServers({ ftps });
    Keychain::setPassword(server.password(), ftps.idText());

    QList<std::shared_ptr<Photo>> photos;
    for (int i = 0; i < 4; ++i) {
        photos << photoFor(cameraSizedJpeg(
            dir, QStringLiteral("camara/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')), 1'000'000));
    }
    AppState state(Preferences::shared());
    UploadQueue &queue = UploadQueue::shared();
    queue.clearFinished();
    const QList<int> delays = queue.retryDelays();
    queue.setRetryDelays({ 0, 1, 1, 1 });
    state.upload().queueUpload(ftps, photos);
    const bool idle = waitForQueue(queue, 300000);
    queue.setRetryDelays(delays);
    ASSERT_TRUE(idle);

    const QString folder = server.root() + QStringLiteral("/fotos/");
    EXPECT_EQ(server.takeReplies().filter(QStringLiteral("426 ")), QStringList());
    for (const UploadJob &job : queue.jobs()) {
        SCOPED_TRACE(job.name.toStdString());
        EXPECT_EQ(job.status, UploadJob::Status::done)
            << job.error.value_or(QString()).toStdString();
        EXPECT_EQ(job.attempts, 1);
        EXPECT_TRUE(fileBytes(folder + job.name) == fileBytes(job.photo->url()));
    }
    EXPECT_EQ(queue.doneCount(), 4);
    EXPECT_EQ(temporaryFilesIn(folder), QStringList());
    queue.clearFinished();
}
