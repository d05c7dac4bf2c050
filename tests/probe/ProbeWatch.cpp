// The open folder following the disk: the comparison a rescan makes, and a folder watched while
// other programs change it.
//
//   folderdiff DIR [--known FILE]... [--pending FILE=SIZE]...
//       One comparison of the folder's media files with the files of its photos (--known) and
//       the sizes the previous rescan recorded (--pending):
//       {"ready":[paths],"growing":{path:size},"gone":[paths],"subfolders":[paths]|null}.
//   follow DIR [--seconds N] [--storage folderFile|xmp]
//       Opens the folder as the window does and watches it for N seconds (5 by default),
//       printing a line {"photos":[names],"new":[names],"newCount":n,"toast":text|null} each time
//       its photo list changes, and at the end {"photos":[...],"marks":{name:{...}},
//       "growing":{path:size}}. Marks writes are flushed as at quit.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/Toast.h"
#include "navigation/FolderDiff.h"
#include "navigation/LiveFolder.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>

namespace {

// Takes its own copy to sort. The callers pass the values of sets, which have no fixed order, so
// sorting makes the output comparable between runs.
QJsonArray sortedArray(QStringList paths)
{
    std::sort(paths.begin(), paths.end());
    return QJsonArray::fromStringList(paths);
}

QJsonObject sizesJson(const QHash<QString, qint64> &sizes)
{
    QJsonObject object;
    // JSON numbers are doubles, exact for whole sizes up to 2^53 bytes. The hash's order does not
    // show, as QJsonObject keeps its keys sorted.
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        object.insert(it.key(), double(it.value()));
    return object;
}

// Walks the arguments by hand because --known and --pending may be repeated, gathers them into a
// set and a hash, and makes a single diffFolder call. File paths are made absolute the same way as
// the folder, so that both sides compare as equal text.
int folderDiffCommand(const QStringList &arguments)
{
    QStringList positional;
    QSet<QString> known;
    QHash<QString, qint64> pending;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // An option in last place has no value to take, so it drops to the "--" branch and is
        // reported as unknown. Otherwise ++i consumes the next argument, even one that starts with
        // "--".
        if (argument == QLatin1String("--known") && i + 1 < arguments.size()) {
            known.insert(absolutePath(arguments.at(++i)));
        } else if (argument == QLatin1String("--pending") && i + 1 < arguments.size()) {
            const QString value = arguments.at(++i);
            // The last '=' splits the value, so names may contain one: "a=b.jpg=120" gives
            // "a=b.jpg" and 120. With no '=' or nothing before it, ok stays false and the value is
            // refused, as is a size that is not a number.
            const qsizetype equals = value.lastIndexOf(QLatin1Char('='));
            bool ok = false;
            const qint64 size = equals > 0 ? value.mid(equals + 1).toLongLong(&ok) : 0;
            if (!ok)
                return fail(QStringLiteral("--pending wants FILE=SIZE: %1").arg(value), 2);
            // A file given twice keeps the last size.
            pending.insert(absolutePath(value.left(equals)), size);
        } else if (argument.startsWith(QLatin1String("--"))) {
            return fail(QStringLiteral("unknown option: %1").arg(argument), 2);
        } else {
            positional.append(argument);
        }
    }
    if (positional.size() != 1)
        return fail(QStringLiteral("usage: folderdiff DIR [--known FILE]... "
                                   "[--pending FILE=SIZE]..."),
            2);
    const FolderDiff diff = diffFolder(absolutePath(positional.first()), known, pending);
    // Subfolders keep the order diffFolder gave them, unlike the sorted lists. A missing list
    // prints as null, distinct from an empty array.
    printJson(QJsonObject {
        { QStringLiteral("ready"), sortedArray(diff.ready.values()) },
        { QStringLiteral("growing"), sizesJson(diff.growing) },
        { QStringLiteral("gone"), sortedArray(diff.gone.values()) },
        { QStringLiteral("subfolders"),
            diff.subfolders ? QJsonValue(QJsonArray::fromStringList(*diff.subfolders))
                            : QJsonValue() },
    });
    return 0;
}

// One snapshot of the state, names in the order of its photo list. followCommand prints it once
// after the load and again for each photosChanged.
QJsonObject photosLine(const AppState &state)
{
    QJsonArray photos;
    QJsonArray fresh;
    for (const std::shared_ptr<Photo> &photo : state.photos()) {
        photos.append(photo->name());
        if (photo->isNew())
            fresh.append(photo->name());
    }
    return QJsonObject {
        { QStringLiteral("photos"), photos },
        { QStringLiteral("new"), fresh },
        { QStringLiteral("newCount"), state.newCount() },
        { QStringLiteral("toast"),
            state.toast() ? QJsonValue(state.toast()->message) : QJsonValue() },
    };
}

// Runs the same event loop twice: first until the folder has loaded, then for the watching period,
// during which the queued photosChanged handler prints its lines. The final summary is built after
// the second run, when no more of those lines can be delivered.
int followCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--seconds"), QStringLiteral("--storage") };
    const QStringList positional = positionalArguments(arguments, valued);
    // Starts true so that the default of 5 passes the check; toInt clears it when --seconds is not
    // a number. Zero is accepted, a negative count is not.
    bool ok = true;
    const int seconds = hasFlag(arguments, QStringLiteral("--seconds"))
        ? optionValue(arguments, QStringLiteral("--seconds")).toInt(&ok)
        : 5;
    const QString storage = optionValue(arguments, QStringLiteral("--storage"));
    if (positional.size() != 1 || !ok || seconds < 0 || !validStorage(storage))
        return fail(
            QStringLiteral("usage: follow DIR [--seconds N] [--storage folderFile|xmp]"), 2);
    const QString folder = absolutePath(positional.first());
    if (!isFolder(folder))
        return fail(QStringLiteral("not a folder: %1").arg(folder), 2);
    // Declared before the state, so it is destroyed after it: the run's storage mode is in force
    // for the state's whole life, and the earlier one returns on the failing exits below too.
    StorageForRun storageForRun(storage);

    AppState state;
    QEventLoop loop;
    bool loaded = false;
    QObject::connect(&state, &AppState::folderLoaded, &loop, [&] {
        loaded = true;
        loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    state.goToFolder(folder, false, false);
    loop.exec();
    // The load and the two-minute timer both leave the loop through quit(); only the flag tells
    // them apart.
    if (!loaded)
        return fail(QStringLiteral("the load did not finish"));

    // Printed before photosChanged is connected, so the first line is the list as loaded and later
    // ones are changes to it.
    printJson(photosLine(state));
    // Queued: the line shows the list once the change is complete (counted and announced).
    QObject::connect(
        &state, &AppState::photosChanged, &loop, [&state] { printJson(photosLine(state)); },
        Qt::QueuedConnection);
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    // Done while the state and the run's storage setting still exist, and before the marks are
    // read for the summary.
    flushMarkWrites();
    QJsonObject marks;
    QJsonArray photos;
    for (const std::shared_ptr<Photo> &photo : state.photos()) {
        photos.append(photo->name());
        // Keyed by file name alone, without the folder; a photo without marks still gets an entry,
        // an empty object.
        marks.insert(photo->name(), marksJson(photo->marks()));
    }
    printJson(QJsonObject {
        { QStringLiteral("photos"), photos },
        { QStringLiteral("marks"), marks },
        { QStringLiteral("growing"), sizesJson(state.liveFolder().watchPending()) },
    });
    return 0;
}

// Runs during static initialisation, which is what makes the commands known. With &&, "follow" is
// registered only if registering "folderdiff" returned true.
const bool registered
    = registerProbeCommand(QStringLiteral("folderdiff"),
          QStringLiteral("folderdiff DIR [--known FILE]... [--pending FILE=SIZE]..."),
          &folderDiffCommand)
    && registerProbeCommand(QStringLiteral("follow"),
        QStringLiteral("follow DIR [--seconds N] [--storage folderFile|xmp]"), &followCommand);

} // namespace
