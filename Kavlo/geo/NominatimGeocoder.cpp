/*
 * Asks a Nominatim-compatible service for the place at a coordinate or for the places matching a
 * text, and parses its JSON. Both requests build their query, pass it through serviceURL, block in
 * GeoWebRequest::get and hand the body to a static parser that needs no network. Nothing is cached
 * or paced here; PlaceNamer does that for reverse lookups. Failures keep two cases apart: a
 * service that could not be reached, and one that answered with an error.
 */
#include "geo/NominatimGeocoder.h"

#include "geo/GeoWebRequest.h"
#include "platform/net/NetworkErrorText.h"
#include "platform/prefs/Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

const QString NominatimGeocoder::kDefaultURL
    = QStringLiteral("https://nominatim.openstreetmap.org");

namespace {

// A missing key, a value that is not a string and an empty string all come back as nullopt, so
// callers can chain fallbacks without testing for empty text.
std::optional<QString> field(const QJsonObject &object, const char *key)
{
    const QString text = object.value(QLatin1String(key)).toString();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// The comma fold runs left to right and keeps the first hit, so the order of the keys is their
// priority: with "town" and "village" present but no "city", the locality is the town.
template<typename... Keys> std::optional<QString> firstOf(const QJsonObject &object, Keys... keys)
{
    std::optional<QString> found;
    ((found = found ? found : field(object, keys)), ...);
    return found;
}

// The service's address for an endpoint, with the query; invalid unless http or https.
QUrl serviceURL(const QString &endpoint, const QUrlQuery &query)
{
    // Read again for each request, so a changed setting applies from the next one.
    const QString base = Preferences::shared()
                             .string(QStringLiteral("geo.geocoderURL"))
                             .value_or(NominatimGeocoder::kDefaultURL);
    // Adds the slash only when the base lacks it: "host/osm" and "host/osm/" both lead to
    // "host/osm/search".
    QUrl url(base.endsWith(u'/') ? QString(base + endpoint) : QString(base + u'/' + endpoint));
    url.setQuery(query);
    // The empty URL is the signal both callers test with isEmpty() before sending anything.
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http"))
        return {};
    return url;
}

// Why a reply brought no answer: no connection when the service could not be reached,
// otherwise what it answered.
QString failureText(const GeoWebRequest::Reply &reply)
{
    return reply.answered ? NetworkErrorText::reply(reply.error) : PlaceNamer::unreachableText();
}

const QString kBadAddress
    = QStringLiteral("la dirección del servicio de OpenStreetMap no es válida");

} // namespace

std::optional<PlaceName> NominatimGeocoder::placeFromAnswer(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    const QJsonObject root = document.object();
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || root.contains(QStringLiteral("error"))
        || !root.value(QStringLiteral("address")).isObject())
        return std::nullopt;

    const QJsonObject address = root.value(QStringLiteral("address")).toObject();
    // The result's own name serves as the sublocation just for these categories; for others the
    // address parts decide, starting with the suburb.
    static const QStringList interesting = {
        QStringLiteral("amenity"),
        QStringLiteral("tourism"),
        QStringLiteral("leisure"),
        QStringLiteral("historic"),
        QStringLiteral("building"),
        QStringLiteral("man_made"),
    };
    std::optional<QString> area;
    if (interesting.contains(root.value(QStringLiteral("category")).toString()))
        area = field(root, "name");

    const std::optional<QString> locality
        = firstOf(address, "city", "town", "village", "municipality");
    const std::optional<QString> subAdministrative = firstOf(address, "province", "county");
    PlaceName place;
    place.sublocation
        = area ? area : firstOf(address, "suburb", "neighbourhood", "quarter", "road");
    // A province or county stands in for a missing locality and also fills the state. An address
    // holding only a county "Soria" gives city "Soria" and state "Soria".
    place.city = locality ? locality : subAdministrative;
    place.state = subAdministrative ? subAdministrative : field(address, "state");
    place.country = field(address, "country");
    if (const auto code = field(address, "country_code"))
        place.countryCode = code->toUpper();
    // An address with none of the wanted fields counts as no place, so PlaceNamer records a miss
    // instead of caching an empty name.
    if (place == PlaceName {})
        return std::nullopt;
    return place;
}

ReverseGeocoder::Answer NominatimGeocoder::reverse(double lat, double lon)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    // The fixed format keeps small values out of exponent notation: 0.00001 is sent as 0.0000100,
    // not 1e-05.
    query.addQueryItem(QStringLiteral("lat"), QString::number(lat, 'f', 7));
    query.addQueryItem(QStringLiteral("lon"), QString::number(lon, 'f', 7));
    query.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("accept-language"), QStringLiteral("es"));
    const QUrl url = serviceURL(QStringLiteral("reverse"), query);
    if (url.isEmpty())
        return Failure { false, kBadAddress };
    // The first field of Failure marks a network failure, which makes PlaceNamer suspend new
    // lookups for a while. An HTTP error status leaves it false and so affects just this position.
    const GeoWebRequest::Reply reply = GeoWebRequest::get(url);
    // A reply with an HTTP status came from the service: it found nothing.
    if (reply.error != QNetworkReply::NoError)
        return Failure { !reply.answered, failureText(reply) };
    // An unreadable body becomes an empty optional rather than a Failure, which PlaceNamer reports
    // as no known place.
    return placeFromAnswer(reply.body);
}

PlaceSearchService::Answer NominatimGeocoder::placesFromAnswer(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Unlike a reverse lookup, an unreadable answer is a failure here; an empty array is a success
    // with no places.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return PlaceSearchService::Answer::failed(
            NetworkErrorText::reply(QNetworkReply::ProtocolFailure));
    QList<PlaceItem> places;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        bool latOk = false;
        bool lonOk = false;
        const double lat = object.value(QStringLiteral("lat")).toString().toDouble(&latOk);
        const double lon = object.value(QStringLiteral("lon")).toString().toDouble(&lonOk);
        if (!latOk || !lonOk || !(std::fabs(lat) <= 90) || !(std::fabs(lon) <= 180))
            continue;
        places.append({ object.value(QStringLiteral("name")).toString(),
            object.value(QStringLiteral("display_name")).toString(), { lat, lon } });
    }
    return places;
}

PlaceSearchService::Answer NominatimGeocoder::search(
    const QString &text, const std::optional<GeoRegion> &region, int limit)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("q"), text);
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    query.addQueryItem(QStringLiteral("accept-language"), QStringLiteral("es"));
    // The region is a centre with full spans, so each edge lies half a span away: centre 40.4,
    // -3.7 with spans 0.1 and 0.2 gives -3.8, 40.45, -3.6, 40.35.
    if (region) {
        // left, top, right, bottom
        const QList<double> box = { region->centerLon - region->lonSpan / 2,
            region->centerLat + region->latSpan / 2, region->centerLon + region->lonSpan / 2,
            region->centerLat - region->latSpan / 2 };
        QStringList texts;
        for (double value : box)
            texts.append(QString::number(value, 'f', 6));
        query.addQueryItem(QStringLiteral("viewbox"), texts.join(u','));
    }
    const QUrl url = serviceURL(QStringLiteral("search"), query);
    if (url.isEmpty())
        return PlaceSearchService::Answer::failed(kBadAddress);
    const GeoWebRequest::Reply reply = GeoWebRequest::get(url);
    if (reply.error != QNetworkReply::NoError) {
        return reply.answered ? PlaceSearchService::Answer::failed(failureText(reply))
                              : PlaceSearchService::Answer::unreachable(failureText(reply));
    }
    return placesFromAnswer(reply.body);
}
