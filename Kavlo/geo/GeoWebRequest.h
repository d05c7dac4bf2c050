#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

class QUrl;

// One GET of a geocoding service with the application's User-Agent, waited for on the calling
// thread: call it off the main thread. Gives up after 20 s without data.
class GeoWebRequest final
{
public:
    struct Reply
    {
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        // An HTTP status came back: the service was reached.
        bool answered = false;
        QByteArray body;
    };

    GeoWebRequest() = delete;

    static Reply get(const QUrl &url);
};
