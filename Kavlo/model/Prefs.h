#pragma once

#include "platform/prefs/Preferences.h"

#include <QSizeF>
#include <QtGlobal>

#include <optional>

// The stored settings that code outside the settings panes needs, one reader per setting, each
// with the default its pane shows. A reader reads its key at every call and keeps nothing; a
// missing key, or a value of another kind (a text under a Boolean key, 2.5 under an integer
// key), gives the default; values are returned as stored, never clamped to what a pane offers.
namespace Prefs {

// The two limits of a measured face's sharpness: below `lower` the lowest of three levels,
// below `upper` the middle one.
struct SharpLimits
{
    double lower = 1.0;
    double upper = 1.0;

    bool operator==(const SharpLimits &) const = default;
};

// The screen a preview is sized for: its size in device-independent pixels and its pixels per
// device-independent pixel.
struct ScreenMetrics
{
    QSizeF size;
    qreal devicePixelRatio = 1.0;
};

// "sharpSensitivity": "strict" (1.0, 1.07), "loose" (0.93, 0.97), else (1.0, 1.0).
SharpLimits sharpSensitivity(const Preferences &store = Preferences::shared());
// "sharpSensitivity": "strict" 180, "loose" 60, else 110.
double sharpnessThreshold(const Preferences &store = Preferences::shared());
// "burstGap", seconds between the frames of a burst; 1.0.
double burstGap(const Preferences &store = Preferences::shared());
// "burstMin", frames per burst; 3.
qint64 burstMin(const Preferences &store = Preferences::shared());
// "analyzeSharpness"; true.
bool analyzeSharpness(const Preferences &store = Preferences::shared());
// "prefetchAhead", previews prefetched ahead in the large view; 3.
qint64 prefetchAhead(const Preferences &store = Preferences::shared());
// "previewResolution": "2560", "3840" and "5120" give those; any other text, and none, the
// screen's long side in pixels (previewResolutionFor) on the screen of the window with the
// keyboard focus, else the primary screen, else the first.
qint64 previewResolution(const Preferences &store = Preferences::shared());
// The same for a given screen; no screen gives 3840.
qint64 previewResolution(const Preferences &store, const std::optional<ScreenMetrics> &screen);
// "toggleSameKey"; true.
bool toggleSameKey(const Preferences &store = Preferences::shared());
// "keepZoom"; true.
bool keepZoom(const Preferences &store = Preferences::shared());
// "watchFolder"; true.
bool watchFolder(const Preferences &store = Preferences::shared());
// "confirmTrash"; true.
bool confirmTrash(const Preferences &store = Preferences::shared());
// "cacheDays", the age in days past which disk cache files are pruned; 90.
qint64 cacheDays(const Preferences &store = Preferences::shared());
// "reopenLastFolder"; true.
bool reopenLastFolder(const Preferences &store = Preferences::shared());
// "offerIngest"; true.
bool offerIngest(const Preferences &store = Preferences::shared());
// "zoomKeyPercent", the zoom of the zoom key in percent; 100.0.
double zoomKeyPercent(const Preferences &store = Preferences::shared());
// "notifyNew"; true.
bool notifyNew(const Preferences &store = Preferences::shared());
// "followNew"; false.
bool followNew(const Preferences &store = Preferences::shared());
// "cam.ftpPort", the control port of the built-in FTP server as entered; 2121 (ports below 1024
// need privileges on Linux).
qint64 ftpPort(const Preferences &store = Preferences::shared());

} // namespace Prefs
