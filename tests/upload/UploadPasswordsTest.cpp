// Where the upload passwords come from: a password the keychain could not keep is held for this
// run, says why and serves every reader; typing reaches the keychain once it pauses; a copied
// or removed password follows; and no keychain call is made on the main thread, not even when
// the keychain keeps the upload window waiting.

#include "ScriptedKeychainStore.h"
#include "UploadTestSupport.h"

#include "support/TempDir.h"

#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "settings/BackupCenter.h"
#include "settings/BackupRestore.h"
#include "upload/UploadPasswords.h"
#include "upload/UploadQueue.h"
#include "upload/UploadSheetModel.h"
#include "upload/UploadStore.h"
#include "upload/ui/UploadSheet.h"
#include "upload/ui/UploadSheetForm.h"

#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

#include <mutex>

using UploadTest::settle;

namespace {

using Kind = ScriptedKeychainStore::Call::Kind;

// The answers of UploadPasswords::written for one server, in order.
class WrittenAnswers
{
public:
    explicit WrittenAnswers(const QUuid &server)
    {
        QObject::connect(&UploadPasswords::shared(), &UploadPasswords::written, &m_context,
            [this, server](const QUuid &written, std::optional<KeychainStatus> problem) {
                if (written == server)
                    m_answers.append(problem);
            });
    }

    // Waits for the next answer: false when none comes.
    bool next(std::optional<KeychainStatus> *problem)
    {
        if (!QTest::qWaitFor([this] { return m_taken < m_answers.size(); }, 30000))
            return false;
        *problem = m_answers.at(m_taken++);
        return true;
    }

private:
    QObject m_context;
    QList<std::optional<KeychainStatus>> m_answers;
    qsizetype m_taken = 0;
};

// A read as a transfer makes it: on a thread of its own.
UploadPasswords::Read readAway(const QUuid &server)
{
    return QtConcurrent::run([server] { return UploadPasswords::shared().read(server); }).result();
}

QList<ScriptedKeychainStore::Call> writesOf(const ScriptedKeychainStore &keychain)
{
    QList<ScriptedKeychainStore::Call> writes;
    for (const ScriptedKeychainStore::Call &call : keychain.calls()) {
        if (call.kind != Kind::read)
            writes.append(call);
    }
    return writes;
}

class UploadPasswordsTest : public ::testing::Test
{
protected:
    void SetUp() override { Keychain::setStore(m_keychain); }
    void TearDown() override
    {
        m_keychain->open();
        UploadPasswords::shared().finishWrites();
        Keychain::setStore(std::make_shared<MemoryKeychainStore>());
        for (const ScriptedKeychainStore::Call &call : m_keychain->calls())
            EXPECT_FALSE(call.onMainThread) << call.account.toStdString();
    }

    std::shared_ptr<ScriptedKeychainStore> m_keychain = std::make_shared<ScriptedKeychainStore>();
};

} // namespace

TEST_F(UploadPasswordsTest, APasswordTheKeychainCannotKeepIsHeldAndSaysWhy)
{
    for (const KeychainStatus status :
        { KeychainStatus::noService, KeychainStatus::locked, KeychainStatus::refused }) {
        SCOPED_TRACE(int(status));
        const QUuid server = QUuid::createUuid();
        const QString account = UploadIds::text(server);
        WrittenAnswers answers(server);
        m_keychain->setAnswer(status);
        UploadPasswords::shared().store(QStringLiteral("clave ñ"), server);
        std::optional<KeychainStatus> problem;
        ASSERT_TRUE(answers.next(&problem));
        EXPECT_EQ(problem, status);
        EXPECT_EQ(m_keychain->kept(account), std::nullopt);
        EXPECT_EQ(readAway(server), (UploadPasswords::Read { QStringLiteral("clave ñ"), status }));

        // Once the keychain works again the next password goes there and is no longer held:
        // what the keychain holds is read from then on.
        m_keychain->setAnswer(KeychainStatus::ok);
        UploadPasswords::shared().store(QStringLiteral("nueva"), server);
        ASSERT_TRUE(answers.next(&problem));
        EXPECT_EQ(problem, std::nullopt);
        EXPECT_EQ(m_keychain->kept(account), QStringLiteral("nueva"));
        m_keychain->keep(account, QStringLiteral("cambiada fuera"));
        EXPECT_EQ(readAway(server), (UploadPasswords::Read { QStringLiteral("cambiada fuera") }));
    }
}

TEST_F(UploadPasswordsTest, AReadTheKeychainRefusesSaysWhy)
{
    const QUuid server = QUuid::createUuid();
    m_keychain->keep(UploadIds::text(server), QStringLiteral("guardada"));
    EXPECT_EQ(readAway(server), (UploadPasswords::Read { QStringLiteral("guardada") }));
    m_keychain->setAnswer(KeychainStatus::locked);
    EXPECT_EQ(readAway(server), (UploadPasswords::Read { std::nullopt, KeychainStatus::locked }));
    EXPECT_EQ(UploadPasswords::shared().password(server), QString());
}

TEST_F(UploadPasswordsTest, TypingReachesTheKeychainOnceItPauses)
{
    const QUuid server = QUuid::createUuid();
    WrittenAnswers answers(server);
    for (const QString &typed : { QStringLiteral("c"), QStringLiteral("cl"), QStringLiteral("cla"),
             QStringLiteral("clave") })
        UploadPasswords::shared().store(typed, server, std::chrono::minutes(10));
    // Every reader has the last text at once, without asking the keychain.
    EXPECT_EQ(readAway(server), (UploadPasswords::Read { QStringLiteral("clave") }));
    EXPECT_TRUE(m_keychain->calls().isEmpty());
    UploadPasswords::shared().writeWaiting();
    std::optional<KeychainStatus> problem = KeychainStatus::refused;
    ASSERT_TRUE(answers.next(&problem));
    EXPECT_EQ(problem, std::nullopt);
    const QList<ScriptedKeychainStore::Call> writes = writesOf(*m_keychain);
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes.first().kind, Kind::write);
    EXPECT_EQ(writes.first().password, QStringLiteral("clave"));
    EXPECT_EQ(m_keychain->kept(UploadIds::text(server)), QStringLiteral("clave"));
}

TEST_F(UploadPasswordsTest, CopiesAndRemovalsFollowTheHeldPassword)
{
    const QUuid original = QUuid::createUuid();
    const QUuid copy = QUuid::createUuid();
    m_keychain->setAnswer(KeychainStatus::noService);
    UploadPasswords::shared().store(QStringLiteral("solo aquí"), original);
    UploadPasswords::shared().copy(original, copy);
    EXPECT_EQ(readAway(copy),
        (UploadPasswords::Read { QStringLiteral("solo aquí"), KeychainStatus::noService }));

    // With the keychain back, a copy lands there; an empty password removes the item.
    m_keychain->setAnswer(KeychainStatus::ok);
    const QUuid kept = QUuid::createUuid();
    UploadPasswords::shared().copy(original, kept);
    UploadPasswords::shared().finishWrites();
    EXPECT_EQ(m_keychain->kept(UploadIds::text(kept)), QStringLiteral("solo aquí"));
    UploadPasswords::shared().store(QString(), kept);
    EXPECT_EQ(readAway(kept), UploadPasswords::Read {});
    UploadPasswords::shared().finishWrites();
    EXPECT_EQ(m_keychain->kept(UploadIds::text(kept)), std::nullopt);

    // A removal the keychain refuses still leaves no password to read.
    m_keychain->keep(UploadIds::text(copy), QStringLiteral("vieja"));
    m_keychain->setAnswer(KeychainStatus::locked);
    UploadPasswords::shared().store(QString(), copy);
    EXPECT_EQ(readAway(copy), (UploadPasswords::Read { std::nullopt, KeychainStatus::locked }));
}

// The upload window over a keychain that keeps every call waiting: the window comes up, its
// event loop turns, rows can be chosen and a password typed; the field fills in once the
// keychain answers, and a connection test started meanwhile waits off the main thread.
TEST_F(UploadPasswordsTest, AKeychainThatWaitsLeavesTheWindowResponsive)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(preferences);
    UploadStore store(dir.filePath(QStringLiteral("envios.json")));
    UploadQueue queue(&store);
    QDialog dialog;
    UploadServer first;
    first.name = QStringLiteral("Uno");
    first.host = QStringLiteral("127.0.0.1");
    UploadServer second = first;
    second.id = QUuid::createUuid();
    second.name = QStringLiteral("Dos");
    store.setServers({ first, second });
    m_keychain->keep(first.idText(), QStringLiteral("de uno"));
    m_keychain->keep(second.idText(), QStringLiteral("de dos"));
    m_keychain->close();

    UploadSheet sheet(state, &dialog, store, queue);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_keychain->waiting() == 1; }, 30000));
    bool turned = false;
    QTimer::singleShot(0, &sheet, [&turned] { turned = true; });
    EXPECT_TRUE(QTest::qWaitFor([&turned] { return turned; }, 10000));
    EXPECT_EQ(sheet.form()->passwordField()->text(), QString());

    sheet.serverList()->setCurrentRow(1);
    ASSERT_EQ(sheet.model().selected(), second.id);
    QTest::keyClicks(sheet.form()->passwordField(), QStringLiteral("tecleada"));
    EXPECT_EQ(sheet.model().password(), QStringLiteral("tecleada"));
    UploadWork seen;
    sheet.model().setTester([&seen](const UploadWork &work) {
        seen = work;
        return std::optional<QString>();
    });
    sheet.form()->testButton()->click();
    EXPECT_TRUE(sheet.model().isTesting());
    EXPECT_EQ(m_keychain->waiting(), 1);
    EXPECT_FALSE(m_keychain->timedOut());

    m_keychain->open();
    ASSERT_TRUE(QTest::qWaitFor([&sheet] { return !sheet.model().isTesting(); }, 30000));
    EXPECT_EQ(seen.password, QStringLiteral("tecleada"));
    // The answer for the second server came after the typing and did not undo it.
    settle();
    EXPECT_EQ(sheet.form()->passwordField()->text(), QStringLiteral("tecleada"));
    EXPECT_EQ(m_keychain->kept(second.idText()), QStringLiteral("tecleada"));
    EXPECT_FALSE(m_keychain->timedOut());

    // Back on the first server, its stored password shows once read.
    sheet.serverList()->setCurrentRow(0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&sheet] { return sheet.form()->passwordField()->text() == QStringLiteral("de uno"); },
        30000));
}

// The note beside the password says why the keychain could not keep it, stays for a server
// whose password is held, and goes once the keychain keeps one.
TEST_F(UploadPasswordsTest, TheWindowSaysWhenTheKeychainCannotKeepThePassword)
{
    const struct
    {
        KeychainStatus status;
        QString note;
    } cases[] = {
        { KeychainStatus::noService,
            QStringLiteral("No hay llavero del sistema: la contraseña se guarda solo hasta que "
                           "cierres Kavlo.") },
        { KeychainStatus::locked,
            QStringLiteral("El llavero del sistema está bloqueado: la contraseña se guarda solo "
                           "hasta que cierres Kavlo.") },
        { KeychainStatus::refused,
            QStringLiteral("El llavero del sistema ha dado un error: la contraseña se guarda solo "
                           "hasta que cierres Kavlo.") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.note.toStdString());
        EXPECT_EQ(UploadSheetForm::keychainNoteText(c.status), c.note);
        TempDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
        AppState state(preferences);
        UploadStore store(dir.filePath(QStringLiteral("envios.json")));
        UploadQueue queue(&store);
        QDialog dialog;
        UploadServer held;
        held.name = QStringLiteral("Retenida");
        held.host = QStringLiteral("127.0.0.1");
        UploadServer other = held;
        other.id = QUuid::createUuid();
        other.name = QStringLiteral("Otra");
        store.setServers({ held, other });
        m_keychain->setAnswer(KeychainStatus::ok);
        auto sheet = std::make_unique<UploadSheet>(state, &dialog, store, queue);
        UploadSheetForm *form = sheet->form();
        settle();
        EXPECT_TRUE(form->keychainNote()->isHidden());

        m_keychain->setAnswer(c.status);
        QTest::keyClicks(form->passwordField(), QStringLiteral("secreta"));
        Q_EMIT form->passwordField()->editingFinished();
        ASSERT_TRUE(QTest::qWaitFor([form] { return !form->keychainNote()->isHidden(); }, 30000));
        EXPECT_EQ(form->keychainNoteLabel()->text(), c.note);
        EXPECT_EQ(sheet->model().keychainProblem(), c.status);

        // The connection test uses the held password, as a send does.
        UploadWork seen;
        sheet->model().setTester([&seen](const UploadWork &work) {
            seen = work;
            return std::optional<QString>();
        });
        form->testButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&sheet] { return !sheet->model().isTesting(); }, 30000));
        EXPECT_EQ(seen.password, QStringLiteral("secreta"));

        // Another server whose password reads fine shows none; the held one shows it again.
        m_keychain->setAnswer(KeychainStatus::ok);
        sheet->serverList()->setCurrentRow(1);
        settle();
        EXPECT_TRUE(sheet->form()->keychainNote()->isHidden());
        sheet.reset();
        sheet = std::make_unique<UploadSheet>(state, &dialog, store, queue);
        form = sheet->form();
        ASSERT_TRUE(QTest::qWaitFor(
            [form] { return form->passwordField()->text() == QStringLiteral("secreta"); }, 30000));
        EXPECT_FALSE(form->keychainNote()->isHidden());
        EXPECT_EQ(form->keychainNoteLabel()->text(), c.note);

        // Kept by the keychain at last, the note goes.
        QTest::keyClicks(form->passwordField(), QStringLiteral("!"));
        Q_EMIT form->passwordField()->editingFinished();
        ASSERT_TRUE(QTest::qWaitFor([form] { return form->keychainNote()->isHidden(); }, 30000));
        UploadPasswords::shared().finishWrites();
        EXPECT_EQ(m_keychain->kept(held.idText()), QStringLiteral("secreta!"));
    }
}

TEST_F(UploadPasswordsTest, CopiesAndRestoresOfTheSettingsUseTheSamePasswords)
{
    // The keychain cannot keep passwords: a copy of the settings still takes the one held for
    // this run, as a send would use it.
    m_keychain->setAnswer(KeychainStatus::noService);
    const QUuid held = QUuid::createUuid();
    const QUuid none = QUuid::createUuid();
    UploadPasswords::shared().store(QStringLiteral("solo en memoria"), held);
    settle();
    const QMap<QString, QString> table = QtConcurrent::run([held, none] {
        return BackupCenter::serverPasswords({ held, none });
    }).result();
    EXPECT_EQ(table,
        (QMap<QString, QString> { { held.toString(QUuid::WithoutBraces).toUpper(),
            QStringLiteral("solo en memoria") } }));

    // A restored password serves the sends of this run even when the keychain refuses it, and
    // reaches the keychain when it can keep it.
    const QUuid restored = QUuid::createUuid();
    const QString account = restored.toString(QUuid::WithoutBraces).toUpper();
    const int stored = QtConcurrent::run([account] {
        return BackupRestore::restorePasswords(
            QJsonObject { { account, QStringLiteral("recuperada") } });
    }).result();
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(readAway(restored).password, QStringLiteral("recuperada"));
    EXPECT_EQ(m_keychain->kept(account), std::nullopt);

    m_keychain->setAnswer(KeychainStatus::ok);
    QtConcurrent::run([account] {
        BackupRestore::restorePasswords(QJsonObject { { account, QStringLiteral("otra") } });
    }).waitForFinished();
    EXPECT_EQ(m_keychain->kept(account), QStringLiteral("otra"));
    EXPECT_EQ(readAway(restored).password, QStringLiteral("otra"));
}

TEST_F(UploadPasswordsTest, TheBoundedFinishGivesUpOnAKeychainThatWaits)
{
    // A password typed just before the quit: the keychain is asked for it at once, and a keychain
    // that waits for the user holds the quit no longer than the bound.
    const QUuid server = QUuid::createUuid();
    const QString account = server.toString(QUuid::WithoutBraces).toUpper();
    m_keychain->close();
    UploadPasswords::shared().store(QStringLiteral("tecleada"), server, std::chrono::minutes(10));
    EXPECT_FALSE(UploadPasswords::shared().finishWrites(std::chrono::milliseconds(200)));
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_keychain->waiting() == 1; }, 30000));

    m_keychain->open();
    EXPECT_TRUE(UploadPasswords::shared().finishWrites(std::chrono::seconds(60)));
    EXPECT_EQ(m_keychain->kept(account), QStringLiteral("tecleada"));
}
