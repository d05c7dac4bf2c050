// The folder's sharpness pass, bursts and the focus commands on a real folder.
//
//   focus DIR [--disk ssd|rotational|network|unknown] [--then CMD]...
//       Opens the folder as `load` does and waits for its sharpness pass, then runs each CMD in
//       order: colorBlurred:N, colorBurstBests:N, selectBlurred, selectEyesClosed,
//       selectBurst:FILE, compareBurst:FILE (FILE becomes the current photo first), report (its
//       text is printed instead of copied) and remeasure (waits for the new pass). The mark
//       writes are flushed as at quit. --disk sets the disk kind the pass sizes its workers by.
//
// Prints {"burstTotal","photos":[{"name","burstID","burstIndex","burstCount","best",
// "sharpness","face","eyesClosed","verdict","caption"}],"toasts":[...],"selection":[names],
// "compare":[names],"report":text|null}.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "focus/FocusReport.h"
#include "focus/FocusState.h"
#include "focus/SharpnessPass.h"
#include "marks/ColorClass.h"
#include "marks/FlushMarkWrites.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <functional>

namespace {

// Opens a folder in a real CoreState, lets it be measured, runs the requested focus commands and
// prints the resulting state as one JSON object. focusCommand is the path through it: it checks
// the arguments, fixes the disk kind, loads the folder, waits for the pass, hands each command to
// run and serialises the photos last, so the output shows the state after the final command. The
// work is asynchronous, so each step has to be waited for before the next begins. Waits made
// through waitFor end after 600000 ms, ten minutes, at the latest.
constexpr int kWaitLimitMs = 600000;

QJsonValue optionalNumber(const std::optional<double> &value)
{
    // A default-constructed QJsonValue is null, so a photo without a measurement stays distinct
    // from one measured as 0.
    return value ? QJsonValue(*value) : QJsonValue();
}

// Runs the event loop until `done` holds, checking whenever `signal` of `sender` fires.
template<typename Sender, typename Signal>
bool waitFor(Sender &sender, Signal signal, const std::function<bool()> &done)
{
    // Checked before connecting: if the condition already holds, the signal may not fire again and
    // the loop would run to the time limit.
    if (done())
        return true;
    QEventLoop loop;
    // The loop is the context object, so the connection ends with it and the captured references
    // are not used after the return.
    QObject::connect(&sender, signal, &loop, [&loop, &done] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(kWaitLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    // The loop also ends on the timeout, so the condition is asked once more; false tells the
    // caller that the time ran out.
    return done();
}

// A sharpTotal of 0 counts as no pass running, so this returns true at once when nothing is being
// measured.
bool waitForPass(CoreState &state)
{
    return waitFor(state.focus(), &FocusState::sharpTotalChanged,
        [&state] { return state.focus().sharpTotal() == 0; });
}

QJsonObject photoJson(const Photo &photo)
{
    const std::optional<QString> caption = photo.sharpnessCaption();
    return QJsonObject {
        { QStringLiteral("name"), photo.name() },
        { QStringLiteral("burstID"),
            photo.burstID() ? QJsonValue(*photo.burstID()) : QJsonValue() },
        { QStringLiteral("burstIndex"), photo.burstIndex() },
        { QStringLiteral("burstCount"), photo.burstCount() },
        { QStringLiteral("best"), photo.isBurstBest() },
        { QStringLiteral("sharpness"), optionalNumber(photo.sharpness()) },
        { QStringLiteral("face"), optionalNumber(photo.faceSharpness()) },
        { QStringLiteral("eyesClosed"), photo.eyesClosed() },
        { QStringLiteral("verdict"), photo.sharpnessVerdict() },
        { QStringLiteral("caption"), caption ? QJsonValue(*caption) : QJsonValue() },
    };
}

// The match is exact and case-sensitive. The word "unknown" is a valid disk kind; an empty result
// means that the name was not one of the four.
std::optional<DiskKind> diskFromName(const QString &name)
{
    if (name == QLatin1String("ssd"))
        return DiskKind::ssd;
    if (name == QLatin1String("rotational"))
        return DiskKind::rotational;
    if (name == QLatin1String("network"))
        return DiskKind::network;
    if (name == QLatin1String("unknown"))
        return DiskKind::unknown;
    return std::nullopt;
}

std::optional<ColorClass> colorArgument(const QString &argument)
{
    bool ok = false;
    const qint64 number = argument.toLongLong(&ok);
    // Text such as "3x" or an empty argument fails the conversion; a number that parses is still
    // left to fromRaw to accept or refuse.
    return ok ? ColorClasses::fromRaw(number) : std::nullopt;
}

// Makes the photo named `name` current; false when no visible photo has that name.
bool makeCurrent(CoreState &state, const QString &name)
{
    // The search runs over the visible photos because setCurrentIndex is given a position in that
    // list. With duplicate names the first one wins.
    for (qsizetype i = 0; i < state.visible().size(); ++i) {
        if (state.visible().at(i)->name() == name) {
            state.setCurrentIndex(int(i));
            return true;
        }
    }
    return false;
}

// Runs one command; an error message when it cannot.
std::optional<QString> run(CoreState &state, const QString &command, std::optional<QString> &report)
{
    const QString verb = command.section(QLatin1Char(':'), 0, 0);
    // Takes everything after the first colon, so "selectBurst:a:b.jpg" keeps "a:b.jpg" whole. A
    // command without a colon has an empty argument.
    const QString argument = command.section(QLatin1Char(':'), 1);
    if (verb == QLatin1String("colorBlurred") || verb == QLatin1String("colorBurstBests")) {
        const std::optional<ColorClass> color = colorArgument(argument);
        if (!color)
            return QStringLiteral("not a colour: %1").arg(argument);
        verb == QLatin1String("colorBlurred") ? state.focus().colorBlurred(*color)
                                              : state.focus().colorBurstBests(*color);
    } else if (verb == QLatin1String("selectBlurred")) {
        state.focus().selectBlurred();
    } else if (verb == QLatin1String("selectEyesClosed")) {
        state.focus().selectEyesClosed();
    } else if (verb == QLatin1String("selectBurst") || verb == QLatin1String("compareBurst")) {
        if (!makeCurrent(state, argument))
            return QStringLiteral("no visible photo named %1").arg(argument);
        verb == QLatin1String("selectBurst") ? state.focus().selectBurst()
                                             : state.focus().compareBurst();
    } else if (verb == QLatin1String("report")) {
        std::optional<QString> text;
        // Installed before the report is asked for, so that the text is caught even if it is made
        // during the call.
        FocusReport::receiver() = [&text](const QString &made) { text = made; };
        // Kept to tell whether copyFocusReport did anything: a changed toast means that a text is
        // due and worth waiting for.
        const std::optional<Toast> before = state.toast();
        state.focus().copyFocusReport();
        // Without photos to report the command does nothing at all.
        if (state.toast() != before
            && !waitFor(state, &CoreState::toastChanged, [&text] { return text.has_value(); }))
            return QStringLiteral("the report did not come");
        // The last report command decides the output, also when it made no text: an earlier report
        // is then replaced by null.
        report = text;
    } else if (verb == QLatin1String("remeasure")) {
        // The wait that follows relies on the new pass having raised sharpTotal by the time this
        // call returns.
        state.focus().remeasureSharpness();
        if (!waitForPass(state))
            return QStringLiteral("the pass did not finish");
    } else {
        return QStringLiteral("unknown command: %1").arg(command);
    }
    return std::nullopt;
}

int focusCommand(const QStringList &arguments)
{
    const QString usage = QStringLiteral("usage: focus DIR [--disk ssd|rotational|network|unknown] "
                                         "[--then CMD]...");
    const QStringList positional
        = positionalArguments(arguments, { QStringLiteral("--disk"), QStringLiteral("--then") });
    if (positional.size() != 1)
        return fail(usage, 2);
    const QString folder = absolutePath(positional.first());
    if (!isFolder(folder))
        return fail(QStringLiteral("not a folder: %1").arg(folder), 2);
    QStringList commands;
    // --then may be repeated, so its values are collected by hand in the order given. The bound i
    // + 1 keeps a trailing --then without a command from reading past the end.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--then"))
            commands.append(arguments.at(i + 1));
    }
    if (hasFlag(arguments, QStringLiteral("--disk"))) {
        const QString name = optionValue(arguments, QStringLiteral("--disk"));
        const std::optional<DiskKind> disk = diskFromName(name);
        if (!disk)
            return fail(QStringLiteral("unknown disk kind: %1").arg(name), 2);
        // This setting lives outside the state, and has to be in place before the folder opens and
        // its pass starts.
        SharpnessPass::environment().diskKind = disk;
    }

    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    QJsonArray toasts;
    // Connected before the folder opens, so toasts shown during the load are recorded too. A
    // change that clears the toast adds nothing.
    QObject::connect(&state, &CoreState::toastChanged, &state, [&state, &toasts] {
        if (state.toast())
            toasts.append(state.toast()->message);
    });
    if (!openAndWait(state, folder))
        return fail(QStringLiteral("the load did not finish"));
    // The load and the sharpness pass end separately; commands that pick blurred photos or burst
    // bests need the measured values.
    if (!waitForPass(state))
        return fail(QStringLiteral("the pass did not finish"));
    std::optional<QString> report;
    for (const QString &command : std::as_const(commands)) {
        // The first command that cannot run ends the probe with 2; later commands, the flush and
        // the JSON output are then skipped.
        if (const std::optional<QString> error = run(state, command, report))
            return fail(*error, 2);
    }
    // Makes the pending writes now, so a test can read the marks from disk once the probe has
    // ended.
    flushMarkWrites();

    QJsonArray photos;
    QJsonArray selection;
    // Goes through all photos, not just the visible ones, so the selection is listed in folder
    // order and not in the order of selecting.
    for (const std::shared_ptr<Photo> &photo : state.photos()) {
        photos.append(photoJson(*photo));
        if (state.selection().contains(photo->id()))
            selection.append(photo->name());
    }
    QJsonArray compare;
    for (const std::shared_ptr<Photo> &photo : state.comparePhotos())
        compare.append(photo->name());
    printJson(QJsonObject {
        { QStringLiteral("burstTotal"), state.focus().burstTotal() },
        { QStringLiteral("photos"), photos },
        { QStringLiteral("toasts"), toasts },
        { QStringLiteral("selection"), selection },
        { QStringLiteral("compare"), compare },
        { QStringLiteral("report"), report ? QJsonValue(*report) : QJsonValue() },
    });
    return 0;
}

// Initialising this constant is what registers the command; its value is not read here.
const bool registered = registerProbeCommand(QStringLiteral("focus"),
    QStringLiteral("focus DIR [--disk ssd|rotational|network|unknown] [--then CMD]..."),
    &focusCommand);

} // namespace
