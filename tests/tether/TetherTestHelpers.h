#pragma once

// Helpers several camera and FTP tests share.

#include <QDir>
#include <QHostAddress>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTcpServer>

namespace TetherTest {

// A TCP port nothing listens on at the moment of the call.
inline quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::Any, 0);
    return server.serverPort();
}

// The status shown when the FTP port is taken: the port, then the one suggested instead.
inline const QRegularExpression busyPortMessage(
    QStringLiteral("^El puerto (\\d+) está ocupado por otra app\\. Prueba con otro \\(p\\. ej\\. "
                   "(\\d+)\\) y ponlo también en la cámara\\.$"));

// Every name in `folder`, hidden ones too, in name order.
inline QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace TetherTest
