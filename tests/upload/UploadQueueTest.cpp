// The upload queue against a real FTP server: jobs run one at a time and arrive whole, the
// ledger keeps sent photos from being queued again, a refused login is tried once, a closed port
// four times, and a job whose server is gone fails without stopping the others.

#include "ScriptedKeychainStore.h"
#include "UploadTestServers.h"
#include "UploadTestSupport.h"

#include "model/Toast.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/keychain/Keychain.h"
#include "platform/prefs/Preferences.h"
#include "upload/UploadQueue.h"
#include "upload/UploadState.h"
#include "upload/UploadStore.h"
#include "upload/ui/UploadIndicator.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

using UploadTest::fileBytes;
using UploadTest::photoFor;

namespace {

// Runs the event loop until the queue has nothing pending and nothing running.
bool waitUntilIdle(UploadQueue &queue)
{
    // The idle signal announces a change, so a queue that is already idle would not send it again
    // and the loop would run until the guard.
    if (!queue.isRunning() && queue.pendingCount() == 0)
        return true;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    // Exit code 1 stands for the time-out and 0 for the idle signal; the function returns true
    // just for 0.
    QObject::connect(&guard, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    QObject::connect(&queue, &UploadQueue::idle, &loop, [&loop] { loop.exit(0); });
    // Two minutes at most, so a stuck queue fails its test and does not hang the run.
    guard.start(120000);
    return loop.exec() == 0;
}

// Gives each test an FTP server with a folder of its own, an in-memory keychain, and a store and
// queue kept in a temporary directory. The FTP server is shared between tests, so its files and
// command log may hold traces of earlier ones.
class UploadQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        m_ftp = FtpTestServer::shared(FtpTestServer::Kind::ftp, &why);
        // A skip inside SetUp also keeps the test body from running, so the bodies can use m_ftp
        // without checking it.
        if (!m_ftp)
            GTEST_SKIP() << why.toStdString();
        // A new memory store for each test keeps passwords from leaking between tests and leaves
        // the desktop's keychain alone. A test that installs another store is undone by the next
        // SetUp.
        Keychain::setStore(std::make_shared<MemoryKeychainStore>());
        m_server.name = QStringLiteral("Prensa");
        m_server.proto = UploadProto::ftp;
        m_server.host = QStringLiteral(" 127.0.0.1\t"); // trimmed before use
        m_server.port = m_ftp->port();
        m_server.user = m_ftp->user();
        // Ten hexadecimal digits of a random UUID keep uploads with the same name, such as a.jpg,
        // apart on the shared server.
        m_server.folder
            = QStringLiteral("q-") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        m_store.setServers({ m_server });
        // Passwords are filed under the server's id, so a copy of the server with a new id does
        // not find this one.
        Keychain::setPassword(m_ftp->password(), m_server.idText());
        // Four entries mean four attempts, the first without a wait and the others after a minimal
        // one.
        m_queue.setRetryDelays({ 0, 1, 1, 1 });
    }

    QString copy(const QString &fixture, const QString &name)
    {
        return m_dir.copy(fixturePath(fixture), name);
    }

    FtpTestServer *m_ftp = nullptr;
    // The order of these members matters: the store's file lies in the directory and the queue
    // points at the store. Destruction runs backwards, so the queue goes first and the directory
    // last.
    TempDir m_dir;
    UploadStore m_store { m_dir.filePath(QStringLiteral("envios.json")) };
    UploadQueue m_queue { &m_store };
    UploadServer m_server;
};

} // namespace

// Follows two photos from the queue to the server's disk and into the ledger, then checks both
// ways a photo can be left out: its job is pending, or it was already sent.
TEST_F(UploadQueueTest, SendsEachPhotoOnceAndRecordsIt)
{
    const QList<std::shared_ptr<Photo>> photos {
        photoFor(copy(QStringLiteral("exiftool/Nikon.jpg"), QStringLiteral("uno.JPG"))),
        photoFor(m_dir.write(QStringLiteral("clip.MOV"), "video")),
        photoFor(copy(QStringLiteral("exiftool/XMP.jpg"), QStringLiteral("dos.jpg"))),
    };
    // Three items go in and two are counted, because the video is not queued. The result is the
    // number of jobs added and not the length of the list.
    EXPECT_EQ(m_queue.enqueue(photos, m_server), 2);
    EXPECT_EQ(m_store.lastServer(), m_server.id);
    EXPECT_EQ(m_queue.enqueue(photos, m_server), 0); // already pending
    ASSERT_TRUE(waitUntilIdle(m_queue));
    // Finished jobs stay in the list until clearFinished(), so they can still be inspected here.
    ASSERT_EQ(m_queue.jobs().size(), 2);
    for (const UploadJob &job : m_queue.jobs()) {
        SCOPED_TRACE(job.name.toStdString());
        EXPECT_EQ(job.status, UploadJob::Status::done);
        EXPECT_EQ(job.attempts, 1);
        EXPECT_EQ(job.progress, 1.0);
        EXPECT_EQ(job.error, std::nullopt);
        // Without a preset or a rotation the file has to arrive byte for byte.
        EXPECT_EQ(fileBytes(m_ftp->root() + QLatin1Char('/') + m_server.folder + QLatin1Char('/')
                      + job.name),
            fileBytes(job.photo->url()));
        EXPECT_TRUE(m_store.isSent(*job.photo, m_server.id));
    }
    EXPECT_EQ(m_queue.jobs().at(0).name, QStringLiteral("uno.JPG"));
    EXPECT_EQ(m_queue.doneCount(), 2);

    // Sent photos are left out, unless forced. A photo sent again is counted once: its new job
    // takes the place of the finished one.
    EXPECT_EQ(m_queue.enqueue(photos, m_server), 0);
    EXPECT_EQ(m_queue.enqueue(photos, m_server, true), 2);
    ASSERT_TRUE(waitUntilIdle(m_queue));
    EXPECT_EQ(m_queue.jobs().size(), 2);
    EXPECT_EQ(m_queue.doneCount(), 2);
    m_queue.clearFinished();
    EXPECT_TRUE(m_queue.jobs().isEmpty());
}

// A refused login is not repeated although the delays would allow four attempts.
TEST_F(UploadQueueTest, AWrongPasswordIsTriedOnce)
{
    Keychain::setPassword(QStringLiteral("mala"), m_server.idText());
    // Drops what the log holds so far, so that the count below covers this test's login alone.
    m_ftp->takeCommands();
    const auto photo
        = photoFor(copy(QStringLiteral("exiftool/Nikon.jpg"), QStringLiteral("a.jpg")));
    EXPECT_EQ(m_queue.enqueue({ photo }, m_server), 1);
    ASSERT_TRUE(waitUntilIdle(m_queue));
    const UploadJob job = m_queue.jobs().first();
    EXPECT_EQ(job.status, UploadJob::Status::failed);
    EXPECT_EQ(job.error, QStringLiteral("usuario o contraseña incorrectos"));
    EXPECT_EQ(job.attempts, 1);
    // count() compares whole entries, so this looks for a bare PASS with no argument after it;
    // filter(), used in other tests, accepts a partial match.
    EXPECT_EQ(m_ftp->takeCommands().count(QStringLiteral("PASS")), 1);
    EXPECT_FALSE(m_store.isSent(*photo, m_server.id));

    // Retried with the right password, it goes through.
    Keychain::setPassword(m_ftp->password(), m_server.idText());
    // The password is read again for the retry: the job succeeds with the one stored after it had
    // failed.
    m_queue.retryFailed();
    ASSERT_TRUE(waitUntilIdle(m_queue));
    EXPECT_EQ(m_queue.jobs().first().status, UploadJob::Status::done);
}

// Without a keychain no password is kept from an earlier run. A server that logs in with one is
// not tried; the anonymous login of an FTP server needs none and is.
TEST_F(UploadQueueTest, WithoutAKeychainOnlyTheAnonymousLoginIsTried)
{
    // Replaces the memory store from SetUp, and with it the password saved there.
    const auto keychain = std::make_shared<ScriptedKeychainStore>();
    keychain->setAnswer(KeychainStatus::noService);
    Keychain::setStore(keychain);
    UploadServer anonymous = m_server;
    // The new id makes this a separate server for the queue and the ledger, although host, port
    // and folder are the same.
    anonymous.id = QUuid::createUuid();
    anonymous.user = QStringLiteral("anonymous");
    m_store.setServers({ m_server, anonymous });
    const auto photo
        = photoFor(copy(QStringLiteral("exiftool/Nikon.jpg"), QStringLiteral("a.jpg")));

    m_ftp->takeCommands();
    // The photo is still accepted; the lack of a password shows when the job runs and not when it
    // is queued.
    EXPECT_EQ(m_queue.enqueue({ photo }, m_server), 1);
    ASSERT_TRUE(waitUntilIdle(m_queue));
    EXPECT_EQ(m_queue.jobs().last().status, UploadJob::Status::failed);
    EXPECT_EQ(m_queue.jobs().last().error,
        QStringLiteral("no hay ninguna contraseña guardada para este servidor"));
    // No USER command means that no login was even begun.
    EXPECT_EQ(m_ftp->takeCommands().filter(QStringLiteral("USER")), QStringList());

    EXPECT_EQ(m_queue.enqueue({ photo }, anonymous), 1);
    ASSERT_TRUE(waitUntilIdle(m_queue));
    EXPECT_EQ(m_queue.jobs().last().status, UploadJob::Status::done)
        << m_queue.jobs().last().error.value_or(QString()).toStdString();
    const QStringList logins = m_ftp->takeCommands().filter(QStringLiteral("USER"));
    // Without this check an empty log would satisfy the comparison below as 0 equal to 0.
    EXPECT_FALSE(logins.isEmpty());
    EXPECT_EQ(logins.count(QStringLiteral("USER anonymous")), logins.size())
        << logins.join(' ').toStdString();
    EXPECT_EQ(
        fileBytes(m_ftp->root() + QLatin1Char('/') + anonymous.folder + QStringLiteral("/a.jpg")),
        fileBytes(photo->url()));
}

// Counts the attempts in two ways: by the job's final value and by the values announced while it
// ran.
TEST_F(UploadQueueTest, AClosedPortIsTriedFourTimes)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    m_server.port = closed.serverPort();
    // Listening first gets a free port number from the system; closing it makes connections to
    // that number be refused.
    closed.close();
    // The job works with the server as the store has it, so the changed port must be saved there
    // too.
    m_store.setServers({ m_server });
    QList<qint64> attemptsSeen;
    // The signal also arrives for changes other than a new attempt, so a value is noted just when
    // it differs from the last. The job starts at 0 while queued and goes through 1, 2, 3 and 4.
    QObject::connect(&m_queue, &UploadQueue::jobsChanged, &m_queue, [&] {
        if (!m_queue.jobs().isEmpty()
            && (attemptsSeen.isEmpty() || attemptsSeen.last() != m_queue.jobs().first().attempts))
            attemptsSeen.append(m_queue.jobs().first().attempts);
    });
    const auto photo
        = photoFor(copy(QStringLiteral("exiftool/Nikon.jpg"), QStringLiteral("a.jpg")));
    m_queue.enqueue({ photo }, m_server);
    ASSERT_TRUE(waitUntilIdle(m_queue));
    const UploadJob job = m_queue.jobs().first();
    EXPECT_EQ(job.status, UploadJob::Status::failed);
    EXPECT_EQ(job.error,
        QStringLiteral(
            "nadie responde en ese puerto (revisa el puerto y que el servidor esté en marcha)"));
    EXPECT_EQ(job.attempts, 4);
    EXPECT_EQ(attemptsSeen, (QList<qint64> { 0, 1, 2, 3, 4 }));
}

// Mixes a server that is not in the store between two jobs of a live one, to show that a failure
// does not stop the queue.
TEST_F(UploadQueueTest, AJobWhoseServerIsGoneFailsAndTheNextRuns)
{
    UploadServer gone = m_server;
    gone.id = QUuid::createUuid();
    const auto first
        = photoFor(copy(QStringLiteral("exiftool/Nikon.jpg"), QStringLiteral("a.jpg")));
    const auto second = photoFor(copy(QStringLiteral("exiftool/XMP.jpg"), QStringLiteral("b.jpg")));
    m_queue.setRetryDelays({ 0 });
    // Queued while a job of a live server holds the worker.
    m_queue.enqueue({ first }, m_server);
    // This server was not saved in the store. The queue takes the job all the same, and as a
    // different server id it is no duplicate of the job before it, which leaves three jobs.
    m_queue.enqueue({ first }, gone);
    m_queue.enqueue({ second }, m_server);
    ASSERT_TRUE(waitUntilIdle(m_queue));
    ASSERT_EQ(m_queue.jobs().size(), 3);
    EXPECT_EQ(m_queue.jobs().at(0).status, UploadJob::Status::done);
    EXPECT_EQ(m_queue.jobs().at(1).status, UploadJob::Status::failed);
    EXPECT_EQ(m_queue.jobs().at(1).error, QStringLiteral("el servidor ya no existe"));
    // The lookup of the server fails before any connection, so no attempt is counted.
    EXPECT_EQ(m_queue.jobs().at(1).attempts, 0);
    EXPECT_EQ(m_queue.jobs().at(2).status, UploadJob::Status::done);
}

// A rotation rules out sending the file as it is, so the job takes the rendering road even without
// a preset.
TEST_F(UploadQueueTest, ATurnedPhotoIsRenderedAsAFullSizeJpeg)
{
    const auto photo
        = photoFor(copy(QStringLiteral("exiftool/Nikon.jpg"), QStringLiteral("giro.JPG")));
    photo->setRotation(1);
    m_queue.enqueue({ photo }, m_server);
    ASSERT_TRUE(waitUntilIdle(m_queue));
    const UploadJob job = m_queue.jobs().first();
    ASSERT_EQ(job.status, UploadJob::Status::done) << job.error.value_or(QString()).toStdString();
    // The source is giro.JPG; the lower-case extension is the first sign that the file was
    // rendered.
    EXPECT_EQ(job.name, QStringLiteral("giro.jpg"));
    const QByteArray sent = fileBytes(
        m_ftp->root() + QLatin1Char('/') + m_server.folder + QStringLiteral("/giro.jpg"));
    ASSERT_TRUE(sent.startsWith("\xFF\xD8"));
    // Together with the JPEG marker this shows a newly encoded picture, not a copy of the source.
    EXPECT_NE(sent, fileBytes(photo->url()));
}

// Cancels while the running job waits for its second attempt and another job is still pending.
TEST_F(UploadQueueTest, CancellingDuringTheWaitEndsTheJob)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    m_server.port = closed.serverPort();
    closed.close();
    m_store.setServers({ m_server });
    // The second delay is made very long, so the queue can go idle in time only if cancelling cuts
    // the wait short.
    m_queue.setRetryDelays({ 0, 600000 });
    const auto first
        = photoFor(copy(QStringLiteral("exiftool/Nikon.jpg"), QStringLiteral("a.jpg")));
    const auto second = photoFor(copy(QStringLiteral("exiftool/XMP.jpg"), QStringLiteral("b.jpg")));
    QObject::connect(&m_queue, &UploadQueue::jobsChanged, &m_queue, [&] {
        // The second attempt is announced before its wait starts.
        if (!m_queue.jobs().isEmpty() && m_queue.jobs().first().attempts == 2)
            m_queue.cancelAll();
    });
    m_queue.enqueue({ first, second }, m_server);
    ASSERT_TRUE(waitUntilIdle(m_queue));
    // The two jobs end differently: the pending one is removed from the list, while the one under
    // way stays and is marked as failed.
    ASSERT_EQ(m_queue.jobs().size(), 1);
    EXPECT_EQ(m_queue.jobs().first().status, UploadJob::Status::failed);
    EXPECT_EQ(m_queue.jobs().first().error, QStringLiteral("cancelado"));
}

namespace {

// The nice value of each thread of this process, by thread id.
std::map<QString, int> threadNiceValues()
{
    std::map<QString, int> values;
    // Linux keeps one directory per thread here, named after the thread's id.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        // A thread may end between the listing and this open; it is then left out.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The thread's name may itself hold spaces or parentheses, which would shift the fields if
        // the whole line were split. Cutting after the last closing parenthesis and the space
        // behind it makes the state field number 0.
        const QByteArray line = stat.readAll();
        // The fields after the name in parentheses, from the state on; the nice value is the
        // 17th of them.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 16)
            values[tid] = fields.at(16).toInt();
    }
    return values;
}

} // namespace

// Samples the nice values from inside the signal, while the job's thread is alive and waiting, and
// compares the threads with those that existed before the job.
TEST_F(UploadQueueTest, TheJobRunsAtUtilityPriority)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    m_server.port = closed.serverPort();
    closed.close();
    m_store.setServers({ m_server });
    // The long second delay keeps the thread alive while /proc is read.
    m_queue.setRetryDelays({ 0, 600000 });
    const auto photo
        = photoFor(copy(QStringLiteral("exiftool/Nikon.jpg"), QStringLiteral("a.jpg")));
    // Taken before the job is queued, so that its thread can't be in this snapshot.
    const std::map<QString, int> before = threadNiceValues();
    // An empty set also means that no sample was taken yet; the handler checks it so as to sample
    // once.
    std::set<int> started;
    QObject::connect(&m_queue, &UploadQueue::jobsChanged, &m_queue, [&] {
        // The job's thread waits for its second attempt.
        if (m_queue.jobs().isEmpty() || m_queue.jobs().first().attempts != 2 || !started.empty())
            return;
        for (const auto &[tid, nice] : threadNiceValues()) {
            if (!before.contains(tid))
                started.insert(nice);
        }
        m_queue.cancelAll();
    });
    m_queue.enqueue({ photo }, m_server);
    ASSERT_TRUE(waitUntilIdle(m_queue));
    ASSERT_FALSE(started.empty());
    // Other threads may have started meanwhile with their own values, so it is enough that one of
    // the new ones has 10.
    EXPECT_TRUE(started.contains(10));
}

// Photos that failed and then reached the server by a later send are no longer failed: the
// indicator counts each photo once, and "Reintentar las fallidas" sends only the missing ones.
TEST_F(UploadQueueTest, ARetrySendsOnlyWhatNoLaterSendDelivered)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // Same id as the live server and a different port, so jobs and ledger entries of both count as
    // one server that was down for a while.
    UploadServer down = m_server;
    down.port = closed.serverPort();
    closed.close();
    m_store.setServers({ down });
    // One attempt per job: the four photos fail without retries.
    m_queue.setRetryDelays({ 0 });
    QList<std::shared_ptr<Photo>> photos;
    // The same picture under four names. The path tells the photos apart, not the content.
    for (int i = 1; i <= 4; ++i) {
        photos << photoFor(
            copy(QStringLiteral("exiftool/Nikon.jpg"), QStringLiteral("IMG_%1.jpg").arg(i)));
    }
    EXPECT_EQ(m_queue.enqueue(photos, down), 4);
    ASSERT_TRUE(waitUntilIdle(m_queue));
    EXPECT_EQ(m_queue.failedCount(), 4);

    // The server is back: a later send delivers two of them, the same files as new photos of
    // the folder opened again.
    m_store.setServers({ m_server });
    // New Photo objects for the same paths: the queue has to recognise the file, since the
    // pointers differ.
    const QList<std::shared_ptr<Photo>> reopened { photoFor(photos.at(0)->url()),
        photoFor(photos.at(1)->url()) };
    EXPECT_EQ(m_queue.enqueue(reopened, m_server), 2);
    ASSERT_TRUE(waitUntilIdle(m_queue));
    // The two new jobs replace the failed ones of the same files, so there are still four: two
    // done and two failed.
    EXPECT_EQ(m_queue.jobs().size(), 4);
    EXPECT_EQ(m_queue.doneCount(), 2);
    EXPECT_EQ(m_queue.failedCount(), 2);
    EXPECT_EQ(UploadIndicator::label(m_queue).text, QStringLiteral("2 sin enviar"));

    // Another road (a queue of its own, as the camera's) delivers a third.
    UploadQueue other(&m_store);
    // This queue shares the ledger but not the job list, so m_queue still shows the third photo as
    // failed until it retries.
    EXPECT_EQ(other.enqueue({ photoFor(photos.at(2)->url()) }, m_server), 1);
    ASSERT_TRUE(waitUntilIdle(other));
    ASSERT_EQ(other.doneCount(), 1);

    m_ftp->takeCommands();
    m_queue.retryFailed();
    ASSERT_TRUE(waitUntilIdle(m_queue));
    // STOR is the FTP command that stores a file. Photos 1 and 2 are done and the ledger already
    // has the third, which leaves a single upload, that of IMG_4.jpg.
    EXPECT_EQ(m_ftp->takeCommands().filter(QStringLiteral("STOR ")).size(), 1);
    EXPECT_EQ(m_queue.jobs().size(), 4);
    // The third photo counts as done here without having been sent again.
    EXPECT_EQ(m_queue.doneCount(), 4);
    EXPECT_EQ(m_queue.failedCount(), 0);
    EXPECT_EQ(UploadIndicator::label(m_queue).text, QStringLiteral("4 enviadas"));
    for (const std::shared_ptr<Photo> &photo : std::as_const(photos))
        EXPECT_TRUE(m_store.isSent(*photo, m_server.id));
}

// The colour rules through the application state: a photo sent to a server with a colour after
// sending gets that colour, which sends it on to the server bound to it.
TEST(UploadQueueColours, AColourAfterSendingSendsOnToTheBoundServer)
{
    // This test has no fixture and works on the shared store and queue, so it prepares its own
    // servers and keychain.
    QString why;
    FtpTestServer *ftp = FtpTestServer::shared(FtpTestServer::Kind::ftp, &why);
    if (!ftp)
        GTEST_SKIP() << why.toStdString();
    Keychain::setStore(std::make_shared<MemoryKeychainStore>());
    UploadServer first;
    first.name = QStringLiteral("Agencia");
    first.proto = UploadProto::ftp;
    first.host = QStringLiteral("127.0.0.1");
    first.port = ftp->port();
    first.user = ftp->user();
    first.folder = QStringLiteral("c-") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    // A photo sent to this server gets colour 5, the same colour that the second server is bound
    // to below.
    first.colorAfter = 5;
    UploadServer second = first;
    second.id = QUuid::createUuid();
    second.name = QStringLiteral("Club");
    second.folder += QStringLiteral("-club");
    // The copy would keep colour 5 as its own colour after sending; 0 ends the chain at the second
    // server.
    second.colorAfter = 0;
    second.autoColor = 5;
    UploadStore &store = UploadStore::shared();
    store.setServers({ first, second });
    // Both ids need the password, since the second server logs in under its own entry.
    Keychain::setPassword(ftp->password(), first.idText());
    Keychain::setPassword(ftp->password(), second.idText());

    TempDir dir;
    const auto photo = photoFor(
        dir.copy(fixturePath(QStringLiteral("exiftool/Nikon.jpg")), QStringLiteral("c.jpg")));
    AppState state(Preferences::shared());
    QStringList toasts;
    // The signal also comes when a toast goes away, so an empty one is not noted.
    QObject::connect(&state, &AppState::toastChanged, &state, [&] {
        if (state.toast())
            toasts << state.toast()->message;
    });
    UploadQueue &queue = UploadQueue::shared();
    state.upload().queueUpload(first, AppState::PhotoList { photo });
    // One wait covers both sends, because the colour queues the second job before the queue
    // reports that it is idle.
    ASSERT_TRUE(waitUntilIdle(queue));
    EXPECT_EQ(photo->colorClass(), ColorClass::c5);
    ASSERT_EQ(queue.jobs().size(), 2);
    EXPECT_EQ(queue.jobs().at(1).serverID, second.id);
    EXPECT_EQ(queue.jobs().at(1).status, UploadJob::Status::done);
    EXPECT_TRUE(store.isSent(*photo, first.id));
    EXPECT_TRUE(store.isSent(*photo, second.id));
    EXPECT_EQ(fileBytes(ftp->root() + QLatin1Char('/') + second.folder + QStringLiteral("/c.jpg")),
        fileBytes(photo->url()));
    // The closing text adds up both sends but names the last server, hence two images at «Club»
    // for a single photo.
    EXPECT_EQ(toasts,
        (QStringList { QStringLiteral("1 imagen a la cola de «Agencia»"),
            QStringLiteral("1 imagen a la cola de «Club»"),
            QStringLiteral("Envío terminado: 2 imágenes en «Club»") }));

    // The colour rule never sends a photo twice to its server, whatever skipSent says.
    UploadServer resending = second;
    resending.skipSent = false;
    store.setServers({ first, resending });
    // Calls the rule directly with a photo that the ledger already has for this server; the count
    // stays at 2.
    queue.autoSendForColor({ photo }, ColorClass::c5);
    EXPECT_EQ(queue.jobs().size(), 2);
    // The shared queue outlives this test, so its finished jobs are taken out for whoever uses it
    // next.
    queue.clearFinished();
}
