#pragma once

#include "support/TempDir.h"

#include "upload/UploadWork.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

// Real servers for the upload tests, each on a free loopback port of its own, started once per
// test process and stopped at its end.

// pyftpdlib as an FTP server, or as an explicit FTPS server with a self-signed certificate, or
// as such an FTPS server that answers PASV and EPSV with a bare "200" (as some broken servers
// and firewalls do). Its files are under root(); every command it receives is logged
// (commands()).
class FtpTestServer final
{
public:
    enum class Kind { ftp, ftps, ftpsBadPassive };

    // The shared server of this kind; null when it cannot start (the reason in `why`).
    static FtpTestServer *shared(Kind kind, QString *why = nullptr);

    int port() const { return m_port; }
    QString root() const { return m_dir.filePath(QStringLiteral("root")); }
    QString user() const { return QStringLiteral("ana"); }
    QString password() const { return QStringLiteral("s3cr3to pw"); }
    // The commands received since the last call.
    QStringList takeCommands();

    ~FtpTestServer();

private:
    FtpTestServer() = default;
    bool start(Kind kind, QString *why);

    TempDir m_dir;
    QProcess m_process;
    int m_port = 0;
    qint64 m_logRead = 0;
};

struct VsftpdOptions
{
    // The one port of its passive data connections (for a link in front of it); any free port
    // when 0.
    int passivePort = 0;
    // How fast it takes a file in; no limit when 0.
    qint64 bytesPerSecond = 0;
    // The PEM file (key and certificate) it shows for FTPS; one for "127.0.0.1" made at its
    // start when empty.
    QString certificate;
};

// vsftpd, the FTP server many hosts and agencies run, writing into a folder of the test's choosing
// (a small disk, say): plain FTP, explicit FTPS that every login and data connection must use, or
// implicit FTPS that speaks TLS from the first byte, with a self-signed certificate made here and
// TLS sessions not required to be reused. It runs as root in the foreground with a configuration
// of its own, and logs in a local user of its own, made once per machine like the SFTP one. Each
// test starts its own server. Needs root; otherwise isValid() is false and error() says why.
class VsftpdTestServer final
{
public:
    enum class Kind { ftp, ftps, ftpsImplicit };
    using Options = VsftpdOptions;

    VsftpdTestServer(Kind kind, const QString &root, const Options &options = {});
    ~VsftpdTestServer();
    VsftpdTestServer(const VsftpdTestServer &) = delete;
    VsftpdTestServer &operator=(const VsftpdTestServer &) = delete;

    bool isValid() const { return m_port > 0; }
    QString error() const { return m_error; }
    int port() const { return m_port; }
    // The folder it writes into, given to its user.
    QString root() const { return m_root; }
    static QString user() { return QStringLiteral("kavloftp"); }
    QString password() const { return m_password; }
    // The replies it sent since the last call, such as "451 Failure writing to local file.".
    QStringList takeReplies();
    // Ends the server and every session at once, as a crash does. Any thread.
    void crash();
    // Starts it again on the same port; false when it did not start.
    bool restart();

private:
    bool start(Kind kind, const Options &options);
    bool launch(int port);
    void kill();

    TempDir m_dir;
    QProcess m_process;
    QString m_root;
    QString m_password;
    QString m_settings;
    QString m_error;
    int m_port = 0;
    bool m_implicitTls = false;
    qint64 m_logRead = 0;
    std::atomic<qint64> m_group = 0; // the listening process
};

// A slow network link in front of a server on this computer (slow_link.py): the server's port
// and its passive data port are reached at 127.0.0.2, data from the client goes on at
// 2 MB a second at most, and what the server sends on a data connection arrives 0.3 seconds late,
// as from a distant server. The control connection passes at once.
class SlowLinkTestServer final
{
public:
    SlowLinkTestServer(int serverPort, int passivePort);
    ~SlowLinkTestServer();
    SlowLinkTestServer(const SlowLinkTestServer &) = delete;
    SlowLinkTestServer &operator=(const SlowLinkTestServer &) = delete;

    bool isValid() const { return m_port > 0; }
    QString error() const { return m_error; }
    static QString host() { return QStringLiteral("127.0.0.2"); }
    // Where the server's port is reached.
    int port() const { return m_port; }

private:
    QProcess m_process;
    QString m_error;
    int m_port = 0;
};

// A free port on this computer; 0 when there is none.
int freeTestPort();
// Makes `folder` (and its missing parents) and gives it to the local `user`, whom every
// temporary folder above it lets through; false when that failed.
bool giveFolderTo(const QString &folder, const QString &user);

// A server of one of the three protocols writing into `folder`, and the work that reaches it:
// vsftpd of its own for FTP and explicit FTPS (its certificate not checked), or the shared sshd
// for SFTP. isValid() is false where it cannot run; error() says why.
class FolderServer final
{
public:
    enum class Protocol { ftp, ftps, sftp };

    FolderServer(Protocol protocol, const QString &folder);
    ~FolderServer();

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    const UploadWork &work() const { return m_work; }
    QString folder() const { return m_folder; }

private:
    std::unique_ptr<VsftpdTestServer> m_vsftpd;
    QString m_folder;
    UploadWork m_work;
    QString m_error;
};

// OpenSSH's sshd with its own host key, for SFTP as a local password user of its own. The user
// and its random password are made once per machine (the password kept in a file only root
// reads), so no known password ever opens an account. Needs root; null (with the reason)
// otherwise.
class SshTestServer final
{
public:
    static SshTestServer *shared(QString *why = nullptr);

    int port() const { return m_port; }
    static QString user() { return QStringLiteral("kavlosftp"); }
    QString password() const { return m_password; }
    // The user's home folder.
    QString home() const { return m_home; }
    // A public host key line ("ssh-ed25519 AAAA…") that is not the server's.
    QString otherHostKey() const { return m_otherKey; }

    ~SshTestServer();

private:
    SshTestServer() = default;
    bool start(QString *why);

    TempDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_home;
    QString m_password;
    QString m_otherKey;
};
