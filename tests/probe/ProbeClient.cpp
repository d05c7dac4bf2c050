// The client selection: a client's message read against a folder, and applying the choice.
//
//   client DIR --message TEXT [--color N] [--select 0|1] [--filter 0|1] [--apply]
//       Opens the folder and waits for its load, stores the given choices as the window's
//       controls do ("client.color", "client.select", "client.filter"), reads the message and
//       prints {"tokens":[...],"matches":[{"token","photos":[names]}],"tiles":{label:n},
//       "missing":[tokens],"chosen":[names],"applyTitle","applyEnabled"}. With --apply it
//       applies the choice, flushes the mark writes as at quit and adds {"toast":text|null,
//       "selection":[names],"visible":[names]}. The stored choices are in the preferences file
//       when it exits.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "marks/FlushMarkWrites.h"
#include "model/CoreState.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"
#include "search/ClientSelection.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Runs a client's message against the photos of a folder and prints what it matched as one JSON
// record. The arguments are checked first, so a usage error ends the command before any state is
// built. The folder is then loaded, the given choices and the message go into a ClientSelection,
// and the record is filled from it. With --apply the choice is carried out afterwards, and the
// resulting toast, selection and visible photos join the same record. Preferences are flushed
// before the record is printed.
QJsonArray names(const QList<std::shared_ptr<Photo>> &photos)
{
    QJsonArray list;
    for (const std::shared_ptr<Photo> &photo : photos)
        list.append(photo->name());
    return list;
}

// Strict on purpose: just "0" and "1" count, so "true", "2" or an empty value give nullopt, which
// the caller turns into a usage error.
std::optional<bool> flag(const QStringList &arguments, const QString &name)
{
    const QString value = optionValue(arguments, name);
    if (value == QLatin1String("0"))
        return false;
    if (value == QLatin1String("1"))
        return true;
    return std::nullopt;
}

// Status 2 marks bad arguments or a path that is not a folder; an unfinished load uses the default
// failure status.
int clientCommand(const QStringList &arguments)
{
    const QString usage = QStringLiteral("usage: client DIR --message TEXT [--color N] "
                                         "[--select 0|1] [--filter 0|1] [--apply]");
    const QStringList valued { QStringLiteral("--message"), QStringLiteral("--color"),
        QStringLiteral("--select"), QStringLiteral("--filter") };
    const QStringList positional = positionalArguments(arguments, valued);
    // --message has to be present, but its text may be empty: the flag is tested, not the value.
    if (positional.size() != 1 || !hasFlag(arguments, QStringLiteral("--message")))
        return fail(usage, 2);
    const QString folder = absolutePath(positional.first());
    if (!isFolder(folder))
        return fail(QStringLiteral("not a folder: %1").arg(folder), 2);
    // Stays empty when the option is absent, so the stored colour is left alone. Here the value
    // need only be an integer; its range is not checked.
    std::optional<int> color;
    if (hasFlag(arguments, QStringLiteral("--color"))) {
        bool ok = false;
        color = optionValue(arguments, QStringLiteral("--color")).toInt(&ok);
        if (!ok)
            return fail(usage, 2);
    }
    std::optional<bool> select;
    std::optional<bool> filter;
    // The assignment inside the condition is intended, and "!" asks whether a value was parsed,
    // not what it is: "--select 0" holds false and passes, while "--select x" is empty and fails.
    // Without the option, the short circuit leaves `select` empty.
    if (hasFlag(arguments, QStringLiteral("--select"))
        && !(select = flag(arguments, QStringLiteral("--select")))) {
        return fail(usage, 2);
    }
    if (hasFlag(arguments, QStringLiteral("--filter"))
        && !(filter = flag(arguments, QStringLiteral("--filter")))) {
        return fail(usage, 2);
    }

    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    if (!openAndWait(state, folder))
        return fail(QStringLiteral("the load did not finish"));
    // Created once the load has finished, so the message is read against the complete folder.
    ClientSelection selection(state.app());
    if (color)
        selection.setColorRaw(*color);
    // Tests that the option was given; the stored choice itself may be false.
    if (select)
        selection.setSelectThem(*select);
    if (filter)
        selection.setFilterThem(*filter);
    selection.setText(optionValue(arguments, QStringLiteral("--message")));

    QJsonArray tokens;
    QJsonArray matches;
    // One pass fills both arrays, so tokens[i] is the token of matches[i].
    for (const ClientMatch &match : selection.matches()) {
        tokens.append(match.token);
        matches.append(QJsonObject { { QStringLiteral("token"), match.token },
            { QStringLiteral("photos"), names(match.photos) } });
    }
    // The keys are the Spanish labels themselves, so changing one changes the output format. These
    // two are present even at zero.
    QJsonObject tiles { { QStringLiteral("Números"), int(selection.matches().size()) },
        { QStringLiteral("Encontradas"), selection.foundCount() } };
    // This tile and the next appear only above zero; a missing key therefore means none.
    if (selection.severalCount() > 0)
        tiles.insert(QStringLiteral("Con varias"), selection.severalCount());
    if (selection.missingCount() > 0)
        tiles.insert(QStringLiteral("No están"), selection.missingCount());
    // Built before any apply, so the chosen photos, title and enabled state describe the moment
    // before the choice is carried out.
    QJsonObject record {
        { QStringLiteral("tokens"), tokens },
        { QStringLiteral("matches"), matches },
        { QStringLiteral("tiles"), tiles },
        { QStringLiteral("missing"), QJsonArray::fromStringList(selection.missingTokens()) },
        { QStringLiteral("chosen"), names(selection.chosenPhotos()) },
        { QStringLiteral("applyTitle"), selection.applyTitle() },
        { QStringLiteral("applyEnabled"), selection.canApply() },
    };
    if (hasFlag(arguments, QStringLiteral("--apply"))) {
        selection.apply();
        flushMarkWrites();
        QList<std::shared_ptr<Photo>> selected;
        // The selection holds ids in no useful order. Walking the photos instead gives the names
        // in the order of the photo list, and includes selected photos that are not among the
        // visible ones.
        for (const std::shared_ptr<Photo> &photo : state.photos()) {
            if (state.selection().contains(photo->id()))
                selected.append(photo);
        }
        // Null tells a missing toast apart from one with an empty message.
        record.insert(QStringLiteral("toast"),
            state.toast() ? QJsonValue(state.toast()->message) : QJsonValue());
        record.insert(QStringLiteral("selection"), names(selected));
        record.insert(QStringLiteral("visible"), names(state.visible()));
    }
    // The stored choices are on disk before the command ends, as the window's are at quit.
    state.preferences().flush();
    printJson(record);
    return 0;
}

// The constant exists for its initialiser, which adds the command to the registry at start-up.
const bool registered = registerProbeCommand(QStringLiteral("client"),
    QStringLiteral("client DIR --message TEXT [--color N] [--select 0|1] [--filter 0|1] "
                   "[--apply]"),
    &clientCommand);

} // namespace
