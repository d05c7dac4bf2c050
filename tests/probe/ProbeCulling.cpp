// Culling: a whole folder load as the window makes it, and keys sent to it.
//
//   load DIR [--sort KEY] [--desc] [--select FILE] [--storage folderFile|xmp]
//       Opens the folder and waits for its whole load (marks read, mirrored and folded back,
//       metadata read); the writes a load makes are flushed as at quit.
//   keys [--storage folderFile|xmp] DIR KEY...
//       Opens the folder, waits for the load, sends the keys (Qt names: "3", "Alt+4", "Right",
//       "Ctrl+A", "Shift+Tab"...) through the key handler and flushes the mark writes as at quit.
//
// Both print {"visible":[names],"current":name|null,"selection":[names],"marks":{name:{...}}}.
// --storage sets the "marksStorage" setting for this run only; --sort and --desc the sort of
// this run (not stored).

#include "ProbeSupport.h"
#include "ProbeRegistry.h"

#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/CullingKeys.h"
#include "model/Photo.h"
#include "model/SortKey.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

QJsonObject record(const AppState &state)
{
    QJsonArray visible;
    QJsonArray selection;
    QJsonObject marks;
    for (const std::shared_ptr<Photo> &photo : state.visible()) {
        visible.append(photo->name());
        if (state.selection().contains(photo->id()))
            selection.append(photo->name());
    }
    for (const std::shared_ptr<Photo> &photo : state.photos())
        marks.insert(photo->name(), marksJson(photo->marks()));
    const std::shared_ptr<Photo> current = state.current();
    return QJsonObject {
        { QStringLiteral("visible"), visible },
        { QStringLiteral("current"), current ? QJsonValue(current->name()) : QJsonValue() },
        { QStringLiteral("selection"), selection },
        { QStringLiteral("marks"), marks },
    };
}

int loadCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--sort"), QStringLiteral("--select"),
        QStringLiteral("--storage") };
    const QStringList positional = positionalArguments(arguments, valued);
    if (positional.size() != 1)
        return fail(QStringLiteral("usage: load DIR [--sort KEY] [--desc] [--select FILE] "
                                   "[--storage folderFile|xmp]"),
            2);
    const QString storage = optionValue(arguments, QStringLiteral("--storage"));
    if (!validStorage(storage))
        return fail(QStringLiteral("unknown storage: %1").arg(storage), 2);
    const QString folder = absolutePath(positional.first());
    if (!isFolder(folder))
        return fail(QStringLiteral("not a folder: %1").arg(folder), 2);
    StorageForRun storageForRun(storage);

    AppState state;
    if (hasFlag(arguments, QStringLiteral("--sort"))) {
        const QString raw = optionValue(arguments, QStringLiteral("--sort"));
        const std::optional<SortKey> key = SortKeys::fromRaw(raw);
        if (!key)
            return fail(QStringLiteral("unknown sort key: %1").arg(raw), 2);
        state.setSortKey(*key);
    }
    state.setSortAscending(!hasFlag(arguments, QStringLiteral("--desc")));
    if (hasFlag(arguments, QStringLiteral("--select")))
        state.setPendingSelect(absolutePath(optionValue(arguments, QStringLiteral("--select"))));
    if (!openAndWait(state, folder))
        return fail(QStringLiteral("the load did not finish"));
    flushMarkWrites();
    printJson(record(state));
    return 0;
}

int keysCommand(const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, { QStringLiteral("--storage") });
    if (positional.isEmpty())
        return fail(QStringLiteral("usage: keys [--storage folderFile|xmp] DIR KEY..."), 2);
    const QString storage = optionValue(arguments, QStringLiteral("--storage"));
    if (!validStorage(storage))
        return fail(QStringLiteral("unknown storage: %1").arg(storage), 2);
    const QString folder = absolutePath(positional.first());
    if (!isFolder(folder))
        return fail(QStringLiteral("not a folder: %1").arg(folder), 2);
    std::vector<std::unique_ptr<QKeyEvent>> events;
    for (qsizetype i = 1; i < positional.size(); ++i) {
        std::unique_ptr<QKeyEvent> event = CullingKeys::eventFromName(positional.at(i));
        if (!event)
            return fail(QStringLiteral("unknown key: %1").arg(positional.at(i)), 2);
        events.push_back(std::move(event));
    }
    StorageForRun storageForRun(storage);

    AppState state;
    if (!openAndWait(state, folder))
        return fail(QStringLiteral("the load did not finish"));
    for (const std::unique_ptr<QKeyEvent> &event : events)
        state.handleKey(*event);
    flushMarkWrites();
    printJson(record(state));
    return 0;
}

const bool registered = registerProbeCommand(QStringLiteral("load"),
                            QStringLiteral("load DIR [--sort KEY] [--desc] [--select FILE] "
                                           "[--storage folderFile|xmp]"),
                            &loadCommand)
    && registerProbeCommand(QStringLiteral("keys"),
        QStringLiteral("keys [--storage folderFile|xmp] DIR KEY..."), &keysCommand);

} // namespace
