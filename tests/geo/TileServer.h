/*
 * Runs a Python tile server as a child process for as long as the object lives. The constructor
 * starts it and reads the port from its first line of output; the URL template is built from that
 * port. The server's requests come back through the log file, which is read afresh on each query.
 */
#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

// The loopback tile server of tile_fixture.py, writing its request log into `log`.
class TileServer
{
public:
    explicit TileServer(const QString &log)
        : m_log(log)
    {
        start();
    }
    ~TileServer() { stop(); }

    // True once start() has read a port. Check it before using urlTemplate(), which would
    // otherwise have an empty port.
    bool isRunning() const { return !m_port.isEmpty(); }
    QString urlTemplate() const
    {
        return QStringLiteral("http://127.0.0.1:") + m_port + QStringLiteral("/{z}/{x}/{y}.png");
    }
    void stop()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            // kill() does not wait, and a QProcess should not be destroyed while its process still
            // runs.
            m_server.waitForFinished();
        }
    }
    // The requests so far, each {"path", "agent"}.
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> lines;
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            if (!line.trimmed().isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
        }
        return lines;
    }
    // Compares the whole path, so "/1/2/3.png" does not count "/1/2/3.png?x".
    qsizetype count(const QString &path) const
    {
        qsizetype n = 0;
        for (const QJsonObject &request : requests())
            n += request.value(QStringLiteral("path")).toString() == path;
        return n;
    }

private:
    void start()
    {
        m_server.start(QStringLiteral("python3"),
            { QStringLiteral(KAVLO_TESTS_DIR "/geo/tile_fixture.py"), m_log });
        // Blocks up to ten seconds for the port line; on a timeout m_port stays empty.
        if (m_server.waitForReadyRead(10000))
            m_port = QString::fromLatin1(m_server.readLine()).trimmed();
    }

    QString m_log;
    QProcess m_server;
    QString m_port;
};
