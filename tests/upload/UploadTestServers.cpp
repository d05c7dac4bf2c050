#include "UploadTestServers.h"

#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTcpServer>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Reads the process's output until a line starting with `prefix` arrives; that line, or an
// empty text when the process ends or says nothing for a minute.
QString waitForLine(QProcess &process, QProcess::ProcessChannel channel, const QString &prefix)
{
    process.setReadChannel(channel);
    if (!process.waitForStarted(60000))
        return {};
    while (true) {
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line.startsWith(prefix))
                return line;
        }
        if (process.state() != QProcess::Running || !process.waitForReadyRead(60000))
            return {};
    }
}

// A server ends with the test process that started it, even when that process crashes.
void endWithParent(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

int freePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// Makes the SFTP test user when it is missing and gives it a random password, once per machine,
// kept in a file that only root reads; returns that password (empty, with the reason, on failure).
// Test processes running at once share one password: the lock keeps a second from setting another
// while the first logs in.
QString ensureSftpUser(const QString &user, QString *why)
{
    const QString folder = QStringLiteral("/var/lib/kavlo-tests");
    const QString passwordFile = folder + QStringLiteral("/sftp-password");
    QDir().mkpath(folder);
    const int lock = ::open(QFile::encodeName(folder + QStringLiteral("/lock")).constData(),
        O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        *why = QStringLiteral("cannot lock %1").arg(folder);
        if (lock >= 0)
            ::close(lock);
        return {};
    }
    QString password;
    QFile stored(passwordFile);
    if (stored.open(QIODevice::ReadOnly))
        password = QString::fromUtf8(stored.readAll()).trimmed();
    const bool known
        = runTool(QStringLiteral("getent"), { QStringLiteral("passwd"), user }).exitCode == 0;
    if (password.isEmpty() || !known) {
        if (!known
            && runTool(QStringLiteral("useradd"),
                   { QStringLiteral("--create-home"), QStringLiteral("--shell"),
                       QStringLiteral("/bin/sh"), user })
                    .exitCode
                != 0) {
            *why = QStringLiteral("useradd %1 failed").arg(user);
            ::close(lock);
            return {};
        }
        password = QString::number(QRandomGenerator::system()->generate64(), 36)
            + QString::number(QRandomGenerator::system()->generate64(), 36);
        QSaveFile file(passwordFile);
        const bool saved = file.open(QIODevice::WriteOnly)
            && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            && file.write(password.toUtf8()) == password.size() && file.commit();
        if (!saved
            || runTool(QStringLiteral("chpasswd"), {},
                   (user + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8())
                    .exitCode
                != 0) {
            *why = QStringLiteral("cannot set the password of %1").arg(user);
            ::close(lock);
            return {};
        }
    }
    ::close(lock);
    return password;
}

} // namespace

FtpTestServer *FtpTestServer::shared(Kind kind, QString *why)
{
    static std::unique_ptr<FtpTestServer> servers[3];
    static QString reasons[3];
    static bool tried[3] = { false, false, false };
    const int index = int(kind);
    if (!tried[index]) {
        tried[index] = true;
        std::unique_ptr<FtpTestServer> server(new FtpTestServer);
        if (server->start(kind, &reasons[index]))
            servers[index] = std::move(server);
    }
    if (why)
        *why = reasons[index];
    return servers[index].get();
}

bool FtpTestServer::start(Kind kind, QString *why)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3"))) {
        *why = QStringLiteral("no /usr/bin/python3");
        return false;
    }
    QDir().mkpath(root());
    QStringList arguments { QStringLiteral(KAVLO_TESTS_DIR "/upload/ftp_server.py"),
        QStringLiteral("--root"), root(), QStringLiteral("--user"), user(),
        QStringLiteral("--password"), password(), QStringLiteral("--log"),
        m_dir.filePath(QStringLiteral("commands.log")) };
    if (kind != Kind::ftp) {
        const QString key = m_dir.filePath(QStringLiteral("server.pem"));
        const ToolResult made = runTool(QStringLiteral("openssl"),
            { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-nodes"),
                QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                QStringLiteral("-keyout"), key, QStringLiteral("-out"), key });
        if (made.exitCode != 0) {
            *why = QStringLiteral("openssl could not make a certificate");
            return false;
        }
        arguments << QStringLiteral("--cert") << key;
    }
    if (kind == Kind::ftpsBadPassive)
        arguments << QStringLiteral("--bad-passive");
    endWithParent(m_process);
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    const QString ready
        = waitForLine(m_process, QProcess::StandardOutput, QStringLiteral("ready "));
    m_port = ready.mid(6).toInt();
    if (m_port <= 0) {
        *why = QStringLiteral("pyftpdlib did not start: ")
            + QString::fromUtf8(m_process.readAllStandardError());
        return false;
    }
    return true;
}

QStringList FtpTestServer::takeCommands()
{
    QFile log(m_dir.filePath(QStringLiteral("commands.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    log.seek(m_logRead);
    const QByteArray text = log.readAll();
    m_logRead += text.size();
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

FtpTestServer::~FtpTestServer()
{
    stop(m_process);
}

SshTestServer *SshTestServer::shared(QString *why)
{
    static std::unique_ptr<SshTestServer> server;
    static QString reason;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::unique_ptr<SshTestServer> made(new SshTestServer);
        if (made->start(&reason))
            server = std::move(made);
    }
    if (why)
        *why = reason;
    return server.get();
}

bool SshTestServer::start(QString *why)
{
    if (::geteuid() != 0) {
        *why = QStringLiteral("sshd needs root");
        return false;
    }
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd"))) {
        *why = QStringLiteral("no /usr/sbin/sshd (openssh-server)");
        return false;
    }
    m_password = ensureSftpUser(user(), why);
    if (m_password.isEmpty())
        return false;
    const ToolResult home = runTool(QStringLiteral("getent"), { QStringLiteral("passwd"), user() });
    m_home = QString::fromUtf8(home.out).trimmed().section(QLatin1Char(':'), 5, 5);
    QDir().mkpath(QStringLiteral("/run/sshd"));
    const QString hostKey = m_dir.filePath(QStringLiteral("host_ed25519"));
    const QString otherKey = m_dir.filePath(QStringLiteral("other_ed25519"));
    for (const QString &key : { hostKey, otherKey }) {
        const ToolResult made = runTool(QStringLiteral("ssh-keygen"),
            { QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                QStringLiteral("-N"), QString(), QStringLiteral("-f"), key });
        if (made.exitCode != 0) {
            *why = QStringLiteral("ssh-keygen failed");
            return false;
        }
    }
    QFile other(otherKey + QStringLiteral(".pub"));
    if (other.open(QIODevice::ReadOnly))
        m_otherKey = QString::fromUtf8(other.readAll()).section(QLatin1Char(' '), 0, 1);
    m_port = freePort();
    const QString config = m_dir.write(QStringLiteral("sshd_config"),
        QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nPidFile %3\n"
                       "PasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                       "PubkeyAuthentication no\nUsePAM no\nStrictModes no\n"
                       "AllowUsers %4\nSubsystem sftp internal-sftp\n")
            .arg(QString::number(m_port), hostKey, m_dir.filePath(QStringLiteral("sshd.pid")),
                user())
            .toUtf8());
    endWithParent(m_process);
    m_process.start(QStringLiteral("/usr/sbin/sshd"),
        { QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config });
    const QString ready
        = waitForLine(m_process, QProcess::StandardError, QStringLiteral("Server listening"));
    if (ready.isEmpty()) {
        *why = QStringLiteral("sshd did not start: ")
            + QString::fromUtf8(m_process.readAllStandardError());
        return false;
    }
    return true;
}

SshTestServer::~SshTestServer()
{
    stop(m_process);
}
