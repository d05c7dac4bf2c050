/*
 * Runs a text search against the Nominatim geocoder in a background task and hands its answer to
 * the caller's callback.
 */
#include "geo/PlaceSearch.h"

#include "geo/NominatimGeocoder.h"
#include "geo/PlaceNamer.h"
#include "model/BackgroundTask.h"

void NominatimPlaceSearch::search(const QString &query, const std::optional<GeoRegion> &region,
    int limit, QObject *context, std::function<void(const Answer &)> done)
{
    BackgroundTask::run(
        context, BackgroundTask::utility(),
        [query, region, limit] {
            // Taken inside the task, because the wait blocks.
            PlaceNamer::shared().waitTurn();
            return NominatimGeocoder::search(query, region, limit);
        },
        [done = std::move(done)](const Answer &answer) { done(answer); });
}
