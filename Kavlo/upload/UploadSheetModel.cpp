#include "upload/UploadSheetModel.h"

#include "marks/IPTCData.h"
#include "model/Photo.h"
#include "model/SearchWords.h"
#include "model/TemplateVariables.h"
#include "upload/UploadPasswords.h"
#include "upload/UploadTransfer.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrent>

UploadSheetModel::UploadSheetModel(UploadStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_tester(&UploadTransfer::testUploadServer)
{
    connect(&UploadPasswords::shared(), &UploadPasswords::written, this,
        [this](const QUuid &server, std::optional<KeychainStatus> problem) {
            if (server == m_selected)
                setKeychainProblem(problem);
        });
}

UploadSheetModel::~UploadSheetModel()
{
    commitPassword();
}

bool UploadSheetModel::isInRange(int index) const
{
    return index >= 0 && index < m_store.servers().size();
}

void UploadSheetModel::setSelected(const std::optional<QUuid> &id)
{
    if (id == m_selected)
        return;
    m_selected = id;
    loadPassword();
    setTestResult(std::nullopt);
    Q_EMIT selectedChanged();
}

int UploadSheetModel::selectedIndex() const
{
    if (!m_selected)
        return -1;
    const QList<UploadServer> &servers = m_store.servers();
    for (int index = 0; index < servers.size(); ++index) {
        if (servers.at(index).id == *m_selected)
            return index;
    }
    return -1;
}

void UploadSheetModel::restoreSelection()
{
    std::optional<QUuid> candidate;
    if (m_store.server(m_store.lastServer()))
        candidate = m_store.lastServer();
    else if (!m_store.servers().isEmpty())
        candidate = m_store.servers().first().id;
    setSelected(candidate);
    loadPassword();
}

void UploadSheetModel::loadPassword()
{
    const quint64 load = ++m_passwordEdits;
    // Until the answer, the field shows nothing rather than another server's password.
    setPassword(QString());
    setKeychainProblem(std::nullopt);
    const std::optional<UploadServer> server = m_store.server(m_selected);
    if (!server)
        return;
    UploadPasswords::shared().readLater(
        server->id, this, [this, load](const UploadPasswords::Read &read) {
            if (load != m_passwordEdits)
                return;
            setPassword(read.password.value_or(QString()));
            setKeychainProblem(read.problem);
        });
}

void UploadSheetModel::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    Q_EMIT passwordChanged();
}

void UploadSheetModel::setKeychainProblem(const std::optional<KeychainStatus> &problem)
{
    if (problem == m_keychainProblem)
        return;
    m_keychainProblem = problem;
    Q_EMIT keychainProblemChanged();
}

void UploadSheetModel::addServer()
{
    UploadServer server;
    server.name = QStringLiteral("Servidor ") + QString::number(m_store.servers().size() + 1);
    QList<UploadServer> servers = m_store.servers();
    servers.append(server);
    m_store.setServers(servers);
    setSelected(server.id);
}

void UploadSheetModel::duplicateServer()
{
    const std::optional<UploadServer> original = m_store.server(m_selected);
    if (!original)
        return;
    UploadServer copy = *original;
    copy.id = QUuid::createUuid();
    copy.name += QStringLiteral(" (copia)");
    QList<UploadServer> servers = m_store.servers();
    servers.append(copy);
    m_store.setServers(servers);
    // Queued before the copy's password is loaded, which therefore finds it.
    UploadPasswords::shared().copy(original->id, copy.id);
    setSelected(copy.id);
}

void UploadSheetModel::deleteServer()
{
    if (!m_selected)
        return;
    m_store.removeServer(*m_selected);
    const QList<UploadServer> &servers = m_store.servers();
    setSelected(servers.isEmpty() ? std::nullopt : std::optional<QUuid>(servers.first().id));
}

void UploadSheetModel::setProtocol(UploadProto proto, int index)
{
    if (!isInRange(index))
        return;
    const UploadServer &old = m_store.servers().at(index);
    const qint64 oldPort = old.port;
    const qint64 oldDefault = UploadProtos::defaultPort(old.proto);
    setFieldValue(index, &UploadServer::proto, proto);
    if (oldPort == oldDefault)
        setFieldValue(index, &UploadServer::port, UploadProtos::defaultPort(proto));
}

void UploadSheetModel::storePassword(const QString &text, int index)
{
    setPassword(text);
    if (!isInRange(index))
        return;
    ++m_passwordEdits;
    UploadPasswords::shared().store(
        text, m_store.servers().at(index).id, UploadPasswords::typingDelay);
}

void UploadSheetModel::commitPassword()
{
    UploadPasswords::shared().writeWaiting();
}

bool UploadSheetModel::canTest(int index) const
{
    return !m_testing && !fieldValue(index, &UploadServer::host).isEmpty();
}

UploadWork UploadSheetModel::testWork(
    const UploadServer &server, const std::shared_ptr<Photo> &current)
{
    const QString remoteDir
        = expandTemplateVariables(server.folder, current ? current->meta() : std::nullopt,
            current ? current->url() : QStringLiteral("/x"), IPTCData(), TemplateUse::fileName);
    UploadWork work = UploadWork::from(server, QString(), remoteDir);
    work.host = trimmedOfSpacesAndTabs(server.host);
    return work;
}

UploadTestResult UploadSheetModel::testResultFor(const std::optional<QString> &message)
{
    if (!message)
        return { true, QStringLiteral("Conexión correcta") };
    QString text = *message;
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return { message->startsWith(QStringLiteral("conecta bien")), text };
}

void UploadSheetModel::startTest(int index, const std::shared_ptr<Photo> &current)
{
    if (!isInRange(index) || !canTest(index))
        return;
    const UploadServer server = m_store.servers().at(index);
    UploadWork work = testWork(server, current);
    setTesting(true);
    setTestResult(std::nullopt);
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        setTesting(false);
        setTestResult(testResultFor(watcher->result()));
    });
    watcher->setFuture(QtConcurrent::run([tester = m_tester, work, id = server.id]() mutable {
        // The source a send reads, which holds what was typed even when the keychain did not
        // take it.
        work.password = UploadPasswords::shared().password(id);
        return tester(work);
    }));
}

void UploadSheetModel::setTesting(bool testing)
{
    if (testing == m_testing)
        return;
    m_testing = testing;
    Q_EMIT testingChanged();
}

void UploadSheetModel::setTestResult(const std::optional<UploadTestResult> &result)
{
    if (result == m_testResult)
        return;
    m_testResult = result;
    Q_EMIT testResultChanged();
}
