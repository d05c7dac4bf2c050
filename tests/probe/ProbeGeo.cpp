// Geotagging: positions in XMP, placing photos of a folder and undoing it, track files, the route
// matching, place names, saved places and typed coordinates.
//
//   geo write --primary P --files A[,B] (--lat X --lon Y [--alt Z] | --remove)   {"failures"}
//   geo read --primary P --files A[,B]            {"position":{lat,lon,alt?}|null,"iptc"}
//   geo apply DIR --at LAT,LON [--only NAME,...] [--fill-place] [--then-undo]
//       Opens DIR, reads its metadata, places the photos (those named; default all) at the point
//       and prints {"message","undoItems","undoMessage"?}.
//   track FILE...                                 {"tracks":[{"name","points":[...],"incomplete"}]}
//   match DIR [--track F]... [--photo-track] [--zone auto|S] [--shift S] [--gap MIN] [--no-keep]
//       {"hasRoute","matches":[{"name","lat","lon","alt"?}]}
//   placename [--allow-cell] [--together] LAT,LON...    [PlaceName|null,...]
//   places [add NAME LAT LON]                     the saved places
//   coordinate TEXT                               {"lat","lon"}|null
//   geosearch TEXT [--region LAT,LON,DLAT,DLON]   {"items":[{"name","lat","lon"}]} or
//   {"error":true} geocomplete TEXT [--region LAT,LON,DLAT,DLON] {"results":[{"title","subtitle"}],
//       "unreachable"?}, once the place completer has answered (at once when it asks nothing)
//   mapdrop DIR --drag NAME [--select NAME,...] --at LAT,LON [--undo]
//       Opens DIR, makes the map sheet's state with that strip selection, drops the strip's drag
//       payload of NAME on the map at the point, waits for the placement (and its undo) and
//       prints {"payload","taken","notice","undoNotice"?}.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "geo/GPXParser.h"
#include "geo/GeoSheet.h"
#include "geo/GeoState.h"
#include "geo/GeoUndo.h"
#include "geo/PlaceCompleter.h"
#include "geo/PlaceSearch.h"
#include "geo/PlaceNamer.h"
#include "geo/PlaceSuggestionSearch.h"
#include "geo/RouteMatching.h"
#include "geo/SavedPlace.h"
#include "geo/TypedCoordinate.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Offers the geotagging code as nine probe commands, each of which parses its arguments, calls the
// real code and prints one JSON value on success. Commands that work on a folder first go through
// openWithMetadata, because they need the photos and their metadata in an AppState. Where an
// answer comes by callback or signal, the command runs a local event loop until it arrives.
// Commands that change photos flush the mark writes before they print, so a caller that has the
// output can look at the files. This limit, 600000 ms or ten minutes, bounds the waits for
// metadata, for the geotag apply and for the sheet's notices.
constexpr int kWaitMs = 600000;

QJsonObject pointJson(const GeoPoint &point)
{
    QJsonObject object { { "lat", point.lat }, { "lon", point.lon } };
    // An unknown altitude leaves the key out instead of writing null, so a reader has to test for
    // its presence.
    if (point.alt)
        object.insert("alt", *point.alt);
    return object;
}

// No place at all becomes null, while a place with gaps keeps all five keys and has null for the
// missing parts.
QJsonValue placeJson(const std::optional<PlaceName> &place)
{
    if (!place)
        return QJsonValue::Null;
    const auto text = [](const std::optional<QString> &part) {
        return part ? QJsonValue(*part) : QJsonValue(QJsonValue::Null);
    };
    return QJsonObject { { "sublocation", text(place->sublocation) }, { "city", text(place->city) },
        { "state", text(place->state) }, { "country", text(place->country) },
        { "countryCode", text(place->countryCode) } };
}

IPTCTarget targetFrom(const QStringList &arguments)
{
    QStringList files;
    // Empty parts are dropped, so "a.jpg,,b.jpg" names two files. A comma splits the list, so a
    // file name that contains one cannot be passed here.
    for (const QString &file : optionValue(arguments, "--files").split(u',', Qt::SkipEmptyParts))
        files.append(absolutePath(file));
    return { files, absolutePath(optionValue(arguments, "--primary")) };
}

// Opens the folder and reads the metadata of all its photos.
bool openWithMetadata(AppState &state, const QString &folder)
{
    QEventLoop loop;
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    // Metadata can be asked for only once the photos are known, so the two steps are chained:
    // folderLoaded starts loadMetadata, and its completion ends the loop. The connection is made
    // before goToFolder so that the signal is not missed.
    QObject::connect(&state, &AppState::folderLoaded, &loop,
        [&] { state.loadMetadata(state.photos(), false, [&loop] { loop.quit(); }); });
    state.goToFolder(folder, false, false);
    loop.exec();
    // The loop ends on the timeout as well, so success is judged by the result: one photo without
    // metadata makes the whole call fail.
    for (const auto &photo : state.photos()) {
        if (!photo->meta())
            return false;
    }
    // A folder without photos counts as a failure, and the callers then report that it could not
    // be read.
    return !state.photos().isEmpty();
}

int geoCommand(const QStringList &arguments)
{
    // Only options followed by a value belong here; --remove, --fill-place and --then-undo stand
    // alone, and listing them would make the next word look like their value.
    const QStringList valued { "--primary", "--files", "--lat", "--lon", "--alt", "--at",
        "--only" };
    const QStringList positional = positionalArguments(arguments, valued);
    // value(0) is an empty string when there are no arguments, which matches no verb and ends at
    // the usage message.
    const QString verb = positional.value(0);
    if (verb == u"write") {
        // Stays empty with --remove, which is how writeGeoXMP is told to take the position away
        // instead of writing one.
        std::optional<GeoPoint> point;
        if (!hasFlag(arguments, "--remove")) {
            bool latOk = false;
            bool lonOk = false;
            point = GeoPoint { optionValue(arguments, "--lat").toDouble(&latOk),
                optionValue(arguments, "--lon").toDouble(&lonOk), std::nullopt };
            // A missing --lat or --lon arrives here as an empty text, which fails the conversion,
            // so absent and malformed numbers are refused alike.
            if (!latOk || !lonOk)
                return fail("usage: geo write --primary P --files A[,B] (--lat X --lon Y [--alt Z] "
                            "| --remove)",
                    2);
            if (!optionValue(arguments, "--alt").isEmpty())
                point->alt = optionValue(arguments, "--alt").toDouble();
        }
        printJson(QJsonObject { { "failures",
            QJsonArray::fromStringList(writeGeoXMP(point, targetFrom(arguments))) } });
        return 0;
    }
    if (verb == u"read") {
        const auto [iptc, position] = readXMPLocation(targetFrom(arguments));
        printJson(QJsonObject {
            { "position", position ? QJsonValue(pointJson(*position)) : QJsonValue::Null },
            { "iptc", iptc.toJson() } });
        return 0;
    }
    if (verb == u"apply" && positional.size() == 2) {
        const QStringList at = optionValue(arguments, "--at").split(u',');
        bool latOk = false;
        bool lonOk = false;
        // value() returns an empty string past the end, so "48.1" alone fails the second
        // conversion instead of reading out of range. A third part, as in "48.1,11.5,500", is
        // caught by the size test below.
        const GeoPoint point { at.value(0).toDouble(&latOk), at.value(1).toDouble(&lonOk),
            std::nullopt };
        if (at.size() != 2 || !latOk || !lonOk)
            return fail(
                "usage: geo apply DIR --at LAT,LON [--only NAME,...] [--fill-place] [--then-undo]",
                2);
        AppState state;
        if (!openWithMetadata(state, absolutePath(positional.at(1))))
            return fail("the folder could not be read");
        const QStringList only = optionValue(arguments, "--only").split(u',', Qt::SkipEmptyParts);
        QList<std::pair<std::shared_ptr<Photo>, GeoPoint>> plan;
        for (const auto &photo : state.photos()) {
            // An empty --only means every photo. A name that matches no photo is passed over
            // without an error.
            if (only.isEmpty() || only.contains(photo->name()))
                plan.append({ photo, point });
        }
        QJsonObject result;
        QEventLoop loop;
        // The answer may come before the loop runs (nothing to place answers at once): the loop
        // only waits for an answer still to come.
        bool answered = false;
        // Quitting a loop that is not running has no effect, so the flag has to record the answer
        // as well.
        const auto answer = [&] {
            answered = true;
            loop.quit();
        };
        // The undo is started from inside the answer to the apply, and answer() is then called
        // only when the undo has reported. One loop therefore covers both steps, and the locals
        // captured by reference outlive them.
        state.geo().applyGeo(plan, hasFlag(arguments, "--fill-place"),
            [&](const std::optional<GeoUndo> &step, const QString &message) {
                result.insert("message", message);
                result.insert("undoItems", step ? int(step->items.size()) : 0);
                // Without a step there is nothing to undo, so the apply's own message is the final
                // answer even when --then-undo was given.
                if (!step || !hasFlag(arguments, "--then-undo")) {
                    answer();
                    return;
                }
                state.geo().undoGeo(*step, [&](bool, const QString &undoMessage) {
                    result.insert("undoMessage", undoMessage);
                    answer();
                });
            });
        if (!answered) {
            QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // Tells the timeout apart from a real answer, since both end the loop.
        if (!answered)
            return fail("no answer from the geotag apply");
        flushMarkWrites();
        printJson(result);
        return 0;
    }
    return fail("usage: geo write|read|apply ...", 2);
}

int trackCommand(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return fail("usage: track FILE...", 2);
    QJsonArray tracks;
    for (const QString &file : arguments) {
        const auto track = GPXParser::readTrackFile(absolutePath(file));
        // A file that cannot be read as a track is left out, so the output can hold fewer tracks
        // than files were named, and positions in the two lists need not agree.
        if (!track)
            continue;
        QJsonArray points;
        for (const TrackPoint &point : track->points) {
            // Converted to UTC so that the text does not depend on the time zone of the machine; a
            // time reads like 2024-05-01T10:00:00.000Z.
            QJsonObject object { { "time", point.time.toUTC().toString(Qt::ISODateWithMs) },
                { "lat", point.lat }, { "lon", point.lon } };
            if (point.alt)
                object.insert("alt", *point.alt);
            points.append(object);
        }
        tracks.append(QJsonObject {
            { "name", track->name }, { "points", points }, { "incomplete", track->incomplete } });
    }
    printJson(QJsonObject { { "tracks", tracks } });
    return 0;
}

int matchCommand(const QStringList &arguments)
{
    const QStringList valued { "--track", "--zone", "--shift", "--gap" };
    const QStringList positional = positionalArguments(arguments, valued);
    if (positional.size() != 1)
        return fail("usage: match DIR [--track F]... [--photo-track] [--zone auto|S] [--shift S] "
                    "[--gap MIN] [--no-keep]",
            2);
    RouteInputs inputs;
    // --track may be given several times, so the raw arguments are scanned and the tracks are kept
    // in the order named. A --track in last place has no file after it and is not looked at.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == u"--track") {
            if (const auto track = GPXParser::readTrackFile(absolutePath(arguments[i + 1])))
                inputs.tracks.append(*track);
        }
    }
    const QString zone = optionValue(arguments, "--zone", "auto");
    // The word "auto", which is also the default, becomes the marker value that asks for automatic
    // choice; other text is read as a whole number.
    inputs.zone = zone == u"auto" ? kAutomaticZone : zone.toLongLong();
    inputs.shiftSec = optionValue(arguments, "--shift", "0").toLongLong();
    // Without options the clock shift is 0 and the largest gap is 5 minutes.
    inputs.maxGapMin = optionValue(arguments, "--gap", "5").toLongLong();
    inputs.usePhotoTrack = hasFlag(arguments, "--photo-track");
    // The option is the negative of the field: existing positions are kept unless --no-keep is
    // given.
    inputs.keepExisting = !hasFlag(arguments, "--no-keep");
    AppState state;
    if (!openWithMetadata(state, absolutePath(positional.at(0))))
        return fail("the folder could not be read");
    // Only the photos the state shows take part in the matching, whereas geo apply goes through
    // all photos of the folder.
    inputs.photos = state.visible();
    const RouteState route = matchPhotos(inputs);
    QJsonArray matches;
    for (const RouteMatch &match : route.matches) {
        QJsonObject object = pointJson(match.point);
        object.insert("name", match.photo->name());
        matches.append(object);
    }
    printJson(QJsonObject { { "hasRoute", route.hasRoute }, { "matches", matches } });
    return 0;
}

int placeNameCommand(const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, {});
    if (positional.isEmpty())
        return fail("usage: placename [--allow-cell] [--together] LAT,LON...", 2);
    QList<std::pair<double, double>> positions;
    // All positions are parsed before the first lookup, so one malformed argument ends the command
    // without a place having been asked for.
    for (const QString &text : positional) {
        const QStringList parts = text.split(u',');
        bool latOk = false;
        bool lonOk = false;
        positions.append({ parts.value(0).toDouble(&latOk), parts.value(1).toDouble(&lonOk) });
        if (parts.size() != 2 || !latOk || !lonOk)
            return fail("not a position: " + text, 2);
    }
    const bool allowCell = hasFlag(arguments, "--allow-cell");
    // Sized in advance so that each result has its slot: threads write to different elements, the
    // list does not grow under them, and the output keeps the order of the arguments whichever
    // lookup ends first.
    QList<std::optional<PlaceName>> names(positions.size());
    if (hasFlag(arguments, "--together")) {
        // All at once from several threads, as the sheet's rows ask.
        QList<QFuture<void>> futures;
        for (qsizetype i = 0; i < positions.size(); ++i) {
            // The index is captured by value because the loop variable moves on. The list is
            // shared by reference and must not be copied while the threads run, since writing to
            // an implicitly shared QList would detach it.
            futures.append(QtConcurrent::run([&names, &positions, allowCell, i] {
                names[i]
                    = PlaceNamer::shared().name(positions[i].first, positions[i].second, allowCell);
            }));
        }
        // Every thread has to be done before names is read, and before the locals they refer to go
        // out of scope.
        for (QFuture<void> &future : futures)
            future.waitForFinished();
    } else {
        for (qsizetype i = 0; i < positions.size(); ++i)
            names[i]
                = PlaceNamer::shared().name(positions[i].first, positions[i].second, allowCell);
    }
    QJsonArray result;
    for (const auto &name : names)
        result.append(placeJson(name));
    printJson(result);
    return 0;
}

int placesCommand(const QStringList &arguments)
{
    if (!arguments.isEmpty()) {
        bool latOk = false;
        bool lonOk = false;
        // The numbers are parsed before the count is checked; value() makes that harmless, as
        // missing arguments are empty texts that fail the conversion.
        const double lat = arguments.value(2).toDouble(&latOk);
        const double lon = arguments.value(3).toDouble(&lonOk);
        if (arguments.size() != 4 || arguments.at(0) != u"add" || !latOk || !lonOk)
            return fail("usage: places [add NAME LAT LON]", 2);
        QList<SavedPlace> places = loadSavedPlaces();
        // Each added place has a fresh id, so adding the same name twice leaves two entries.
        places.append({ QUuid::createUuid(), arguments.at(1), lat, lon });
        saveSavedPlaces(places);
        // The probe never runs an event loop to its quit, so the debounced write is made now.
        Preferences::shared().flush();
    }
    QJsonArray list;
    // Loaded again after an add, so the output shows what the store returns and not the list built
    // above.
    for (const SavedPlace &place : loadSavedPlaces()) {
        list.append(QJsonObject { { "id", place.id.toString(QUuid::WithoutBraces).toUpper() },
            { "name", place.name }, { "lat", place.lat }, { "lon", place.lon } });
    }
    printJson(list);
    return 0;
}

int coordinateCommand(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return fail("usage: coordinate TEXT", 2);
    const auto coordinate = parseTypedCoordinate(arguments.at(0));
    // Text that is not a coordinate is a valid outcome here: it prints null and ends with 0, so
    // tests can tell it from wrong usage.
    printJson(coordinate
            ? QJsonValue(QJsonObject { { "lat", coordinate->lat }, { "lon", coordinate->lon } })
            : QJsonValue(QJsonValue::Null));
    return 0;
}

// Runs the event loop until the sheet shows a notice.
QJsonValue awaitNotice(GeoSheet &sheet)
{
    QEventLoop loop;
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    // The signal also reports other changes of the sheet, so the loop ends only once a notice is
    // there.
    QObject::connect(&sheet, &GeoSheet::changed, &loop, [&] {
        if (sheet.notice)
            loop.quit();
    });
    // A notice that is already showing has sent its signal before the connection was made;
    // starting the loop would then wait for one that may not come.
    if (!sheet.notice)
        loop.exec();
    // Null means that the time limit passed without a notice.
    return sheet.notice ? QJsonValue(*sheet.notice) : QJsonValue(QJsonValue::Null);
}

int mapDropCommand(const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, { "--drag", "--select", "--at" });
    const QStringList at = optionValue(arguments, "--at").split(u',');
    bool latOk = false;
    bool lonOk = false;
    const GeoCoordinate point { at.value(0).toDouble(&latOk), at.value(1).toDouble(&lonOk) };
    if (positional.size() != 1 || !latOk || !lonOk || optionValue(arguments, "--drag").isEmpty())
        return fail("usage: mapdrop DIR --drag NAME [--select NAME,...] --at LAT,LON [--undo]", 2);
    AppState state;
    if (!openWithMetadata(state, absolutePath(positional.first())))
        return fail("the folder could not be read");
    GeoSheet sheet(state);
    sheet.setTimer([](int, const std::function<void()> &) {}); // notices stay until read
    const QStringList selected = optionValue(arguments, "--select").split(u',', Qt::SkipEmptyParts);
    std::shared_ptr<Photo> dragged;
    for (const auto &photo : state.photos()) {
        // The strip selection and the dragged photo are set independently, so a test can drag a
        // photo that is not among the selected ones.
        if (selected.contains(photo->name()))
            sheet.stripSel.insert(photo->id());
        if (photo->name() == optionValue(arguments, "--drag"))
            dragged = photo;
    }
    if (!dragged)
        return fail("no photo of that name");
    // Called once the selection is filled in, so that the sheet takes it into account before the
    // payload is made.
    sheet.update();
    const QString payload = sheet.stripDragPayload(dragged);
    const bool taken = sheet.dropOnMap({ payload }, point);
    QJsonObject result { { "payload", payload }, { "taken", taken },
        { "notice", QJsonValue::Null } };
    // A drop that was refused places nothing and has no notice to wait for; the notice then stays
    // null.
    if (taken) {
        result.insert("notice", awaitNotice(sheet));
        if (hasFlag(arguments, "--undo")) {
            // The placement's notice has to go first, otherwise awaitNotice would find it still
            // set and return it as the answer to the undo.
            sheet.notice.reset();
            sheet.undoLast();
            result.insert("undoNotice", awaitNotice(sheet));
        }
    }
    flushMarkWrites();
    printJson(result);
    return 0;
}

// "--region LAT,LON,DLAT,DLON": the region; none when absent; false when malformed.
bool regionOption(const QStringList &arguments, std::optional<GeoRegion> &region)
{
    const QString text = optionValue(arguments, "--region");
    if (text.isEmpty())
        return true;
    const QStringList parts = text.split(u',');
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts.value(i).toDouble(&ok);
        // The count is tested along with each number, so a text with five parts is refused in the
        // first round and one with three parts never reaches the region.
        if (!ok || parts.size() != 4)
            return false;
    }
    // Set only after all four numbers have parsed; on a malformed text the caller's region stays
    // as it was.
    region = GeoRegion { values[0], values[1], values[2], values[3] };
    return true;
}

int geoSearchCommand(const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, { "--region" });
    std::optional<GeoRegion> region;
    if (positional.size() != 1 || !regionOption(arguments, region))
        return fail("usage: geosearch TEXT [--region LAT,LON,DLAT,DLON]", 2);
    const QString text = positional.first();
    NominatimPlaceSearch service;
    QObject context;
    QEventLoop loop;
    // Empty stands for a failed search, while a present but empty list means that the search
    // worked and found nothing. The two print as "error" and as an empty "items".
    PlaceSearchService::Answer answer;
    service.search(text, region, 1, &context, [&](const PlaceSearchService::Answer &reply) {
        answer = reply;
        loop.quit();
    });
    loop.exec();
    if (!answer) {
        printJson(QJsonObject { { "error", true } });
        return 0;
    }
    QJsonArray items;
    for (const PlaceItem &place : *answer) {
        // A result without a name of its own is listed under the text that was searched for.
        items.append(QJsonObject { { "name", place.name.isEmpty() ? text : place.name },
            { "lat", place.coordinate.lat }, { "lon", place.coordinate.lon } });
    }
    printJson(QJsonObject { { "items", items } });
    return 0;
}

int geoCompleteCommand(const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, { "--region" });
    std::optional<GeoRegion> region;
    if (positional.size() != 1 || !regionOption(arguments, region))
        return fail("usage: geocomplete TEXT [--region LAT,LON,DLAT,DLON]", 2);
    PlaceCompleter completer(std::make_shared<PlaceSuggestionSearch>());
    QEventLoop loop;
    // An answer can arrive while another question is still open, so the loop ends only when the
    // completer has stopped asking.
    QObject::connect(&completer, &PlaceCompleter::answered, &loop, [&] {
        if (!completer.isAsking())
            loop.quit();
    });
    completer.update(positional.first(), region);
    // Some texts lead to no question at all; no answer would come then, so the loop is entered
    // only while one is pending.
    if (completer.isAsking())
        loop.exec();
    QJsonArray results;
    for (const PlaceSuggestion &suggestion : completer.results())
        results.append(
            QJsonObject { { "title", suggestion.title }, { "subtitle", suggestion.subtitle } });
    QJsonObject out { { "results", results } };
    // The key appears only when the service could not be reached, which separates that case from
    // an empty list of suggestions.
    if (completer.isUnreachable())
        out.insert("unreachable", true);
    printJson(out);
    return 0;
}

// One constant registers all the commands as it is initialised. The calls are joined with &&, so
// each has to return true for the ones after it to be registered.
const bool registered = registerProbeCommand("geo", "geo write|read|apply ...", &geoCommand)
    && registerProbeCommand("track", "track FILE...", &trackCommand)
    && registerProbeCommand("match",
        "match DIR [--track F]... [--photo-track] [--zone auto|S] [--shift S] [--gap MIN] "
        "[--no-keep]",
        &matchCommand)
    && registerProbeCommand(
        "placename", "placename [--allow-cell] [--together] LAT,LON...", &placeNameCommand)
    && registerProbeCommand("places", "places [add NAME LAT LON]", &placesCommand)
    && registerProbeCommand("coordinate", "coordinate TEXT", &coordinateCommand)
    && registerProbeCommand(
        "geosearch", "geosearch TEXT [--region LAT,LON,DLAT,DLON]", &geoSearchCommand)
    && registerProbeCommand(
        "geocomplete", "geocomplete TEXT [--region LAT,LON,DLAT,DLON]", &geoCompleteCommand)
    && registerProbeCommand("mapdrop",
        "mapdrop DIR --drag NAME [--select NAME,...] --at LAT,LON [--undo]", &mapDropCommand);

} // namespace
