// Upload passwords through the real libsecret, each test run again on a private session bus of
// its own: one where no Secret Service runs or can be started, and one with GNOME Keyring,
// unlocked or locked with no way to ask for its password. Without a Secret Service, or with the
// keyring locked, every keychain call says so, the window says so beside the password, and the
// password typed serves the connection test, a send, the camera's automatic sending and the
// window opened again, for this run, without being written anywhere. With the keyring unlocked
// the password is stored there and read back from there.

#include "PrivateSessionBus.h"
#include "UploadTestServers.h"
#include "UploadTestSupport.h"

#include "support/TempDir.h"

#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/keychain/SecretServiceKeychainStore.h"
#include "platform/prefs/Preferences.h"
#include "tether/CameraHub.h"
#include "upload/UploadPasswords.h"
#include "upload/UploadQueue.h"
#include "upload/UploadSheetModel.h"
#include "upload/UploadStore.h"
#include "model/Toast.h"
#include "settings/ui/FTPSettings.h"
#include "upload/ui/UploadIndicator.h"
#include "upload/ui/UploadPasswordPrompt.h"
#include "upload/ui/UploadSheet.h"
#include "upload/ui/UploadSheetForm.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using UploadTest::fileBytes;
using UploadTest::filesHolding;
using UploadTest::photoFor;

namespace {

const QString service = QStringLiteral("com.morvek.kavlo.ftp");

// In the test run itself: runs the test again on its bus and checks the verdict there.
void runOnItsBus(SessionKeyring keyring)
{
    const QString missing = privateBusToolsMissing(keyring);
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    TempDir home;
    const ToolResult run = runOnPrivateBus(keyring, home);
    ASSERT_TRUE(run.started);
    const std::string output = run.out.toStdString() + run.err.right(6000).toStdString();
    ASSERT_EQ(run.exitCode, 0) << output;
    if (run.out.contains("[  SKIPPED ]"))
        GTEST_SKIP() << output;
    EXPECT_TRUE(run.out.contains("[  PASSED  ] 1 test")) << output;
}

bool pollUntilIdle(const UploadQueue &queue)
{
    return QTest::qWaitFor(
        [&queue] { return !queue.isRunning() && queue.pendingCount() == 0; }, 120000);
}

QString lookUp(const QString &account)
{
    return QString::fromUtf8(runTool(QStringLiteral("secret-tool"),
        { QStringLiteral("lookup"), QStringLiteral("service"), service, QStringLiteral("account"),
            account })
                                 .out);
}

// Locks GNOME Keyring's login keyring, as the desktop does after a while; with no display, no
// prompt can unlock it again.
bool lockTheKeyring()
{
    QDBusMessage lock = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
        QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath> {
        QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login")) });
    return QDBusConnection::sessionBus().call(lock).type() == QDBusMessage::ReplyMessage;
}

// Types the password into the window as the user does and checks each reader with it. Without
// a problem the keychain keeps it; with one it is held for this run.
void typedPasswordServesEveryReader(std::optional<KeychainStatus> problem)
{
    QString why;
    FtpTestServer *ftp = FtpTestServer::shared(FtpTestServer::Kind::ftp, &why);
    if (!ftp)
        GTEST_SKIP() << why.toStdString();
    Keychain::setStore(std::make_shared<SecretServiceKeychainStore>());
    const bool kept = !problem;
    const QString note = problem ? UploadSheetForm::keychainNoteText(*problem) : QString();
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(preferences);
    UploadStore store(dir.filePath(QStringLiteral("envios.json")));
    UploadQueue queue(&store);
    queue.setRetryDelays({ 0 });
    QDialog dialog;
    UploadServer server;
    server.name = QStringLiteral("Prensa");
    server.proto = UploadProto::ftp;
    server.host = QStringLiteral("127.0.0.1");
    server.port = ftp->port();
    server.user = ftp->user();
    server.folder = QStringLiteral("k-") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    store.setServers({ server });
    const QString remote = ftp->root() + QLatin1Char('/') + server.folder + QLatin1Char('/');
    const QString password = ftp->password();

    // The stand-in says how each call went.
    const QString account = UploadIds::text(QUuid::createUuid());
    if (problem == KeychainStatus::locked) {
        // An old password of the server and another item, both kept before the keyring locks.
        ASSERT_EQ(
            Keychain::setPassword(QStringLiteral("vieja"), server.idText()), KeychainStatus::ok);
        ASSERT_EQ(Keychain::setPassword(QStringLiteral("prueba ñ"), account), KeychainStatus::ok);
        ASSERT_TRUE(lockTheKeyring());
        EXPECT_EQ(Keychain::read(account), (KeychainRead { KeychainStatus::locked }));
        EXPECT_EQ(Keychain::setPassword(QStringLiteral("otra"), account), KeychainStatus::locked);
        EXPECT_EQ(Keychain::setPassword(QString(), account), KeychainStatus::locked);
    } else {
        const KeychainStatus answer = problem.value_or(KeychainStatus::ok);
        EXPECT_EQ(Keychain::setPassword(QStringLiteral("prueba ñ"), account), answer);
        EXPECT_EQ(Keychain::read(account),
            kept ? (KeychainRead { KeychainStatus::ok, QStringLiteral("prueba ñ") })
                 : (KeychainRead { answer, std::nullopt }));
        EXPECT_EQ(Keychain::setPassword(QString(), account), answer);
        EXPECT_EQ(Keychain::read(account), (KeychainRead { answer, std::nullopt }));
    }

    {
        UploadSheet sheet(state, &dialog, store, queue);
        UploadSheetForm *form = sheet.form();
        // A password the locked keyring holds cannot be shown, and the window says why.
        if (problem == KeychainStatus::locked) {
            EXPECT_TRUE(QTest::qWaitFor([form] { return !form->keychainNote()->isHidden(); }));
            EXPECT_EQ(form->keychainNoteLabel()->text(), note);
            EXPECT_EQ(form->passwordField()->text(), QString());
        }
        std::optional<std::optional<KeychainStatus>> written;
        QObject::connect(&UploadPasswords::shared(), &UploadPasswords::written, &sheet,
            [&](const QUuid &id, std::optional<KeychainStatus> problem) {
                if (id == server.id)
                    written = problem;
            });
        QTest::keyClicks(form->passwordField(), password);
        ASSERT_TRUE(QTest::qWaitFor([&written] { return written.has_value(); }, 60000));
        EXPECT_EQ(*written, problem);
        EXPECT_EQ(form->keychainNote()->isHidden(), kept);
        if (kept)
            EXPECT_EQ(lookUp(server.idText()), password);
        else
            EXPECT_EQ(form->keychainNoteLabel()->text(), note);
        // The connection test logs in with it.
        form->testButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&sheet] { return !sheet.model().isTesting(); }, 120000));
        EXPECT_EQ(sheet.model().testResult(),
            (UploadTestResult { true, QStringLiteral("Conexión correcta") }));
    }

    // A send logs in with it.
    const auto sent = photoFor(
        dir.copy(fixturePath(QStringLiteral("exiftool/Nikon.jpg")), QStringLiteral("a.jpg")));
    ASSERT_EQ(queue.enqueue({ sent }, server), 1);
    ASSERT_TRUE(pollUntilIdle(queue));
    EXPECT_EQ(queue.jobs().last().status, UploadJob::Status::done)
        << queue.jobs().last().error.value_or(QString()).toStdString();
    EXPECT_EQ(fileBytes(remote + QStringLiteral("a.jpg")), fileBytes(sent->url()));

    // Opened again in this run, the window shows it, and says again where it is kept.
    {
        UploadSheet sheet(state, &dialog, store, queue);
        UploadSheetForm *form = sheet.form();
        EXPECT_TRUE(QTest::qWaitFor(
            [form, &password] { return form->passwordField()->text() == password; }, 60000));
        EXPECT_EQ(form->keychainNote()->isHidden(), kept);
    }

    // The camera's automatic sending logs in with it.
    {
        CameraHub hub(preferences, &store, &queue);
        hub.setDestination(dir.mkdir(QStringLiteral("llegadas")));
        hub.setUsbOn(true, &state);
        hub.setAutoServer(server.id);
        hub.sendTimer()->setInterval(20);
        const auto arrived = photoFor(dir.copy(
            fixturePath(QStringLiteral("exiftool/XMP.jpg")), QStringLiteral("llegadas/b.jpg")));
        state.setPhotos({ arrived });
        hub.queueAutoUpload({ arrived }, state);
        ASSERT_TRUE(QTest::qWaitFor([&queue] { return queue.jobs().size() == 2; }, 60000));
        ASSERT_TRUE(pollUntilIdle(queue));
        EXPECT_EQ(queue.jobs().last().status, UploadJob::Status::done)
            << queue.jobs().last().error.value_or(QString()).toStdString();
        EXPECT_EQ(fileBytes(remote + QStringLiteral("b.jpg")), fileBytes(arrived->url()));
        hub.setUsbOn(false);
    }

    if (kept) {
        // What the keyring holds is what is read: changed there, the window shows the change.
        ASSERT_EQ(runTool(QStringLiteral("secret-tool"),
                      { QStringLiteral("store"), QStringLiteral("--label=Kavlo"),
                          QStringLiteral("service"), service, QStringLiteral("account"),
                          server.idText() },
                      "cambiada")
                      .exitCode,
            0);
        UploadSheet sheet(state, &dialog, store, queue);
        UploadSheetForm *form = sheet.form();
        EXPECT_TRUE(QTest::qWaitFor(
            [form] { return form->passwordField()->text() == QStringLiteral("cambiada"); }, 60000));
    }

    // Where this computer keeps passwords, as the window says it.
    const bool keychain = problem != KeychainStatus::noService;
    EXPECT_TRUE(QTest::qWaitFor([keychain] {
        return UploadPasswords::shared().keeping()
            == (keychain ? UploadPasswords::Keeping::keychain : UploadPasswords::Keeping::thisRun);
    }));
    {
        UploadSheet sheet(state, &dialog, store, queue);
        EXPECT_EQ(sheet.form()->passwordField()->placeholderText(),
            UploadSheetForm::passwordPlaceholder(keychain));
    }

    // Never written in the clear: no file of this run's folders holds it.
    UploadPasswords::shared().finishWrites();
    EXPECT_EQ(filesHolding(qEnvironmentVariable("HOME"), password.toUtf8()), QStringList());
    EXPECT_EQ(filesHolding(dir.path(), password.toUtf8()), QStringList());
}

} // namespace

// A new run on a computer without a Secret Service: no password is kept from the last run. The
// first send says so instead of trying a login the server can only refuse, and asks for the
// password; given, it serves the send. The window, the settings pane and the prompt say that the
// password is asked for in each session.
TEST(UploadPasswordsSecretService, WithoutASecretServiceTheFirstSendOfARunAsksForThePassword)
{
    if (!privateBusKeyring()) {
        runOnItsBus(SessionKeyring::none);
        return;
    }
    QString why;
    FtpTestServer *ftp = FtpTestServer::shared(FtpTestServer::Kind::ftp, &why);
    if (!ftp)
        GTEST_SKIP() << why.toStdString();
    Keychain::setStore(std::make_shared<SecretServiceKeychainStore>());
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(preferences);
    UploadStore store(dir.filePath(QStringLiteral("envios.json")));
    UploadQueue queue(&store);
    queue.setRetryDelays({ 0 });
    queue.setState(&state);
    UploadServer server;
    server.name = QStringLiteral("Prensa");
    server.proto = UploadProto::ftp;
    server.host = QStringLiteral("127.0.0.1");
    server.port = ftp->port();
    server.user = ftp->user();
    server.folder = QStringLiteral("p-") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    store.setServers({ server });
    UploadIndicator indicator(queue);
    std::optional<KeychainStatus> asked;
    QObject::connect(&queue, &UploadQueue::passwordNeeded, &indicator,
        [&](const QUuid &id, const QString &, KeychainStatus problem) {
            if (id == server.id)
                asked = problem;
        });

    ftp->takeCommands();
    const auto photo = photoFor(
        dir.copy(fixturePath(QStringLiteral("exiftool/Nikon.jpg")), QStringLiteral("a.jpg")));
    ASSERT_EQ(queue.enqueue({ photo }, server), 1);
    ASSERT_TRUE(pollUntilIdle(queue));
    const QString missing = QStringLiteral("no hay ninguna contraseña guardada para este servidor");
    EXPECT_EQ(queue.jobs().first().status, UploadJob::Status::failed);
    EXPECT_EQ(queue.jobs().first().error, missing);
    EXPECT_EQ(ftp->takeCommands().filter(QStringLiteral("USER")), QStringList());
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->message, QStringLiteral("No se pudo enviar a «Prensa»: ") + missing);
    EXPECT_EQ(asked, KeychainStatus::noService);

    // The prompt asks for it; given, the failed send goes again and arrives.
    UploadPasswordPrompt *prompt = indicator.passwordPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->titleLabel()->text(), QStringLiteral("Contraseña de «Prensa»"));
    EXPECT_EQ(prompt->noteLabel()->text(),
        QStringLiteral("No hay llavero del sistema: la contraseña se usará hasta que cierres "
                       "Kavlo. Las fotos que no se enviaron por falta de ella se envían al pulsar "
                       "«Enviar»."));
    EXPECT_FALSE(prompt->sendButton()->isEnabled());
    QTest::keyClicks(prompt->passwordField(), ftp->password());
    prompt->sendButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&indicator] { return indicator.passwordPrompt() == nullptr; }));
    ASSERT_TRUE(pollUntilIdle(queue));
    EXPECT_EQ(queue.jobs().first().status, UploadJob::Status::done)
        << queue.jobs().first().error.value_or(QString()).toStdString();
    EXPECT_EQ(fileBytes(ftp->root() + QLatin1Char('/') + server.folder + QStringLiteral("/a.jpg")),
        fileBytes(photo->url()));

    // What the window and the settings pane say of the password on this computer.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return UploadPasswords::shared().keeping() == UploadPasswords::Keeping::thisRun; }));
    QDialog dialog;
    {
        UploadStore empty(dir.filePath(QStringLiteral("vacio.json")));
        UploadSheet sheet(state, &dialog, empty, queue);
        EXPECT_TRUE(sheet.showsEmptyState());
        EXPECT_EQ(sheet.emptyNote()->text(),
            QStringLiteral("FTP, FTPS o SFTP. Sin llavero del sistema, la contraseña se pide una "
                           "vez en cada sesión."));
        sheet.addButton()->click();
        EXPECT_EQ(sheet.form()->passwordField()->placeholderText(),
            QStringLiteral("Se pide en cada sesión: no hay llavero del sistema"));
    }
    FTPSettings pane(state);
    EXPECT_TRUE(pane.explanationLabel()->text().endsWith(
        QStringLiteral("Este ordenador no tiene llavero del sistema: las contraseñas se piden "
                       "una vez en cada sesión.")))
        << pane.explanationLabel()->text().toStdString();
}

TEST(UploadPasswordsSecretService, WithoutASecretServiceTheTypedPasswordServesThisRun)
{
    if (!privateBusKeyring()) {
        runOnItsBus(SessionKeyring::none);
        return;
    }
    typedPasswordServesEveryReader(KeychainStatus::noService);
}

TEST(UploadPasswordsSecretService, WithGnomeKeyringThePasswordIsStoredAndReadThere)
{
    if (!privateBusKeyring()) {
        runOnItsBus(SessionKeyring::unlocked);
        return;
    }
    typedPasswordServesEveryReader(std::nullopt);
}

TEST(UploadPasswordsSecretService, WithTheKeyringLockedTheTypedPasswordServesThisRun)
{
    if (!privateBusKeyring()) {
        runOnItsBus(SessionKeyring::unlocked);
        return;
    }
    typedPasswordServesEveryReader(KeychainStatus::locked);
}
