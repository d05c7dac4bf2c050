#pragma once

#include <QAbstractSocket>
#include <QNetworkReply>
#include <QString>

// How a user text names what went wrong on the network, for Qt's two kinds of network error:
// Spanish wording, lower-case and without a full stop, for every value of each enumeration.
// Qt's own error strings are English and never reach the user; they belong in the log.
namespace NetworkErrorText {

// A listener's or a connection's error (QTcpServer::serverError, QTcpSocket::error).
QString socket(QAbstractSocket::SocketError error);
// A request's error (QNetworkReply::error); empty for NoError.
QString reply(QNetworkReply::NetworkError error);

} // namespace NetworkErrorText
