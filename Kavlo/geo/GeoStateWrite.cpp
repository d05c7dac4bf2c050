// Placing photos on the map: writing positions and place names into their XMP, and undoing it.

#include "geo/GeoState.h"

#include "geo/GeoUndo.h"
#include "geo/PlaceNamer.h"
#include "geo/RouteMatching.h"
#include "marks/FileKinds.h"
#include "marks/XMPStore.h"
#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/PhotoMetaReader.h"

#include <QPointer>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentMap>

#include <numeric>
#include <tuple>

namespace {

// Given by both applyGeo and undoGeo when they are refused because an operation is in progress.
const QString kBusy = QStringLiteral("Espera a que termine lo que se está haciendo");

// `one` is the whole text for a single item, while `many` is glued to the number and so starts
// with a space: 3 gives "3 imágenes situadas". Zero takes the plural too.
QString countText(qsizetype n, const QString &one, const QString &many)
{
    return n == 1 ? one : QString::number(n) + many;
}

// What the background part of applyGeo hands back. `before`, `exifBefore` and `createdSidecars`
// hold one entry per photo, in the order of the work list, and are later joined to the photos by
// index. `failures` does not line up with them, as one photo can add several, so the failed photos
// are counted apart.
struct ApplyResult
{
    QList<std::pair<std::optional<GeoPoint>, IPTCData>> before;
    QList<ExifGPSDirectories> exifBefore;
    // Holds an empty string for a photo that got no new sidecar, to keep the indexes aligned.
    QStringList createdSidecars;
    QStringList failures;
    qsizetype failedPhotos = 0;
    int named = 0;
    QString unnamedWhy; // why the first photo without a place name has none
};

IPTCTarget targetOf(const Photo &photo)
{
    return { photo.files(), photo.url() };
}

// The instant the photo was taken, when its metadata knows it.
std::optional<QDateTime> captureInstant(const Photo &photo)
{
    const auto &meta = photo.meta();
    if (!meta || !meta->date || !meta->date->isValid())
        return std::nullopt;
    return trueCaptureInstant(*meta->date, meta->utcOffset, QTimeZone::systemTimeZone());
}

// The sidecar a photo's XMP goes to, when it has a file other than a JPEG.
std::optional<QString> sidecarOf(const IPTCTarget &target)
{
    // The first file that is not a JPEG decides. With a JPEG and a RAW, the JPEG is passed over
    // and the sidecar path is built from the primary file, or from the RAW itself when no primary
    // is set. JPEGs alone give none.
    for (const QString &file : target.files) {
        if (!FileKinds::jpegExtensions().contains(FileKinds::lowerExtension(file)))
            return IPTCTarget::sidecarPath(target.primary.isEmpty() ? file : target.primary);
    }
    return std::nullopt;
}

} // namespace

// applyGeo writes these keys and undoGeo puts the same ones back, so a key added here is covered
// by both.
const QSet<IPTCKey> &placeKeys()
{
    static const QSet<IPTCKey> keys = { IPTCKey::sublocation, IPTCKey::city, IPTCKey::state,
        IPTCKey::country, IPTCKey::countryCode };
    return keys;
}

// Compared with the result of FileKinds::lowerExtension, so entries must be in lower case and
// without the dot.
const QSet<QString> &geoVideoExtensions()
{
    static const QSet<QString> extensions = {
        QStringLiteral("mov"),
        QStringLiteral("mp4"),
        QStringLiteral("m4v"),
        QStringLiteral("mts"),
        QStringLiteral("m2ts"),
        QStringLiteral("avi"),
        QStringLiteral("mxf"),
    };
    return extensions;
}

// All five place keys are set, with an empty text for a part the place lacks.
IPTCData IPTCData::fromPlace(const PlaceName &place)
{
    IPTCData data;
    data.setText(IPTCKey::sublocation, place.sublocation.value_or(QString()));
    data.setText(IPTCKey::city, place.city.value_or(QString()));
    data.setText(IPTCKey::state, place.state.value_or(QString()));
    data.setText(IPTCKey::country, place.country.value_or(QString()));
    data.setText(IPTCKey::countryCode, place.countryCode.value_or(QString()));
    return data;
}

// Joins the two lists by position, so they must be in the same order; entries beyond the shorter
// list are dropped. The last two fields of each item stay empty here, and applyGeo fills them in
// afterwards.
QList<GeoUndo::Item> GeoUndo::makeItems(
    const QList<std::pair<std::shared_ptr<Photo>, IPTCTarget>> &placed,
    const QList<std::pair<std::optional<GeoPoint>, IPTCData>> &before)
{
    QList<Item> items;
    const qsizetype count = std::min(placed.size(), before.size());
    for (qsizetype i = 0; i < count; ++i)
        items.append(
            { placed[i].first, placed[i].second, before[i].first, before[i].second, {}, {} });
    return items;
}

void GeoState::openMap()
{
    // Not over another sheet, not while an operation runs, not in a folder without photos.
    if (!m_state.activeSheet() && !m_state.progress() && !m_state.photos().isEmpty())
        m_state.setActiveSheet(SheetKind::map);
}

void GeoState::applyGeo(const QList<std::pair<std::shared_ptr<Photo>, GeoPoint>> &plan,
    bool fillPlace,
    const std::function<void(const std::optional<GeoUndo> &, const QString &)> &done)
{
    // 1-2. Videos and offline photos are not candidates; the camera's own positions stay.
    qsizetype candidates = 0;
    // Filled side by side, so index i means the same photo in both. `work` carries copies of the
    // target, point and time, which lets the background task run without touching the Photo
    // objects.
    QList<std::pair<std::shared_ptr<Photo>, IPTCTarget>> toPlace;
    QList<std::tuple<IPTCTarget, GeoPoint, std::optional<QDateTime>>> work;
    for (const auto &[photo, point] : plan) {
        if (photo->offline()
            || geoVideoExtensions().contains(FileKinds::lowerExtension(photo->url())))
            continue;
        // Counted after videos and offline photos are dropped, so `skipped` covers only those with
        // the camera's GPS. A plan of 5 with one video and one camera position gives 4 candidates,
        // 3 to place and 1 skipped.
        ++candidates;
        // Missing metadata, or a flag that is not set, counts as no camera GPS, and the photo is
        // placed.
        if (photo->meta() && photo->meta()->cameraGPS.value_or(false))
            continue;
        toPlace.append({ photo, targetOf(*photo) });
        work.append({ targetOf(*photo), point, captureInstant(*photo) });
    }
    const qsizetype skipped = candidates - toPlace.size();
    const QString skipText = skipped == 1
        ? QStringLiteral("1 no se ha movido: tiene el GPS de la cámara")
        : QString::number(skipped)
            + QStringLiteral(" no se han movido: tienen el GPS de la cámara");

    // Here and in the busy case below, `done` is called at once, before applyGeo returns and
    // without any progress having been set.
    if (toPlace.isEmpty()) {
        const QString message = skipped == 0 ? QStringLiteral("No hay imágenes que situar")
            : skipped == 1 ? QStringLiteral("No se ha movido: tiene el GPS de la cámara")
                           : QStringLiteral("No se ha movido ninguna: tienen el GPS de la cámara");
        done(std::nullopt, message);
        return;
    }
    // The progress doubles as the lock between operations: applyGeo and undoGeo both refuse while
    // it is set. The test and the setting must stay together on the main thread, with no return to
    // the event loop between them.
    if (m_state.progress()) {
        done(std::nullopt, kBusy);
        return;
    }

    m_state.setProgress(OpProgress { fillPlace
            ? QStringLiteral("Situando las imágenes y poniendo el nombre del lugar")
            : QStringLiteral("Situando las imágenes"),
        0, work.size() });
    const QPointer<AppState> weak(&m_state.app());
    // Called from the background task, so the change is queued to the application state's thread.
    // By the time it is delivered the state may be gone or the progress cleared, and then it does
    // nothing.
    const auto report = [weak](qint64 handled) {
        QMetaObject::invokeMethod(
            weak.data(),
            [weak, handled] {
                if (weak && weak->progress())
                    weak->modifyProgress([handled](std::optional<OpProgress> &p) {
                        if (p)
                            p->done = handled;
                    });
            },
            Qt::QueuedConnection);
    };

    BackgroundTask::run(
        this, BackgroundTask::userInitiated(),
        [work, fillPlace, report] {
            ApplyResult result;
            for (qsizetype i = 0; i < work.size(); ++i) {
                const auto &[target, point, time] = work[i];
                const qsizetype failuresBefore = result.failures.size();
                // The old position, place fields and EXIF GPS must be read before the first write,
                // since they are what undoGeo puts back.
                const auto [iptc, position] = readXMPLocation(target);
                result.before.append({ position, iptc });
                result.exifBefore.append(readExifGPS(target));
                const std::optional<QString> sidecar = sidecarOf(target);
                // Must be noted before writing: afterwards a sidecar made here could not be told
                // from one that was already there, and undoing may remove only the former.
                const bool hadSidecar = sidecar && XMPStore::existingSidecar(*sidecar);
                result.failures += writeGeoXMP(GeoWrite { point, time, {} }, target);
                // A photo whose position could not be written gets no place name either.
                const bool placed = result.failures.size() == failuresBefore;
                if (fillPlace && placed) {
                    const PlaceNamer::Lookup lookup
                        = PlaceNamer::shared().lookup(point.lat, point.lon, true);
                    // A place without a name is not a failure: the position stays and only the
                    // first reason is kept for the message. An error while saving a name that was
                    // found does count as a failure, although the position is already written.
                    if (lookup.name) {
                        result.failures
                            += IPTCData::fromPlace(*lookup.name).save(placeKeys(), target);
                        ++result.named;
                    } else if (result.unnamedWhy.isEmpty()) {
                        result.unnamedWhy = lookup.why;
                    }
                }
                // Checked after both writes and also when one of them failed, because a sidecar
                // may have been made all the same.
                result.createdSidecars.append(
                    sidecar && !hadSidecar && XMPStore::existingSidecar(*sidecar) ? *sidecar
                                                                                  : QString());
                // Compares sizes so that a photo counts once however many errors it added: going
                // from 2 failures to 5 raises this by 1.
                if (result.failures.size() > failuresBefore)
                    ++result.failedPhotos;
                report(i + 1);
            }
            return result;
        },
        [this, toPlace, fillPlace, skipped, skipText, done](const ApplyResult &result) {
            // Cleared before `done` runs, so this operation's own progress does not make a
            // following undoGeo refuse.
            m_state.setProgress(std::nullopt);
            AppState::PhotoList photos;
            for (const auto &entry : toPlace)
                photos.append(entry.first);
            m_state.app().reloadMeta(photos, [toPlace, fillPlace, skipped, skipText, done, result] {
                const qsizetype placed = toPlace.size();
                QString message = countText(placed, QStringLiteral("1 imagen situada"),
                    QStringLiteral(" imágenes situadas"));
                // With 5 placed and 3 named it adds " (3 con nombre del lugar)"; with none named
                // it gives the first reason instead.
                if (fillPlace && result.named < placed) {
                    message += result.named == 0
                        ? QStringLiteral(" (sin nombre del lugar: ") + result.unnamedWhy + u')'
                        : QStringLiteral(" (%1 con nombre del lugar)").arg(result.named);
                }
                if (skipped > 0)
                    message += QStringLiteral(" · ") + skipText;
                // Any failure replaces the whole message, including the notes on names and skipped
                // photos. The number shown counts failures, whereas the step carries the number of
                // photos.
                if (!result.failures.isEmpty()) {
                    message = QStringLiteral("No se pudo guardar en %1: %2")
                                  .arg(result.failures.size())
                                  .arg(result.failures.first());
                }
                GeoUndo step { GeoUndo::makeItems(toPlace, result.before), fillPlace,
                    result.failedPhotos };
                // Fills the two fields makeItems left empty. `value(i)` gives an empty entry if a
                // list were shorter, instead of reading past its end.
                for (qsizetype i = 0; i < step.items.size(); ++i) {
                    step.items[i].exifBefore = result.exifBefore.value(i);
                    step.items[i].createdSidecar = result.createdSidecars.value(i);
                }
                done(step, message);
            });
        });
}

// Runs applyGeo's steps in reverse: the saved values are written back in the background, the
// progress is cleared, and `done` is called once the metadata has been re-read. The items are
// copied into the tasks, so the caller need not keep `step`.
void GeoState::undoGeo(
    const GeoUndo &step, const std::function<void(bool undone, const QString &)> &done)
{
    if (m_state.progress()) {
        done(false, kBusy);
        return;
    }
    m_state.setProgress(OpProgress { QStringLiteral("Deshaciendo"), 0, step.items.size() });
    BackgroundTask::run(
        this, BackgroundTask::userInitiated(),
        [items = step.items, filledPlace = step.filledPlace] {
            QStringList failures;
            for (const GeoUndo::Item &item : items) {
                // `item.geo` is empty for a photo that had no position before the step. A failure
                // does not stop the loop, so the remaining photos are still put back.
                failures += writeGeoXMP(
                    GeoWrite { item.geo, std::nullopt, item.exifBefore }, item.target);
                // Place fields are put back only if the step wrote them; otherwise later changes
                // to them would be overwritten with the old values.
                if (filledPlace)
                    failures += item.iptc.save(placeKeys(), item.target);
                // A sidecar the placing made goes again, once it holds nothing else.
                if (!item.createdSidecar.isEmpty())
                    removeBareSidecar(item.createdSidecar);
            }
            return failures;
        },
        [this, items = step.items, done](const QStringList &failures) {
            // Done even when some files failed, as otherwise a new attempt would be refused as
            // busy. All the photos are re-read too, since some may have been put back.
            m_state.setProgress(std::nullopt);
            AppState::PhotoList photos;
            for (const GeoUndo::Item &item : items)
                photos.append(item.photo);
            m_state.app().reloadMeta(photos, [count = items.size(), failures, done] {
                // A step that was not put back whole stays on offer, to be tried again.
                if (!failures.isEmpty()) {
                    done(false,
                        QStringLiteral("No se pudo deshacer en %1: %2")
                            .arg(failures.size())
                            .arg(failures.first()));
                    return;
                }
                done(true,
                    QStringLiteral("Deshecho: ")
                        + countText(count, QStringLiteral("1 imagen"), QStringLiteral(" imágenes"))
                        + QStringLiteral(" como estaban"));
            });
        });
}
