/*
 * Turns an asynchronous Qt GET into a blocking call by running a local event loop until the reply
 * finishes.
 */
#include "geo/GeoWebRequest.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

GeoWebRequest::Reply GeoWebRequest::get(const QUrl &url)
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kavlo/" KAVLO_VERSION));
    request.setTransferTimeout(20000);
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Deletion waits for an event loop, so the reads below still see a live reply.
    reply->deleteLater();
    Reply result;
    result.error = reply->error();
    result.answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // After an error the body stays empty.
    if (result.error == QNetworkReply::NoError)
        result.body = reply->readAll();
    return result;
}
