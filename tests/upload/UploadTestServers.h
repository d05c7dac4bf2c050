#pragma once

#include "support/TempDir.h"

#include <QProcess>
#include <QString>
#include <QStringList>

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
