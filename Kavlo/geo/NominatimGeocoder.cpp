#include "geo/NominatimGeocoder.h"

#include "platform/prefs/Preferences.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

const QString NominatimGeocoder::kDefaultURL = QStringLiteral("https://nominatim.openstreetmap.org");

namespace {

std::optional<QString> field(const QJsonObject &object, const char *key)
{
    const QString text = object.value(QLatin1String(key)).toString();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

template<typename... Keys>
std::optional<QString> firstOf(const QJsonObject &object, Keys... keys)
{
    std::optional<QString> found;
    ((found = found ? found : field(object, keys)), ...);
    return found;
}

} // namespace

std::optional<PlaceName> NominatimGeocoder::placeFromAnswer(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    const QJsonObject root = document.object();
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || root.contains(QStringLiteral("error")) || !root.value(QStringLiteral("address")).isObject())
        return std::nullopt;

    const QJsonObject address = root.value(QStringLiteral("address")).toObject();
    static const QStringList interesting = {
        QStringLiteral("amenity"),  QStringLiteral("tourism"),  QStringLiteral("leisure"),
        QStringLiteral("historic"), QStringLiteral("building"), QStringLiteral("man_made"),
    };
    std::optional<QString> area;
    if (interesting.contains(root.value(QStringLiteral("category")).toString()))
        area = field(root, "name");

    const std::optional<QString> locality = firstOf(address, "city", "town", "village", "municipality");
    const std::optional<QString> subAdministrative = firstOf(address, "province", "county");
    PlaceName place;
    place.sublocation = area ? area : firstOf(address, "suburb", "neighbourhood", "quarter", "road");
    place.city = locality ? locality : subAdministrative;
    place.state = subAdministrative ? subAdministrative : field(address, "state");
    place.country = field(address, "country");
    if (const auto code = field(address, "country_code"))
        place.countryCode = code->toUpper();
    if (place == PlaceName{})
        return std::nullopt;
    return place;
}

ReverseGeocoder::Answer NominatimGeocoder::reverse(double lat, double lon)
{
    const QString base = Preferences::shared().string(QStringLiteral("geo.geocoderURL")).value_or(kDefaultURL);
    QUrl url(base.endsWith(u'/') ? base + QStringLiteral("reverse") : base + QStringLiteral("/reverse"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    query.addQueryItem(QStringLiteral("lat"), QString::number(lat, 'f', 7));
    query.addQueryItem(QStringLiteral("lon"), QString::number(lon, 'f', 7));
    query.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("accept-language"), QStringLiteral("es"));
    url.setQuery(query);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http"))
        return Failure{false};

    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Kavlo/" KAVLO_VERSION));
    request.setTransferTimeout(20000);
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();

    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError) {
        // A reply with an HTTP status came from the service: it found nothing.
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        return Failure{!answered};
    }
    return placeFromAnswer(reply->readAll());
}
