// Camera clock offsets from the command line: the cameras of a folder, applying an offset set
// to it, and the offset texts.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "marks/FlushMarkWrites.h"
#include "model/CoreState.h"
#include "model/DateFormatter.h"
#include "model/Photo.h"
#include "model/SortKey.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"
#include "tether/CameraOffsets.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <cmath>

namespace {

// Implements three commands that work on camera clock offsets and print JSON. The folder commands
// build a CoreState, go through openFolder, which hands back an error text or nothing, and then
// read their results from the loaded state. The sync command checks its settings before the state
// exists, fixes the sort before the folder opens, and after an apply waits for the new order
// before it prints. The text command needs no state and formats its arguments directly. The
// constants at the end register the commands during static initialisation.
QJsonValue dateJson(const QList<QDateTime> &dates, bool last)
{
    // No dates gives JSON null. The ends are taken by position without sorting, so the list's own
    // order decides which date is first.
    if (dates.isEmpty())
        return QJsonValue();
    return dateTimeFormatter().string(last ? dates.last() : dates.first());
}

// The folder of the arguments, opened (with its subfolders' photos when asked) and loaded with
// its marks and metadata.
std::optional<QString> openFolder(
    CoreState &state, const QStringList &arguments, const QStringList &valued)
{
    // Options that take a value must be in `valued`, or their values would count as folders: in
    // "DIR --set K=5", "K=5" would be a second positional argument.
    const QStringList positional = positionalArguments(arguments, valued);
    if (positional.size() != 1)
        return QStringLiteral("one folder expected");
    const QString folder = absolutePath(positional.first());
    if (!isFolder(folder))
        return QStringLiteral("not a folder: %1").arg(folder);
    if (!openAndWait(state, folder, hasFlag(arguments, QStringLiteral("--subfolders"))))
        return QStringLiteral("the load did not finish");
    // An empty result means success; a held string is the error to print.
    return std::nullopt;
}

// Lists the cameras without changing any offset. An openFolder error, even an unfinished load,
// ends it with status 2.
int camerasCommand(const QStringList &arguments)
{
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    if (const std::optional<QString> error = openFolder(state, arguments, {}))
        return fail(*error, 2);
    QJsonArray cameras;
    // A camera without a serial gets JSON null rather than an empty string, so the two stay
    // distinct.
    for (const CameraInfo &camera : folderCameras(state.app())) {
        cameras.append(QJsonObject {
            { QStringLiteral("id"), camera.id },
            { QStringLiteral("name"), camera.name },
            { QStringLiteral("serial"), camera.serial ? QJsonValue(*camera.serial) : QJsonValue() },
            { QStringLiteral("photos"), int(camera.photos.size()) },
            { QStringLiteral("first"), dateJson(camera.rawDates, false) },
            { QStringLiteral("last"), dateJson(camera.rawDates, true) },
        });
    }
    printJson(QJsonObject { { QStringLiteral("cameras"), cameras } });
    return 0;
}

// "KEY=SECONDS": the key may itself hold "=", the number is after the last one.
std::optional<std::pair<QString, double>> parseSetting(const QString &text)
{
    const qsizetype equals = text.lastIndexOf(QLatin1Char('='));
    // Covers both a missing "=" (-1) and an empty key (0).
    if (equals <= 0)
        return std::nullopt;
    bool ok = false;
    // The C locale keeps the decimal point whatever the system language: "A=B=-3.5" gives key
    // "A=B" and -3.5 seconds.
    const double seconds = QLocale::c().toDouble(text.mid(equals + 1), &ok);
    if (!ok)
        return std::nullopt;
    return std::make_pair(text.left(equals), seconds);
}

// With neither --set nor --clear this only reports: the toast is null, and the offsets and order
// are those the state holds after the load.
int cameraSyncCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--sort"), QStringLiteral("--set") };
    const bool clear = hasFlag(arguments, QStringLiteral("--clear"));
    CameraOffsets offsets;
    // --clear by itself is already a change to apply: an empty set of offsets.
    bool apply = clear;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String("--set"))
            continue;
        const auto setting = parseSetting(arguments.at(i + 1));
        if (!setting)
            return fail(QStringLiteral("--set takes KEY=SECONDS"), 2);
        offsets.insert(setting->first, setting->second);
        apply = true;
    }
    // Done after the loop so that --clear wins wherever it stands: "--set A=5 --clear" applies an
    // empty set. A malformed --set has still failed by then.
    if (clear)
        offsets.clear();

    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    if (hasFlag(arguments, QStringLiteral("--sort"))) {
        const QString sort = optionValue(arguments, QStringLiteral("--sort"));
        if (sort != QLatin1String("date") && sort != QLatin1String("name"))
            return fail(QStringLiteral("--sort takes date or name"), 2);
        // Set before the folder opens. The direction is fixed too, so the printed order does not
        // depend on the one the state started with.
        state.setSortKey(sort == QLatin1String("date") ? SortKey::captureDate : SortKey::name);
        state.setSortAscending(true);
    }
    if (const std::optional<QString> error = openFolder(state, arguments, valued))
        return fail(*error, 2);

    QJsonValue toast;
    if (apply) {
        QEventLoop loop;
        bool sorted = false;
        // Connected before the apply, because the signal may come while that call is still
        // running. A quit before exec() does not stop the later exec(), so the flag records that
        // the sort has already happened.
        QObject::connect(&state, &CoreState::photosChanged, &loop, [&loop, &sorted] {
            sorted = true;
            loop.quit();
        });
        applyCameraOffsets(state.app(), offsets);
        // Copied before the event loop runs, since the toast may change or go away while waiting.
        if (state.toast())
            toast = state.toast()->message;
        // Under the capture-date sort the photos are sorted again after the apply returned.
        if (state.sortKey() == SortKey::captureDate && !sorted) {
            // Limits the wait to 60 seconds. Both the timer and the signal end the loop, and only
            // the flag tells which one did.
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
            if (!sorted)
                return fail(QStringLiteral("the photos were not sorted again"));
        }
        flushMarkWrites();
    }

    QJsonObject stored;
    // Read back from the state, not from the arguments, so the output shows what the apply really
    // left there.
    const CameraOffsets &current = state.cameraOffsets();
    for (auto it = current.cbegin(); it != current.cend(); ++it)
        stored.insert(it.key(), it.value());
    QJsonArray order;
    for (const std::shared_ptr<Photo> &photo : state.visible())
        order.append(photo->name());
    printJson(QJsonObject {
        { QStringLiteral("toast"), toast },
        { QStringLiteral("offsets"), stored },
        { QStringLiteral("order"), order },
    });
    return 0;
}

// One bad argument fails the whole command before anything is printed; no arguments give an empty
// array. Negative numbers work because the arguments are not filtered as options.
int clockOffsetCommand(const QStringList &arguments)
{
    QJsonArray texts;
    for (const QString &argument : arguments) {
        bool ok = false;
        const double seconds = QLocale::c().toDouble(argument, &ok);
        // The parser accepts "inf" and "nan" as numbers, so a successful parse is not enough.
        if (!ok || !std::isfinite(seconds))
            return fail(QStringLiteral("not a number of seconds: %1").arg(argument), 2);
        texts.append(formatClockOffset(seconds));
    }
    printJson(texts);
    return 0;
}

const bool registeredCameras = registerProbeCommand(
    QStringLiteral("cameras"), QStringLiteral("cameras DIR [--subfolders]"), &camerasCommand);
const bool registeredSync = registerProbeCommand(QStringLiteral("camerasync"),
    QStringLiteral("camerasync DIR [--subfolders] [--sort date|name] [--set KEY=SECONDS]... "
                   "[--clear]"),
    &cameraSyncCommand);
const bool registeredOffsets = registerProbeCommand(
    QStringLiteral("clockoffset"), QStringLiteral("clockoffset SECONDS..."), &clockOffsetCommand);

} // namespace
