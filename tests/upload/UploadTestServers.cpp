/*
 * Runs real FTP, FTPS and SFTP servers as child processes on the local machine, so that upload
 * tests talk to true protocol peers. Each start checks that its program exists, prepares what the
 * server needs (account, folder, certificate or settings), launches it and waits for a sign that
 * it is ready; a failure leaves a reason in words for the caller. The Python FTP server and sshd
 * are started once per test process and shared, while a vsftpd or a slow link belongs to the
 * object that made it. FolderServer sits on top and turns a protocol and a folder into ready
 * connection data.
 */
#include "UploadTestServers.h"

#include "support/Tools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSslSocket>
#include <QTcpServer>

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the process's output until a line starting with `prefix` arrives; that line, or an
// empty text when the process ends or says nothing for a minute.
QString waitForLine(QProcess &process, QProcess::ProcessChannel channel, const QString &prefix)
{
    // canReadLine() and readLine() look at the current read channel only, so it is chosen before
    // anything is read.
    process.setReadChannel(channel);
    if (!process.waitForStarted(60000))
        return {};
    // Whole lines already received are used up before waiting again, so the last words of a
    // process that has just ended are still looked at. The minute starts anew with each piece of
    // output; it does not limit the total wait.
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
    // Must be called before start(): the modifier runs in the child between fork and exec, and the
    // setting survives the exec. Linux ties it to the thread that started the child, so that
    // thread has to live as long as the server.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// Asks politely first and forces the end after ten seconds. A process that never started counts as
// not running, so destructors can call this after a failed start.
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

// Port 0 lets the system choose. The listener closes on return, so the number is free at that
// moment but not reserved; 0 means that none was found.
int freePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// Makes a test user (the SFTP one, the FTP one) when it is missing and gives it a random password,
// once per machine, kept in a file named `passwordName` that only root reads; returns that
// password (empty, with the reason, on failure). Test processes running at once share one
// password: the lock keeps a second from setting another while the first logs in.
QString ensureTestUser(const QString &user, const QString &passwordName, QString *why)
{
    // A fixed place, not a test's temporary folder, because the password has to outlast this
    // process and be found by the next.
    const QString folder = QStringLiteral("/var/lib/kavlo-tests");
    const QString passwordFile = folder + QLatin1Char('/') + passwordName;
    QDir().mkpath(folder);
    // O_CLOEXEC keeps the tools run below from inheriting the descriptor: an inherited copy would
    // hold the lock after it is closed here. From here on, each way out must close it.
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
    // The stored password is reused only when the account exists too. With the file but no
    // account, the user is made and gets a new password; with the account but no file, only the
    // password is set again.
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
        // Two 64-bit numbers in base 36 give at most 26 digits and lower-case letters, so no colon
        // or line end can break the line that chpasswd reads.
        password = QString::number(QRandomGenerator::system()->generate64(), 36)
            + QString::number(QRandomGenerator::system()->generate64(), 36);
        QSaveFile file(passwordFile);
        // The permissions are narrowed before the password is written, and commit() puts the
        // finished file in place in one step. Comparing bytes with characters works because the
        // password is plain ASCII.
        const bool saved = file.open(QIODevice::WriteOnly)
            && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            && file.write(password.toUtf8()) == password.size() && file.commit();
        // If saving failed, chpasswd is not run: the account would otherwise have a password that
        // no later process could read.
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

// Lets every user pass through the temporary folders above `folder` (the tests' own folders are
// for root alone), so that a server running as its own user reaches it. Folders outside the
// temporary folder are left as they are.
bool letThrough(const QString &folder)
{
    // The final slash ends the walk at the temporary folder itself and leaves out neighbours whose
    // names merely begin alike: with /tmp, neither /tmp nor /tmpdata matches.
    const QString temporary = QDir::tempPath() + QLatin1Char('/');
    // Begins at the parent. For /tmp/a/b/c it changes /tmp/a/b and /tmp/a, then stops at /tmp; the
    // folder itself is the business of giveFolderTo().
    for (QString path = QFileInfo(folder).absolutePath(); path.startsWith(temporary);
         path = QFileInfo(path).absolutePath()) {
        // The word `struct` is needed because the function stat() hides the type of the same name;
        // the empty braces set the fields to zero.
        struct stat status
        {
        };
        const QByteArray name = QFile::encodeName(path);
        // The mask drops the file type and keeps the permission bits. Only the right to pass is
        // added, not to list: 0700 becomes 0701.
        if (::stat(name.constData(), &status) != 0
            || ::chmod(name.constData(), (status.st_mode & 07777) | S_IXOTH) != 0)
            return false;
    }
    return true;
}

} // namespace

// One server for each kind, started on first request. A failed start is remembered as well: later
// calls get null and the same reason at once instead of waiting again.
FtpTestServer *FtpTestServer::shared(Kind kind, QString *why)
{
    // The kind's number is the index, so the values of Kind must stay within 0 to 2; a new kind
    // needs larger arrays.
    static std::unique_ptr<FtpTestServer> servers[3];
    static QString reasons[3];
    static bool tried[3] = { false, false, false };
    const int index = int(kind);
    if (!tried[index]) {
        tried[index] = true;
        std::unique_ptr<FtpTestServer> server(new FtpTestServer);
        // A server that fails to start is not stored: it is destroyed at the end of this block,
        // which also stops a process left half started.
        if (server->start(kind, &reasons[index]))
            servers[index] = std::move(server);
    }
    if (why)
        *why = reasons[index];
    return servers[index].get();
}

// No port is passed to the script: it reports its own in the "ready" line, so no other process can
// take the number between choosing and listening.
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
        // The private key and the certificate go to the same file, which is why one --cert
        // argument is enough. -nodes leaves the key without a passphrase, so nothing stops to ask
        // for one.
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
    // Skips the six characters of "ready ": "ready 40123" gives 40123. The empty text of a failed
    // wait gives 0, which the next test treats as a failure.
    m_port = ready.mid(6).toInt();
    if (m_port <= 0) {
        *why = QStringLiteral("pyftpdlib did not start: ")
            + QString::fromUtf8(m_process.readAllStandardError());
        return false;
    }
    return true;
}

// Gives the commands logged since the last call. m_logRead counts bytes, not characters: after 120
// bytes were taken, the next call starts at byte 120. Without a log yet the list is empty and the
// position stays.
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

// A constructor cannot return a failure, so port 0 marks it and the reason stays in m_error.
// restart() refuses to act on port 0.
VsftpdTestServer::VsftpdTestServer(Kind kind, const QString &root, const Options &options)
    : m_root(root)
{
    if (!start(kind, options))
        m_port = 0;
}

// Uses kill() rather than stop(), because sessions are separate processes and must end along with
// the listener.
VsftpdTestServer::~VsftpdTestServer()
{
    kill();
}

bool VsftpdTestServer::start(Kind kind, const Options &options)
{
    if (::geteuid() != 0) {
        m_error = QStringLiteral("vsftpd needs root");
        return false;
    }
    if (!QFile::exists(QStringLiteral("/usr/sbin/vsftpd"))) {
        m_error = QStringLiteral("no /usr/sbin/vsftpd (vsftpd)");
        return false;
    }
    m_password = ensureTestUser(user(), QStringLiteral("ftp-password"), &m_error);
    if (m_password.isEmpty())
        return false;
    // Sessions work as the test user, so that user must own the root folder and be able to pass
    // through the folders above it.
    if (!giveFolderTo(m_root, user())) {
        m_error = QStringLiteral("cannot give %1 to %2").arg(m_root, user());
        return false;
    }
    // Where vsftpd shuts its unprivileged helper in: empty, owned by root.
    const QString empty = m_dir.mkdir(QStringLiteral("empty"));
    // The port is missing here because launch() adds it, which lets one set of settings serve
    // several tries. background=NO keeps the server as the direct child that QProcess watches, and
    // log_ftp_protocol=YES writes the replies that takeReplies() looks for.
    m_settings = QStringLiteral(
        "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nbackground=NO\n"
        "anonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\nlocal_umask=022\n"
        "local_root=%1\npam_service_name=vsftpd\nsecure_chroot_dir=%2\nseccomp_sandbox=NO\n"
        "pasv_enable=YES\npasv_address=127.0.0.1\nconnect_from_port_20=NO\n"
        "xferlog_enable=YES\nvsftpd_log_file=%3\nlog_ftp_protocol=YES\nsyslog_enable=NO\n")
                     .arg(m_root, empty, m_dir.filePath(QStringLiteral("vsftpd.log")));
    // Equal limits leave a single passive port, so a relay can be set up for it in advance. The
    // one argument fills both places marked %1.
    if (options.passivePort > 0)
        m_settings
            += QStringLiteral("pasv_min_port=%1\npasv_max_port=%1\n").arg(options.passivePort);
    if (options.bytesPerSecond > 0)
        m_settings += QStringLiteral("local_max_rate=%1\n").arg(options.bytesPerSecond);
    if (kind != Kind::ftp) {
        // A certificate from the caller is used as it is. Its file must hold the private key too,
        // since the settings name no other file for the key.
        QString certificate = options.certificate;
        if (certificate.isEmpty()) {
            certificate = m_dir.filePath(QStringLiteral("server.pem"));
            const ToolResult made = runTool(QStringLiteral("openssl"),
                { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-nodes"),
                    QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                    QStringLiteral("-keyout"), certificate, QStringLiteral("-out"), certificate });
            if (made.exitCode != 0) {
                m_error = QStringLiteral("openssl could not make a certificate");
                return false;
            }
        }
        // Login and data must both use TLS. With require_ssl_reuse=NO a data connection may open a
        // new TLS session instead of resuming the one of the control connection.
        m_settings += QStringLiteral("ssl_enable=YES\nforce_local_logins_ssl=YES\n"
                                     "force_local_data_ssl=YES\nrequire_ssl_reuse=NO\n"
                                     "rsa_cert_file=%1\n")
                          .arg(certificate);
        // Kept in a member because launch() also needs it, to know whether to expect the greeting
        // inside TLS.
        m_implicitTls = kind == Kind::ftpsImplicit;
        if (m_implicitTls)
            m_settings += QStringLiteral("implicit_ssl=YES\n");
    }
    // Another process may take the free port first: then vsftpd cannot listen, and ends.
    for (int tries = 0; tries < 5; ++tries) {
        // Each try asks for another port and writes the settings again. After five failures
        // m_error holds the reason of the last one.
        if (launch(freePort()))
            return true;
    }
    return false;
}

// Starts vsftpd on the given port and returns once it answers there. Both start() and restart()
// come through here, so the process must have ended before the call; m_port changes only on
// success.
bool VsftpdTestServer::launch(int port)
{
    const QString config = m_dir.write(QStringLiteral("vsftpd.conf"),
        (m_settings + QStringLiteral("listen_port=%1\n").arg(port)).toUtf8());
    endWithParent(m_process);
    // Joins both outputs, so the error text below has whatever vsftpd said on either.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("/usr/sbin/vsftpd"), { config });
    if (!m_process.waitForStarted(60000))
        return false;
    // Despite its name this is the process number of the listener. crash() works from it and /proc
    // alone, without touching m_process.
    m_group = m_process.processId();
    // It says nothing once it listens: it is ready when it greets a connection (inside TLS for
    // implicit FTPS).
    const QDeadlineTimer deadline(60000);
    // Ends early when vsftpd exits, as it does when the port is taken, instead of using up the
    // whole minute.
    while (m_process.state() == QProcess::Running && !deadline.hasExpired()) {
        QSslSocket probe;
        // The certificate made in start() is self-signed, so checking it would make the implicit
        // TLS probe fail.
        probe.setPeerVerifyMode(QSslSocket::VerifyNone);
        if (m_implicitTls)
            probe.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
        else
            probe.connectToHost(QHostAddress::LocalHost, quint16(port));
        // Connecting is not enough: the reply must begin with 220, the FTP code for a service
        // ready for a new user. The conditions run in order, so TLS is awaited only for an
        // implicit server.
        if (probe.waitForConnected(1000) && (!m_implicitTls || probe.waitForEncrypted(5000))
            && probe.waitForReadyRead(5000) && probe.readAll().startsWith("220")) {
            m_port = port;
            return true;
        }
        // Serves as a pause of up to 50 ms between probes, and lets QProcess notice that the
        // server has ended although no event loop runs here.
        m_process.waitForFinished(50);
    }
    m_error = QStringLiteral("vsftpd did not start: ") + QString::fromUtf8(m_process.readAll());
    // Comes after the output is read, and leaves m_process finished so that the next try can start
    // it again.
    kill();
    return false;
}

void VsftpdTestServer::crash()
{
    // Its sessions are session leaders of their own: they are found as its descendants.
    const qint64 server = m_group.load();
    // Needed before the signals: to ::kill(), 0 means the caller's own process group and a
    // negative number a group or nearly everything.
    if (server <= 0)
        return;
    QList<qint64> doomed { server };
    bool found = true;
    // Repeats until a pass finds nobody new, since names are sorted as text and a child may come
    // before its parent. With listener 90, session 121 and its child 1201, the first pass adds
    // 121, the second 1201, and the third ends the search.
    while (found) {
        found = false;
        const QStringList processes
            = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : processes) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number || doomed.contains(pid))
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            // A process may end between the listing and this line; it is then simply passed over.
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold spaces, not a ")" followed by one.
            const QByteArray line = stat.readAll();
            // For "121 (vsftpd) S 90 ..." the text starts at "S", so field 0 is the state and
            // field 1 the parent, 90.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && doomed.contains(fields.at(1).toLongLong())) {
                doomed << pid;
                found = true;
            }
        }
    }
    // Signals go out only when the list is complete: once a parent dies its children get another
    // parent, and the trail to them would be lost.
    for (const qint64 pid : std::as_const(doomed))
        ::kill(pid_t(pid), SIGKILL);
}

// crash() only sends the signals. The wait collects the ended process, without which m_process
// could not be started again.
void VsftpdTestServer::kill()
{
    crash();
    m_process.waitForFinished(10000);
}

// Takes the same port again, so connection data handed out earlier still fits. With port 0, after
// a failed construction, there is nothing to restart.
bool VsftpdTestServer::restart()
{
    kill();
    return m_port > 0 && launch(m_port);
}

QStringList VsftpdTestServer::takeReplies()
{
    QFile log(m_dir.filePath(QStringLiteral("vsftpd.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    log.seek(m_logRead);
    const QByteArray text = log.readAll();
    m_logRead += text.size();
    QStringList replies;
    const QString marker = QStringLiteral("FTP response: Client \"127.0.0.1\", \"");
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 0)
            replies << line.mid(at + marker.size()).chopped(1);
    }
    return replies;
}

SlowLinkTestServer::SlowLinkTestServer(int serverPort, int passivePort)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3"))) {
        m_error = QStringLiteral("no /usr/bin/python3");
        return;
    }
    const int port = freePort();
    endWithParent(m_process);
    // The first pair leads a new port to the server's control port, and that new port is also the
    // one named as fast. The passive pair has the same number on both sides, because the server
    // tells the client that number and the client connects to it unchanged.
    m_process.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(KAVLO_TESTS_DIR "/upload/slow_link.py"), QStringLiteral("--address"),
            host(), QStringLiteral("--pair"), QString::number(port), QString::number(serverPort),
            QStringLiteral("--fast"), QString::number(port), QStringLiteral("--pair"),
            QString::number(passivePort), QString::number(passivePort) });
    if (waitForLine(m_process, QProcess::StandardOutput, QStringLiteral("ready")).isEmpty()) {
        m_error = QStringLiteral("the slow link did not start: ")
            + QString::fromUtf8(m_process.readAllStandardError());
        return;
    }
    // Set last, so an early return above leaves m_error filled and no port from this run.
    m_port = port;
}

SlowLinkTestServer::~SlowLinkTestServer()
{
    stop(m_process);
}

// Lets tests choose a port themselves, for instance a fixed passive one; as with freePort(), the
// number is not reserved.
int freeTestPort()
{
    return freePort();
}

// Stops at the first step that fails: unknown account, folder not made, owner not changed, or a
// folder above that cannot be opened up. Changing the owner needs root and touches the folder
// alone, not what is already in it.
bool giveFolderTo(const QString &folder, const QString &user)
{
    const struct passwd *account = ::getpwnam(user.toUtf8().constData());
    return account && QDir().mkpath(folder)
        && ::chown(QFile::encodeName(folder).constData(), account->pw_uid, account->pw_gid) == 0
        && letThrough(folder);
}

// Fills m_work for an upload into `folder`. On failure m_error has the reason and m_work is only
// partly filled, so the error must be looked at first.
FolderServer::FolderServer(Protocol protocol, const QString &folder)
    : m_folder(folder)
{
    m_work.host = QStringLiteral("127.0.0.1");
    // The servers use certificates and host keys made for the test, which no authority vouches
    // for.
    m_work.verify = false;
    if (protocol == Protocol::sftp) {
        QString why;
        const SshTestServer *ssh = SshTestServer::shared(&why);
        if (!ssh) {
            m_error = why;
            return;
        }
        if (!giveFolderTo(folder, SshTestServer::user())) {
            m_error = QStringLiteral("cannot give %1 to %2").arg(folder, SshTestServer::user());
            return;
        }
        m_work.proto = UploadProto::sftp;
        m_work.port = ssh->port();
        m_work.user = SshTestServer::user();
        m_work.password = ssh->password();
        // An SFTP session starts in the user's home, so the full path is needed. For FTP the
        // folder is already the session's starting place through local_root, and remoteDir is left
        // alone.
        m_work.remoteDir = folder;
        return;
    }
    // Unlike the shared sshd, this server belongs to the object and ends with it, because its root
    // is this one folder.
    m_vsftpd = std::make_unique<VsftpdTestServer>(
        protocol == Protocol::ftps ? VsftpdTestServer::Kind::ftps : VsftpdTestServer::Kind::ftp,
        folder);
    if (!m_vsftpd->isValid()) {
        m_error = m_vsftpd->error();
        return;
    }
    m_work.proto = protocol == Protocol::ftps ? UploadProto::ftpsExplicit : UploadProto::ftp;
    m_work.port = m_vsftpd->port();
    m_work.user = VsftpdTestServer::user();
    m_work.password = m_vsftpd->password();
}

FolderServer::~FolderServer() = default;

// Works as FtpTestServer::shared() does, with a single server: one attempt per process, whose
// result and reason are kept.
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
    m_password = ensureTestUser(user(), QStringLiteral("sftp-password"), why);
    if (m_password.isEmpty())
        return false;
    const ToolResult home = runTool(QStringLiteral("getent"), { QStringLiteral("passwd"), user() });
    // Fields count from 0 in name:x:uid:gid:comment:home:shell, so 5 is the home folder.
    m_home = QString::fromUtf8(home.out).trimmed().section(QLatin1Char(':'), 5, 5);
    // sshd may refuse to start without this folder, which is missing where the system's own
    // service has not run.
    QDir().mkpath(QStringLiteral("/run/sshd"));
    const QString hostKey = m_dir.filePath(QStringLiteral("host_ed25519"));
    // This key does not appear in the settings below: its public half is a well-formed host key
    // that the server does not hold.
    const QString otherKey = m_dir.filePath(QStringLiteral("other_ed25519"));
    for (const QString &key : { hostKey, otherKey }) {
        // The empty text after -N means no passphrase, so ssh-keygen does not stop to ask for one.
        const ToolResult made = runTool(QStringLiteral("ssh-keygen"),
            { QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                QStringLiteral("-N"), QString(), QStringLiteral("-f"), key });
        if (made.exitCode != 0) {
            *why = QStringLiteral("ssh-keygen failed");
            return false;
        }
    }
    QFile other(otherKey + QStringLiteral(".pub"));
    // Keeps the key type and the key itself, the first two words, and drops the comment behind
    // them.
    if (other.open(QIODevice::ReadOnly))
        m_otherKey = QString::fromUtf8(other.readAll()).section(QLatin1Char(' '), 0, 1);
    m_port = freePort();
    // Leaves the password as the only way in. With UsePAM off, sshd checks it itself, and
    // internal-sftp needs no separate program for the file transfer.
    const QString config = m_dir.write(QStringLiteral("sshd_config"),
        QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nPidFile %3\n"
                       "PasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                       "PubkeyAuthentication no\nUsePAM no\nStrictModes no\n"
                       "AllowUsers %4\nSubsystem sftp internal-sftp\n")
            .arg(QString::number(m_port), hostKey, m_dir.filePath(QStringLiteral("sshd.pid")),
                user())
            .toUtf8());
    endWithParent(m_process);
    // sshd wants to be called by its full path. -D keeps it in the foreground, so QProcess holds
    // the real server, and -e sends its log to the error output, where the next step waits for the
    // line.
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
