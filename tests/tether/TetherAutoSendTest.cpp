// Arrivals sent on to the chosen upload server: one batch after the arrivals stop, one toast per
// batch, one job per photo, videos left out, and a batch kept while its server is missing.

#include "support/TempDir.h"

#include "model/Toast.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/keychain/Keychain.h"
#include "platform/prefs/Preferences.h"
#include "tether/CameraHub.h"
#include "upload/UploadQueue.h"
#include "upload/UploadStore.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using PhotoList = QList<std::shared_ptr<Photo>>;

class TetherAutoSendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Keychain::setStore(std::make_shared<MemoryKeychainStore>());
        m_folder = m_dir.mkdir(QStringLiteral("llegadas"));
        // Nothing listens there: the jobs fail once sent, which these tests do not follow.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        m_server.name = QStringLiteral("Prensa");
        m_server.proto = UploadProto::ftp;
        m_server.host = QStringLiteral("127.0.0.1");
        m_server.port = closed.serverPort();
        m_store.setServers({ m_server });
        m_queue.setRetryDelays({ 0 });
        m_hub.setDestination(m_folder);
        m_hub.setUsbOn(true, &m_state);
        m_hub.setAutoServer(m_server.id);
        // One restartable wait of 2.5 s, shortened here.
        EXPECT_TRUE(m_hub.sendTimer()->isSingleShot());
        EXPECT_EQ(m_hub.sendTimer()->interval(), 2500);
        m_hub.sendTimer()->setInterval(20);
        QObject::connect(&m_state, &AppState::toastChanged, &m_state, [this] {
            if (m_state.toast()
                && m_state.toast()->message.contains(QStringLiteral(" a la cola de «")))
                m_toasts.append(m_state.toast()->message);
        });
    }

    void TearDown() override { m_hub.setUsbOn(false); }

    // A photo of the folder made of the given files, the first its main one.
    std::shared_ptr<Photo> photo(const QStringList &names)
    {
        ScannedItem item;
        for (const QString &name : names)
            item.files.append(m_dir.write(QStringLiteral("llegadas/") + name, "bytes"));
        item.url = item.files.first();
        item.previewURL = item.url;
        item.size = QFileInfo(item.url).size();
        return Photo::make(item);
    }

    // The photos arrive in the folder's list and are handed to the hub, as a rescan does.
    void arrive(const PhotoList &photos)
    {
        PhotoList all = m_state.photos();
        all.append(photos);
        m_state.setPhotos(all);
        m_hub.queueAutoUpload(photos, m_state);
    }

    // Waits until the pending batch's timer has fired.
    bool waitForBatch()
    {
        if (!m_hub.sendTimer()->isActive())
            return false;
        QSignalSpy fired(m_hub.sendTimer(), &QTimer::timeout);
        return fired.wait(30000);
    }

    TempDir m_dir;
    QString m_folder;
    Preferences m_prefs { m_dir.filePath(QStringLiteral("prefs.json")) };
    AppState m_state { m_prefs };
    UploadStore m_store { m_dir.filePath(QStringLiteral("envios.json")) };
    UploadQueue m_queue { &m_store };
    CameraHub m_hub { m_prefs, &m_store, &m_queue };
    UploadServer m_server;
    QStringList m_toasts;
};

TEST_F(TetherAutoSendTest, TenArrivalsMakeOneBatchAndOneToast)
{
    for (int i = 1; i <= 10; ++i) {
        arrive({ photo({ QStringLiteral("IMG_%1.JPG").arg(i) }) });
        // Each arrival restarts the wait.
        EXPECT_TRUE(m_hub.sendTimer()->isActive());
        EXPECT_EQ(m_hub.pendingKeys().size(), i);
    }
    EXPECT_TRUE(m_queue.jobs().isEmpty());
    ASSERT_TRUE(waitForBatch());
    EXPECT_EQ(m_toasts, QStringList { QStringLiteral("10 imágenes a la cola de «Prensa»") });
    ASSERT_EQ(m_queue.jobs().size(), 10);
    EXPECT_EQ(m_queue.jobs().first().name, QStringLiteral("IMG_1.JPG"));
    EXPECT_EQ(m_queue.state(), &m_state);
    EXPECT_TRUE(m_hub.pendingKeys().isEmpty());
    EXPECT_FALSE(m_hub.sendTimer()->isActive());

    arrive({ photo({ QStringLiteral("IMG_11.JPG") }) });
    ASSERT_TRUE(waitForBatch());
    EXPECT_EQ(m_toasts.last(), QStringLiteral("1 imagen a la cola de «Prensa»"));
}

TEST_F(TetherAutoSendTest, ARawAndJpegPairIsOneJobAndVideosStay)
{
    // The JPEG lands first; the rescan that finds the RAW replaces the photo by the pair.
    const std::shared_ptr<Photo> jpeg = photo({ QStringLiteral("DSC_7.JPG") });
    m_hub.queueAutoUpload({ jpeg }, m_state);
    const std::shared_ptr<Photo> pair
        = photo({ QStringLiteral("DSC_7.NEF"), QStringLiteral("DSC_7.JPG") });
    arrive({ pair, photo({ QStringLiteral("clip.MOV") }) });
    EXPECT_EQ(m_hub.pendingKeys(), QSet<QString> { m_folder + QStringLiteral("/DSC_7") });
    ASSERT_TRUE(waitForBatch());
    ASSERT_EQ(m_queue.jobs().size(), 1);
    EXPECT_EQ(m_queue.jobs().first().photo, pair);
    EXPECT_EQ(m_toasts, QStringList { QStringLiteral("1 imagen a la cola de «Prensa»") });
}

TEST_F(TetherAutoSendTest, AServerGoneDuringTheWaitKeepsTheBatch)
{
    arrive({ photo({ QStringLiteral("a.jpg") }) });
    m_store.setServers({});
    ASSERT_TRUE(waitForBatch());
    EXPECT_TRUE(m_queue.jobs().isEmpty());
    EXPECT_TRUE(m_toasts.isEmpty());
    EXPECT_EQ(m_hub.pendingKeys().size(), 1);

    // While it is missing, nothing more is collected; once back, the next arrival sends both.
    arrive({ photo({ QStringLiteral("b.jpg") }) });
    EXPECT_FALSE(m_hub.sendTimer()->isActive());
    m_store.setServers({ m_server });
    arrive({ photo({ QStringLiteral("c.jpg") }) });
    ASSERT_TRUE(waitForBatch());
    EXPECT_EQ(m_toasts, QStringList { QStringLiteral("2 imágenes a la cola de «Prensa»") });
    EXPECT_EQ(m_queue.jobs().size(), 2);
}

TEST_F(TetherAutoSendTest, NothingIsCollectedWithoutReceptionOrServer)
{
    m_hub.setAutoServer(std::nullopt);
    arrive({ photo({ QStringLiteral("a.jpg") }) });
    EXPECT_TRUE(m_hub.pendingKeys().isEmpty());
    EXPECT_FALSE(m_hub.sendTimer()->isActive());

    m_hub.setAutoServer(m_server.id);
    m_hub.setUsbOn(false);
    arrive({ photo({ QStringLiteral("b.jpg") }) });
    EXPECT_TRUE(m_hub.pendingKeys().isEmpty());
    EXPECT_FALSE(m_hub.sendTimer()->isActive());
}

TEST_F(TetherAutoSendTest, SentPhotosAndPhotosThatLeftGiveNoToast)
{
    const std::shared_ptr<Photo> sent = photo({ QStringLiteral("ya.jpg") });
    m_store.markSent(*sent, m_server.id);
    arrive({ sent });
    ASSERT_TRUE(waitForBatch());
    EXPECT_TRUE(m_queue.jobs().isEmpty());

    // Another folder opened during the wait: the batch is dropped silently.
    arrive({ photo({ QStringLiteral("nueva.jpg") }) });
    m_state.setPhotos({});
    ASSERT_TRUE(waitForBatch());
    EXPECT_TRUE(m_queue.jobs().isEmpty());
    EXPECT_TRUE(m_hub.pendingKeys().isEmpty());
    EXPECT_TRUE(m_toasts.isEmpty());
}

} // namespace
