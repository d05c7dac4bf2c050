// kavlo-probe subcommands of automatic preselection and taste learning.
//
//   preselect DIR [--selection FILE…] [--sensitivity N] [--per-group N] [--drop-blurry 0|1]
//       [--drop-eyes 0|1] [--always-one 0|1] [--chosen N] [--rest N] [--reject N]
//       [--keep-existing 0|1] [--show-chosen 0|1]
//       {"toast", "groups": [[names]], "chosen", "rest", "aside", "selection", "visible"}: a run
//       over the folder with the stored options and the flags over them (over the selected files
//       when two or more are given), awaited, with the marks written.
//   taste learn DIR | score DIR | forget | status | autolearn DIR [--twice]
//       {"message", "counts": [total, picked], "model": {"length", "samples", "picked",
//       "accuracy"} | null}, with "scores": {name: n} after score and "toasts" after autolearn
//       (which opens DIR and then leaves it for an empty folder; twice with --twice).

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "marks/FileKinds.h"
#include "marks/FlushMarkWrites.h"
#include "model/CoreState.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"
#include "preselect/Preselection.h"
#include "preselect/PreselectOptions.h"
#include "preselect/PreselectRun.h"
#include "preselect/TasteCenter.h"
#include "preselect/TasteStore.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

namespace {

constexpr int kWaitMs = 600000;

QJsonArray namesOf(const PhotoList &photos, const QList<int> &indices)
{
    QJsonArray names;
    for (const int index : indices)
        names.append(photos.at(index)->name());
    return names;
}

// The files after --selection, up to the next option.
QStringList selectionArguments(const QStringList &arguments)
{
    QStringList files;
    const qsizetype start = arguments.indexOf(QStringLiteral("--selection"));
    for (qsizetype i = start + 1; start >= 0 && i < arguments.size(); ++i) {
        if (arguments.at(i).startsWith(QStringLiteral("--")))
            break;
        files.append(absolutePath(arguments.at(i)));
    }
    return files;
}

bool applyFlags(const QStringList &arguments, PreselectOptions &options)
{
    const std::pair<const char *, qint64 *> integers[] = {
        { "--sensitivity", &options.sensitivity },
        { "--per-group", &options.perGroup },
        { "--chosen", &options.chosenColor },
        { "--rest", &options.restColor },
        { "--reject", &options.rejectColor },
    };
    for (const auto &[name, field] : integers) {
        const QString value = optionValue(arguments, QLatin1String(name));
        if (value.isEmpty())
            continue;
        bool ok = false;
        *field = value.toLongLong(&ok);
        if (!ok)
            return false;
    }
    const std::pair<const char *, bool *> booleans[] = {
        { "--drop-blurry", &options.dropBlurry },
        { "--drop-eyes", &options.dropEyes },
        { "--always-one", &options.alwaysOne },
        { "--keep-existing", &options.keepExisting },
        { "--show-chosen", &options.showChosen },
    };
    for (const auto &[name, field] : booleans) {
        const QString value = optionValue(arguments, QLatin1String(name));
        if (value.isEmpty())
            continue;
        if (value != QLatin1String("0") && value != QLatin1String("1"))
            return false;
        *field = value == QLatin1String("1");
    }
    return true;
}

int preselectCommand(const QStringList &arguments)
{
    const QStringList valued = { "--selection", "--sensitivity", "--per-group", "--drop-blurry",
        "--drop-eyes", "--always-one", "--chosen", "--rest", "--reject", "--keep-existing",
        "--show-chosen" };
    const QStringList files = selectionArguments(arguments);
    QStringList positional = positionalArguments(arguments, valued);
    for (qsizetype i = positional.size() - 1; i >= 0; --i) {
        if (files.contains(absolutePath(positional.at(i))))
            positional.removeAt(i);
    }
    PreselectOptions options = PreselectOptions::fromSettings(Preferences::shared());
    if (positional.size() != 1 || !applyFlags(arguments, options))
        return fail(QStringLiteral("preselect DIR [--selection FILE…] [--sensitivity N] "
                                   "[--per-group N] [--drop-blurry 0|1] [--drop-eyes 0|1] "
                                   "[--always-one 0|1] [--chosen N] [--rest N] [--reject N] "
                                   "[--keep-existing 0|1] [--show-chosen 0|1]"),
            2);
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    if (!openAndWait(state, absolutePath(positional.first())))
        return fail(QStringLiteral("the load did not finish"));
    QSet<QUuid> selection;
    for (const std::shared_ptr<Photo> &photo : state.photos()) {
        if (files.contains(photo->url()) || files.contains(photo->previewURL()))
            selection.insert(photo->id());
    }
    state.setSelection(selection);
    options.onlySelection = selection.size() >= 2;

    PhotoList runPhotos;
    std::optional<PreselectOutcome> outcome;
    QEventLoop loop;
    bool ended = false;
    const PhotoList before = options.onlySelection ? state.selectedPhotos() : state.visible();
    runPreselection(state.app(), options, [&](const std::optional<PreselectOutcome> &result) {
        outcome = result;
        ended = true;
        loop.quit();
    });
    if (state.progress() && !ended) {
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
        if (!ended)
            return fail(QStringLiteral("the run did not finish"));
    }
    flushMarkWrites();
    for (const std::shared_ptr<Photo> &photo : before) {
        if (!FileKinds::videoExtensions().contains(FileKinds::lowerExtension(photo->url())))
            runPhotos.append(photo);
    }

    QJsonArray groups;
    QJsonValue chosen;
    QJsonValue rest;
    QJsonValue aside;
    if (outcome) {
        for (const QList<int> &group : std::as_const(outcome->groups))
            groups.append(namesOf(runPhotos, group));
        chosen = namesOf(runPhotos, outcome->chosen);
        rest = namesOf(runPhotos, outcome->rest);
        aside = namesOf(runPhotos, outcome->aside);
    }
    QJsonArray selected;
    QJsonArray visible;
    for (const std::shared_ptr<Photo> &photo : state.visible())
        visible.append(photo->name());
    for (const std::shared_ptr<Photo> &photo : state.photos()) {
        if (state.selection().contains(photo->id()))
            selected.append(photo->name());
    }
    printJson(QJsonObject {
        { QStringLiteral("toast"),
            state.toast() ? QJsonValue(state.toast()->message) : QJsonValue() },
        { QStringLiteral("groups"), groups },
        { QStringLiteral("chosen"), chosen },
        { QStringLiteral("rest"), rest },
        { QStringLiteral("aside"), aside },
        { QStringLiteral("selection"), selected },
        { QStringLiteral("visible"), visible },
    });
    return 0;
}

// Waits for the run the last call started, if it started one.
bool awaitTasteRun(TasteCenter &center)
{
    if (!center.working())
        return true;
    QEventLoop loop;
    QObject::connect(&center, &TasteCenter::runFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return !center.working();
}

QJsonObject tasteJson(TasteCenter &center)
{
    const auto [total, picked] = center.store().counts();
    const std::optional<TasteModel> model = center.store().model();
    QJsonValue modelJson;
    if (model) {
        modelJson = QJsonObject {
            { QStringLiteral("length"), model->w.size() },
            { QStringLiteral("samples"), model->samples },
            { QStringLiteral("picked"), model->picked },
            { QStringLiteral("accuracy"),
                model->accuracy ? QJsonValue(*model->accuracy) : QJsonValue() },
        };
    }
    return QJsonObject {
        { QStringLiteral("message"), center.message() },
        { QStringLiteral("counts"), QJsonArray { total, picked } },
        { QStringLiteral("model"), modelJson },
    };
}

int tasteCommand(const QStringList &arguments)
{
    const QString action = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    TasteCenter &center = TasteCenter::shared();
    const QString usage
        = QStringLiteral("taste learn DIR | score DIR | forget | status | autolearn DIR [--twice]");
    if (action == QLatin1String("forget") && rest.isEmpty()) {
        center.forget();
        printJson(tasteJson(center));
        return 0;
    }
    if (action == QLatin1String("status") && rest.isEmpty()) {
        printJson(tasteJson(center));
        return 0;
    }
    const QStringList positional = positionalArguments(rest, {});
    if (positional.size() != 1)
        return fail(usage, 2);
    const QString folder = absolutePath(positional.first());
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    QJsonArray toasts;
    QObject::connect(&state, &CoreState::toastChanged, &state, [&state, &toasts] {
        if (state.toast())
            toasts.append(state.toast()->message);
    });
    if (!openAndWait(state, folder))
        return fail(QStringLiteral("the load did not finish"));

    if (action == QLatin1String("learn")) {
        center.learn(state.photos(), state.app(), false);
        if (!awaitTasteRun(center))
            return fail(QStringLiteral("the run did not finish"));
        printJson(tasteJson(center));
        return 0;
    }
    if (action == QLatin1String("score")) {
        center.score(state.photos(), state.app());
        if (!awaitTasteRun(center))
            return fail(QStringLiteral("the run did not finish"));
        QJsonObject result = tasteJson(center);
        QJsonObject scores;
        for (const std::shared_ptr<Photo> &photo : state.photos()) {
            if (photo->tasteScore())
                scores.insert(photo->name(), *photo->tasteScore());
        }
        result.insert(QStringLiteral("scores"), scores);
        printJson(result);
        return 0;
    }
    if (action == QLatin1String("autolearn")) {
        QTemporaryDir elsewhere;
        const int rounds = hasFlag(rest, QStringLiteral("--twice")) ? 2 : 1;
        for (int round = 0; round < rounds; ++round) {
            if (round > 0 && !openAndWait(state, folder))
                return fail(QStringLiteral("the load did not finish"));
            // Leaving the folder is what learns from it.
            if (!openAndWait(state, elsewhere.path()))
                return fail(QStringLiteral("the load did not finish"));
            if (!awaitTasteRun(center))
                return fail(QStringLiteral("the run did not finish"));
        }
        QJsonObject result = tasteJson(center);
        result.insert(QStringLiteral("toasts"), toasts);
        printJson(result);
        return 0;
    }
    return fail(usage, 2);
}

const bool registeredPreselect = registerProbeCommand(QStringLiteral("preselect"),
    QStringLiteral("preselect DIR [--selection FILE…] [--sensitivity N] [--per-group N] "
                   "[--drop-blurry 0|1] [--drop-eyes 0|1] [--always-one 0|1] [--chosen N] "
                   "[--rest N] [--reject N] [--keep-existing 0|1] [--show-chosen 0|1]"),
    &preselectCommand);
const bool registeredTaste = registerProbeCommand(QStringLiteral("taste"),
    QStringLiteral("taste learn DIR | score DIR | forget | status | autolearn DIR [--twice]"),
    &tasteCommand);

} // namespace
