#pragma once

#include "platform/keychain/Keychain.h"
#include "upload/UploadServer.h"
#include "upload/UploadStore.h"
#include "upload/UploadWork.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class Photo;

// The outcome of a connection test as the window shows it.
struct UploadTestResult
{
    bool ok = false;
    QString text;

    friend bool operator==(const UploadTestResult &, const UploadTestResult &) = default;
};

// The state and the actions of the upload window, without widgets: the server shown, its
// password as typed, the connection test, and the field bindings through which the form reads
// and writes the servers of the store. Every edit is stored and saved at once. The password is
// read and written through UploadPasswords, away from the main thread: it is held at once for
// sends and tests, and given to the keychain once typing pauses or the field is left. Main
// thread only.
class UploadSheetModel final : public QObject
{
    Q_OBJECT

public:
    // Runs one connection test; blocks, never on the main thread. Nothing on success, else the
    // failure text.
    using Tester = std::function<std::optional<QString>(const UploadWork &work)>;

    explicit UploadSheetModel(UploadStore &store, QObject *parent = nullptr);
    // Gives the keychain a password still waiting for more typing.
    ~UploadSheetModel() override;

    UploadStore &store() const { return m_store; }

    const std::optional<QUuid> &selected() const { return m_selected; }
    // A change loads the server's password and clears the test result.
    void setSelected(const std::optional<QUuid> &id);
    // The position of the selected server in the store; -1 when none is stored under its id.
    int selectedIndex() const;

    const QString &password() const { return m_password; }
    // Why the keychain could not give or keep the selected server's password; none when it
    // could, or before it has answered.
    const std::optional<KeychainStatus> &keychainProblem() const { return m_keychainProblem; }
    bool isTesting() const { return m_testing; }
    const std::optional<UploadTestResult> &testResult() const { return m_testResult; }

    // The last server photos were queued for when it is still stored, else the first one.
    void restoreSelection();
    // Empties the password, then fills it in when the background read answers.
    void loadPassword();
    // "Servidor N", N the count before it; appended, saved and selected.
    void addServer();
    // A copy of the selected server named "<name> (copia)" with its password, appended,
    // saved and selected. Nothing without a stored selection.
    void duplicateServer();
    // Removes the selected id from the store (password and ledger too) and selects the first
    // remaining server.
    void deleteServer();

    // The field of the server at `index`; that of a new record when the index is outside the
    // list.
    template<typename T> T fieldValue(int index, T UploadServer::*field) const
    {
        if (!isInRange(index))
            return UploadServer().*field;
        return m_store.servers().at(index).*field;
    }
    // Stores the field of the server at `index` and saves; nothing outside the list.
    template<typename T> void setFieldValue(int index, T UploadServer::*field, const T &value)
    {
        if (!isInRange(index))
            return;
        QList<UploadServer> servers = m_store.servers();
        servers[index].*field = value;
        m_store.setServers(servers);
    }

    // The protocol, and the new protocol's default port when the port held the old one's.
    void setProtocol(UploadProto proto, int index);
    // The password field's new text, for the server at `index`: held for sends and tests at
    // once, given to the keychain when typing pauses.
    void storePassword(const QString &text, int index);
    // The field was left: a password waiting for more typing goes to the keychain now.
    void commitPassword();

    // Off while a test runs or while the host, as typed, is empty.
    bool canTest(int index) const;
    // Tests the stored server at `index`, its folder filled in for `current` (the photo shown,
    // or none), on a copy of the work, off the main thread, with the password a send would use
    // (UploadPasswords), which holds what was typed.
    void startTest(int index, const std::shared_ptr<Photo> &current);
    // The work a test hands over, without its password: the host without its surrounding spaces
    // and tabs, the folder expanded for the photo's capture date and file ("/x" without a
    // photo), no IPTC values.
    static UploadWork testWork(const UploadServer &server, const std::shared_ptr<Photo> &current);
    // "Conexión correcta" for no message; else the message with a capital first letter, a
    // success only when it begins with "conecta bien".
    static UploadTestResult testResultFor(const std::optional<QString> &message);
    // The test run by startTest; the real one by default.
    void setTester(Tester tester) { m_tester = std::move(tester); }

Q_SIGNALS:
    void selectedChanged();
    void passwordChanged();
    void keychainProblemChanged();
    void testingChanged();
    void testResultChanged();

private:
    bool isInRange(int index) const;
    void setPassword(const QString &password);
    void setKeychainProblem(const std::optional<KeychainStatus> &problem);
    void setTesting(bool testing);
    void setTestResult(const std::optional<UploadTestResult> &result);

    UploadStore &m_store;
    std::optional<QUuid> m_selected;
    QString m_password;
    // Counts loads and edits of the password: a load that answers after a newer one, or after
    // typing, is dropped.
    quint64 m_passwordEdits = 0;
    std::optional<KeychainStatus> m_keychainProblem;
    bool m_testing = false;
    std::optional<UploadTestResult> m_testResult;
    Tester m_tester;
};
