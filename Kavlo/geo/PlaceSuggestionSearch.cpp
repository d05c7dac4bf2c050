/*
 * Answers search-as-you-type queries with places from a Photon service, or passes them to
 * NominatimPlaceSearch when the settings name only a geocoder. A search picks the service first,
 * on the caller's thread; then a background task builds the address, makes the request and turns
 * the GeoJSON reply into a list of places. A failure at any of these steps becomes an answer with
 * a reason instead of a list, so the callback handles one type for both outcomes.
 */
#include "geo/PlaceSuggestionSearch.h"

#include "geo/GeoWebRequest.h"
#include "geo/NominatimGeocoder.h"
#include "model/BackgroundTask.h"
#include "platform/net/NetworkErrorText.h"
#include "platform/prefs/Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

const QString PlaceSuggestionSearch::kPhotonURL = QStringLiteral("https://photon.komoot.io/api/");

namespace {

const QString kCompleterKey = QStringLiteral("geo.completerURL");
const QString kGeocoderKey = QStringLiteral("geo.geocoderURL");

QString unreachableText()
{
    return QStringLiteral("no hay conexión con el servicio de sugerencias");
}

// The map's zoom level whose tiles are about as wide as the region: how near Photon looks.
int zoomFor(const GeoRegion &region)
{
    // Written as a negation so that NaN takes the default too, along with zero and negative spans,
    // which have no usable logarithm below.
    if (!(region.lonSpan > 0))
        return 12;
    // A span of 360 degrees gives log2(1) = 0, the whole world; 0.35 degrees gives log2(1028.6),
    // about 10.01, so 10. The clamp keeps very narrow regions at 18.
    return std::clamp(int(std::lround(std::log2(360 / region.lonSpan))), 0, 18);
}

QString text(const QJsonObject &object, const char *key)
{
    // A missing key or a value that is not a string reads as empty text, so callers need only test
    // for emptiness.
    return object.value(QLatin1String(key)).toString().trimmed();
}

PlaceSearchService::Answer askPhoton(
    const QString &base, const QString &query, const std::optional<GeoRegion> &region, int limit)
{
    // An unusable base comes back as an invalid address and ends here, before anything is sent.
    const QUrl url = PlaceSuggestionSearch::photonRequest(base, query, region, limit);
    if (!url.isValid())
        return PlaceSearchService::Answer::failed(
            QStringLiteral("la dirección del servicio de sugerencias no es válida"));
    const GeoWebRequest::Reply reply = GeoWebRequest::get(url);
    if (reply.error != QNetworkReply::NoError) {
        // An error that came with an answer is reported as what the service said; without one, the
        // service counts as unreached.
        return reply.answered
            ? PlaceSearchService::Answer::failed(NetworkErrorText::reply(reply.error))
            : PlaceSearchService::Answer::unreachable(unreachableText());
    }
    return PlaceSuggestionSearch::placesFromPhoton(reply.body);
}

} // namespace

std::optional<QString> PlaceSuggestionSearch::photonURL()
{
    const Preferences &preferences = Preferences::shared();
    // The completer setting wins even when a geocoder is set as well.
    if (const std::optional<QString> own = preferences.string(kCompleterKey))
        return own;
    if (preferences.string(kGeocoderKey))
        return std::nullopt;
    return kPhotonURL;
}

QUrl PlaceSuggestionSearch::photonRequest(
    const QString &base, const QString &query, const std::optional<GeoRegion> &region, int limit)
{
    QUrl url(base);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http"))
        return {};
    QUrlQuery items;
    items.addQueryItem(QStringLiteral("q"), query);
    items.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    // The places' own names: Photon has no Spanish names, and those of Spanish places are theirs.
    items.addQueryItem(QStringLiteral("lang"), QStringLiteral("default"));
    if (region) {
        // Fixed notation, since the default one can turn values near zero into exponents; six
        // decimals are about a tenth of a metre.
        items.addQueryItem(QStringLiteral("lat"), QString::number(region->centerLat, 'f', 6));
        items.addQueryItem(QStringLiteral("lon"), QString::number(region->centerLon, 'f', 6));
        items.addQueryItem(QStringLiteral("zoom"), QString::number(zoomFor(*region)));
    }
    // Replaces whatever query the base address already carried.
    url.setQuery(items);
    return url;
}

PlaceSearchService::Answer PlaceSuggestionSearch::placesFromPhoton(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Reading ahead of the checks is harmless: a document that is not an object yields an empty
    // object, and so a value that is not an array.
    const QJsonValue features = document.object().value(QStringLiteral("features"));
    if (error.error != QJsonParseError::NoError || !document.isObject() || !features.isArray())
        return Answer::failed(NetworkErrorText::reply(QNetworkReply::ProtocolFailure));
    QList<PlaceItem> places;
    for (const QJsonValue &value : features.toArray()) {
        const QJsonObject feature = value.toObject();
        const QJsonArray point = feature.value(QStringLiteral("geometry"))
                                     .toObject()
                                     .value(QStringLiteral("coordinates"))
                                     .toArray();
        // One malformed feature is skipped and the rest are kept. GeoJSON puts the longitude
        // first, hence the order of the two reads below.
        if (point.size() < 2 || !point[0].isDouble() || !point[1].isDouble())
            continue;
        const double lon = point[0].toDouble();
        const double lat = point[1].toDouble();
        if (!(std::fabs(lat) <= 90) || !(std::fabs(lon) <= 180))
            continue;
        const QJsonObject properties = feature.value(QStringLiteral("properties")).toObject();
        QString street = text(properties, "street");
        // A house number counts only behind a street; alone it would say nothing.
        if (const QString number = text(properties, "housenumber");
            !street.isEmpty() && !number.isEmpty())
            street += u' ' + number;
        QString name = text(properties, "name");
        // A plain address has no name of its own and goes by its street, which the loop below then
        // lists once.
        if (name.isEmpty())
            name = street;
        QStringList parts;
        for (const QString &part : { name, street, text(properties, "city"),
                 text(properties, "state"), text(properties, "country") }) {
            // With "Madrid" as both city and state, the description holds it once. The comparison
            // is exact, letter case included.
            if (!part.isEmpty() && !parts.contains(part))
                parts.append(part);
        }
        if (parts.isEmpty())
            continue;
        places.append({ name, parts.join(QStringLiteral(", ")), { lat, lon } });
    }
    return places;
}

void PlaceSuggestionSearch::search(const QString &query, const std::optional<GeoRegion> &region,
    int limit, QObject *context, std::function<void(const Answer &)> done)
{
    const std::optional<QString> photon = photonURL();
    if (!photon) {
        // The user's own server: the search on Return's service.
        NominatimPlaceSearch().search(query, region, limit, context, std::move(done));
        return;
    }
    // The base is copied into the task, so a later change of the settings does not touch a request
    // under way.
    BackgroundTask::run(
        context, BackgroundTask::utility(),
        [base = *photon, query, region, limit] { return askPhoton(base, query, region, limit); },
        [done = std::move(done)](const Answer &answer) { done(answer); });
}
