/*
 * Reads single settings from a preferences store, each through a small typed helper that puts the
 * default in place of a value the store does not give. Two readers do more: the sharpness setting
 * is turned into numbers for Photo::sharpnessVerdict, and the preview size may be worked out from
 * a screen. The key texts are the link to what is already stored, so renaming one makes its reader
 * return the default.
 */
#include "model/Prefs.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// Shared by sharpSensitivity and sharpnessThreshold, so that one setting moves the limits for
// faces and for whole photos together.
const QString kSharpSensitivity = QStringLiteral("sharpSensitivity");
// Both the answer when no screen is known and the ceiling for a size taken from the screen; an
// explicit "5120" is not held to it.
constexpr qint64 kPreviewCap = 3840;

bool storedBool(const Preferences &store, const QString &key, bool fallback)
{
    return store.boolValue(key).value_or(fallback);
}

qint64 storedInteger(const Preferences &store, const QString &key, qint64 fallback)
{
    return store.integer(key).value_or(fallback);
}

double storedDouble(const Preferences &store, const QString &key, double fallback)
{
    return store.doubleValue(key).value_or(fallback);
}

// The screen of the window with the keyboard focus, else the primary screen, else the first.
std::optional<Prefs::ScreenMetrics> mainScreen()
{
    // Screens exist only under a QGuiApplication; with a plain QCoreApplication, or no application
    // object, the cast gives null and no screen is reported.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    QScreen *screen = nullptr;
    if (const QWindow *focus = QGuiApplication::focusWindow())
        screen = focus->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        const QList<QScreen *> screens = QGuiApplication::screens();
        screen = screens.isEmpty() ? nullptr : screens.first();
    }
    if (!screen)
        return std::nullopt;
    return Prefs::ScreenMetrics { QSizeF(screen->geometry().size()), screen->devicePixelRatio() };
}

} // namespace

namespace Prefs {

// With equal limits the middle verdict cannot occur: under "normal" a face at 0.99 is blurred and
// one at 1.0 sharp. Under "strict" 1.03 lands in the middle, under "loose" 0.95 does.
SharpLimits sharpSensitivity(const Preferences &store)
{
    const QString text = store.string(kSharpSensitivity).value_or(QStringLiteral("normal"));
    if (text == QLatin1String("strict"))
        return { 1.0, 1.07 };
    if (text == QLatin1String("loose"))
        return { 0.93, 0.97 };
    return { 1.0, 1.0 };
}

// Photo::sharpnessVerdict calls a photo sharp from 2.5 times this value, so changing a number here
// moves both limits: 110 gives 275, 180 gives 450 and 60 gives 150.
double sharpnessThreshold(const Preferences &store)
{
    const QString text = store.string(kSharpSensitivity).value_or(QStringLiteral("normal"));
    if (text == QLatin1String("strict"))
        return 180;
    if (text == QLatin1String("loose"))
        return 60;
    return 110;
}

double burstGap(const Preferences &store)
{
    return storedDouble(store, QStringLiteral("burstGap"), 1.0);
}

qint64 burstMin(const Preferences &store)
{
    return storedInteger(store, QStringLiteral("burstMin"), 3);
}

bool analyzeSharpness(const Preferences &store)
{
    return storedBool(store, QStringLiteral("analyzeSharpness"), true);
}

qint64 prefetchAhead(const Preferences &store)
{
    return storedInteger(store, QStringLiteral("prefetchAhead"), 3);
}

// Looks the screen up at each call, even when the stored text names a fixed size, and asks
// QGuiApplication for it, so it belongs on the GUI thread.
qint64 previewResolution(const Preferences &store)
{
    return previewResolution(store, mainScreen());
}

qint64 previewResolution(const Preferences &store, const std::optional<ScreenMetrics> &screen)
{
    const QString text
        = store.string(QStringLiteral("previewResolution")).value_or(QStringLiteral("screen"));
    if (text == QLatin1String("2560"))
        return 2560;
    if (text == QLatin1String("3840"))
        return 3840;
    if (text == QLatin1String("5120"))
        return 5120;
    if (!screen)
        return kPreviewCap;
    // Device-independent size times ratio gives real pixels: 1440 x 900 at 1.5 gives 2160, and
    // 1920 x 1080 at 2 reaches the cap of 3840.
    const double longSide
        = std::max(screen->size.width(), screen->size.height()) * screen->devicePixelRatio;
    // Written as "not below" so that a value that is not a number also ends at the cap and never
    // reaches the integer conversion.
    if (!(longSide < double(kPreviewCap)))
        return kPreviewCap;
    // Fractions are dropped, so 2560.5 gives 2560. A default ScreenMetrics has the invalid size -1
    // x -1, which the lower bound turns into 0.
    return qint64(std::trunc(std::max(0.0, longSide)));
}

bool toggleSameKey(const Preferences &store)
{
    return storedBool(store, QStringLiteral("toggleSameKey"), true);
}

bool keepZoom(const Preferences &store)
{
    return storedBool(store, QStringLiteral("keepZoom"), true);
}

bool watchFolder(const Preferences &store)
{
    return storedBool(store, QStringLiteral("watchFolder"), true);
}

bool confirmTrash(const Preferences &store)
{
    return storedBool(store, QStringLiteral("confirmTrash"), true);
}

qint64 cacheDays(const Preferences &store)
{
    return storedInteger(store, QStringLiteral("cacheDays"), 90);
}

bool reopenLastFolder(const Preferences &store)
{
    return storedBool(store, QStringLiteral("reopenLastFolder"), true);
}

bool offerIngest(const Preferences &store)
{
    return storedBool(store, QStringLiteral("offerIngest"), true);
}

double zoomKeyPercent(const Preferences &store)
{
    return storedDouble(store, QStringLiteral("zoomKeyPercent"), 100.0);
}

bool notifyNew(const Preferences &store)
{
    return storedBool(store, QStringLiteral("notifyNew"), true);
}

bool followNew(const Preferences &store)
{
    return storedBool(store, QStringLiteral("followNew"), false);
}

// Comes back as a 64-bit number without a range check, so a caller must check it before narrowing
// it to a 16-bit port.
qint64 ftpPort(const Preferences &store)
{
    return storedInteger(store, QStringLiteral("cam.ftpPort"), 2121);
}

} // namespace Prefs
