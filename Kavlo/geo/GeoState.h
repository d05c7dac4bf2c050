#pragma once

#include "marks/GeoXMP.h"
#include "model/PhotoList.h"

#include <QObject>

#include <functional>
#include <optional>
#include <utility>

class CoreState;
struct GeoUndo;

// Geotagging from the window: the map sheet, writing the planned positions into the photos'
// XMP and undoing such a step. Owned by the application state and reached as `state.geo()`;
// main thread only.
class GeoState final : public QObject
{
    Q_OBJECT

public:
    explicit GeoState(CoreState &state);
    ~GeoState() override;

    // ---- Operations ----------------------------------------------------------------------

    // Opens the map sheet when the state can act.
    void openMap();
    // Writes each photo's new position into its XMP (videos, offline photos and positions from
    // the camera's own GPS are left alone), with the place's name in the five IPTC place fields
    // when `fillPlace` is on, one photo after another off the main thread; then re-reads their
    // metadata. The files of one photo (a RAW's sidecar and its JPEG) are written all or none,
    // the JPEG files' EXIF GPS with their XMP. `done` runs on the main thread with the step to
    // undo it (none when nothing was written; its `failed` counts the photos left unwritten)
    // and the message for the user.
    void applyGeo(const QList<std::pair<std::shared_ptr<Photo>, GeoPoint>> &plan, bool fillPlace,
        const std::function<void(const std::optional<GeoUndo> &, const QString &)> &done);
    // Puts back the positions (and place fields, when the step filled them) of a step, and
    // removes the sidecars it created. `done` runs on the main thread with whether the step was
    // undone (not while another operation runs, nor when a file could not be put back) and the
    // message for the user.
    void undoGeo(
        const GeoUndo &step, const std::function<void(bool undone, const QString &)> &done);

private:
    CoreState &m_state;
};
