// File operations: copying, moving and trashing whole photos of a folder, the batch rename, and
// the same-file test, as the commands run them.
//
//   transfer copy|move DIR DEST [--tree] [--photos FILE,...] [--policy ask|keepBoth|skip|replace]
//            [--answer keepBoth|skip|overwrite|cancel]
//       Opens DIR (with its subfolders' photos with --tree), copies or moves the photos (those
//       with one of the named files; default every visible photo) to DEST under the policy (for
//       this run only; the conflict question, when asked, gets the answer, "cancel" by default)
//       and waits for the end.
//   trash DIR [--photos FILE,...] [--only RAW|JPG|EXT]
//       The same for the Trash: whole images, or only their files of one kind; every question
//       is answered yes.
//       Both print {"title","total","toast","errorTitle","errors":[lines],"visible":[names]}.
//   rename DIR --set FILE=NEWBASE... [--ext-case keep|lower|upper]
//       Renames the photos of the named files; prints {"renamed","files","failures","recovered",
//       "stopped","progress":[[done,total],...]}.
//   samefile A B
//       {"same"}: whether the two paths name one file.
//
// Each flushes the mark writes as at quit.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "fileops/BatchRename.h"
#include "fileops/FileJob.h"
#include "fileops/FileOpKind.h"
#include "fileops/FileOpsDialogs.h"
#include "fileops/FileOpsState.h"
#include "marks/FlushMarkWrites.h"
#include "model/CoreState.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

namespace {

// Drives the app's own file operations from the command line and turns what they would show on
// screen into JSON. Transfer and trash share one path: scripted answers are installed, a CoreState
// loads the folder, chosenPhotos picks the photos, runAndWait starts the command and spins an
// event loop until its progress clears, and commandJson prints the record that the answers and the
// progress handler filled. Rename waits for its own completion callback instead, and samefile
// needs no state. The record has to be created before the answers that write to it.
constexpr int kWaitMs = 600000;

// The photos with one of the named files (by file name or path); every visible photo when none
// is named.
PhotoList chosenPhotos(const CoreState &state, const QString &names)
{
    // Only a wholly empty text means every photo. A text such as "," is not empty but yields no
    // names, so it chooses nothing.
    if (names.isEmpty())
        return state.visible();
    QStringList wanted;
    // Folders are dropped from the names, so matching is by file name alone: with --tree,
    // "a/X.JPG" also chooses a photo in folder b that has an X.JPG.
    for (const QString &name : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
        wanted.append(QFileInfo(name).fileName());
    PhotoList chosen;
    for (const std::shared_ptr<Photo> &photo : state.visible()) {
        QStringList files = photo->files();
        // The sidecar counts as one of the photo's files, so naming it chooses the photo too.
        files.append(photo->sidecarURL());
        for (const QString &file : std::as_const(files)) {
            if (wanted.contains(QFileInfo(file).fileName())) {
                chosen.append(photo);
                // One match is enough. Going on would append the photo again when two of its files
                // are named, as in "A.CR3,A.JPG".
                break;
            }
        }
    }
    return chosen;
}

// What a copy, move or Trash command showed.
struct CommandRecord
{
    // Title and total come from the progress handler in runAndWait and keep their initial values
    // when no run starts.
    QString title;
    qint64 total = 0;
    // Filled by ScriptedAnswers when an error summary appears. Left empty, it is printed as null.
    QString errorTitle;
    QStringList errors;
};

// Answers the questions and notes the error summary.
class ScriptedAnswers final
{
public:
    ScriptedAnswers(CommandRecord &record, int conflictButton)
    {
        // The installed handler keeps a reference to the record and outlives this constructor, so
        // the record must live until the destructor has removed the handler.
        FileOpsDialogs::install([&record, conflictButton](const FileOpsDialogs::Question &question,
                                    const FileOpsDialogs::Answer &answer) {
            // A question without buttons is the error summary. Its text becomes one entry per
            // line, and a later summary replaces an earlier one. The answer -1 stands for no
            // button, as there is none to choose.
            if (question.buttons.isEmpty()) {
                record.errorTitle = question.message;
                record.errors = question.informativeText.split(QLatin1Char('\n'));
                answer(-1);
            } else if (question.buttons.first() == QLatin1String("Mantener ambas")) {
                answer(conflictButton);
            } else {
                answer(0);
            }
        });
    }
    ~ScriptedAnswers() { FileOpsDialogs::install({}); }
    // Not copyable, since destroying a copy would remove the handler while the original still
    // relies on it.
    ScriptedAnswers(const ScriptedAnswers &) = delete;
    ScriptedAnswers &operator=(const ScriptedAnswers &) = delete;
};

// Runs a command that may start a run of file jobs and waits for the run's end.
void runAndWait(CoreState &state, CommandRecord &record, const std::function<void()> &command)
{
    QEventLoop loop;
    bool started = false;
    bool ended = false;
    // The loop is the context object, so the connection ends with it and the handler cannot touch
    // these locals after the function returns.
    QObject::connect(&state, &CoreState::progressChanged, &loop, [&] {
        if (state.progress()) {
            started = true;
            record.title = state.progress()->title;
            // Title and total are copied at each change because the progress is gone by the time
            // the result is printed. A cleared progress counts as the end only after one was seen.
            record.total = state.progress()->total;
        } else if (started) {
            ended = true;
            // The completion runs right after the progress is cleared.
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        }
    });
    command();
    // A command that starts nothing, for instance because a question was cancelled, would leave
    // the loop without an end signal, so there is no wait.
    if (!started)
        return;
    // Caps the wait at 600000 ms, ten minutes. The loop is entered only if the run did not already
    // end inside command().
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    if (!ended)
        loop.exec();
}

QJsonObject commandJson(const CoreState &state, const CommandRecord &record)
{
    // Read after the run, so the names show what the folder view holds once the files were copied,
    // moved or trashed.
    QJsonArray visible;
    for (const std::shared_ptr<Photo> &photo : state.visible())
        visible.append(photo->name());
    return QJsonObject {
        { QStringLiteral("title"), record.title },
        { QStringLiteral("total"), record.total },
        { QStringLiteral("toast"),
            state.toast() ? QJsonValue(state.toast()->message) : QJsonValue() },
        { QStringLiteral("errorTitle"),
            record.errorTitle.isEmpty() ? QJsonValue() : QJsonValue(record.errorTitle) },
        { QStringLiteral("errors"), QJsonArray::fromStringList(record.errors) },
        { QStringLiteral("visible"), visible },
    };
}

// Sets a setting for this run and puts the earlier value back at the end.
class SettingForRun final
{
public:
    SettingForRun(const QString &key, const QString &value)
        : m_key(key)
        , m_previous(Preferences::shared().value(key))
    {
        // An empty value, as when the option is absent, leaves the stored setting in force. The
        // earlier value was already read in the initializer list, before this overwrites it.
        if (!value.isEmpty())
            Preferences::shared().setValue(key, value);
    }
    ~SettingForRun()
    {
        // Flushed at once, so the restored value is written out rather than the one used for this
        // run.
        Preferences::shared().setValue(m_key, m_previous);
        Preferences::shared().flush();
    }
    SettingForRun(const SettingForRun &) = delete;
    SettingForRun &operator=(const SettingForRun &) = delete;

private:
    QString m_key;
    QVariant m_previous;
};

int transferCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--photos"), QStringLiteral("--policy"),
        QStringLiteral("--answer") };
    const QStringList positional = positionalArguments(arguments, valued);
    const QString usage = QStringLiteral(
        "usage: transfer copy|move DIR DEST [--tree] [--photos FILE,...] "
        "[--policy ask|keepBoth|skip|replace] [--answer keepBoth|skip|overwrite|cancel]");
    if (positional.size() != 3
        || (positional.at(0) != QLatin1String("copy") && positional.at(0) != QLatin1String("move")))
        return fail(usage, 2);
    const FileOpKind kind
        = positional.at(0) == QLatin1String("copy") ? FileOpKind::copy : FileOpKind::move;
    const QString folder = absolutePath(positional.at(1));
    const QString destination = absolutePath(positional.at(2));
    // The destination must already exist as a folder, since it is not created here.
    if (!isFolder(folder) || !QFileInfo(destination).isDir())
        return fail(QStringLiteral("not a folder"), 2);
    // The order matters: the position in this list is the button index given to the conflict
    // question, so "keepBoth" is 0, "overwrite" is 2 and the default "cancel" is 3.
    const QStringList answers { QStringLiteral("keepBoth"), QStringLiteral("skip"),
        QStringLiteral("overwrite"), QStringLiteral("cancel") };
    const QString answer
        = optionValue(arguments, QStringLiteral("--answer"), QStringLiteral("cancel"));
    if (!answers.contains(answer))
        return fail(usage, 2);
    // Declared before the state, so the policy is set when the state is made and put back only
    // after the state is destroyed. The record and the answers outlive the state in the same way.
    const SettingForRun policy(
        QStringLiteral("conflictPolicy"), optionValue(arguments, QStringLiteral("--policy")));
    CommandRecord record;
    const ScriptedAnswers scripted(record, int(answers.indexOf(answer)));
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    if (!openAndWait(state, folder, hasFlag(arguments, QStringLiteral("--tree"))))
        return fail(QStringLiteral("the load did not finish"));
    const PhotoList photos
        = chosenPhotos(state, optionValue(arguments, QStringLiteral("--photos")));
    runAndWait(state, record, [&] { state.fileOps().transferPhotos(kind, photos, destination); });
    flushMarkWrites();
    printJson(commandJson(state, record));
    return 0;
}

int trashCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--photos"), QStringLiteral("--only") };
    const QStringList positional = positionalArguments(arguments, valued);
    if (positional.size() != 1)
        return fail(QStringLiteral("usage: trash DIR [--photos FILE,...] [--only RAW|JPG|EXT]"), 2);
    const QString folder = absolutePath(positional.at(0));
    if (!isFolder(folder))
        return fail(QStringLiteral("not a folder: %1").arg(folder), 2);
    CommandRecord record;
    // Button 0 for the conflict question as well, so every question with buttons gets its first
    // one.
    const ScriptedAnswers scripted(record, 0);
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    if (!openAndWait(state, folder, false))
        return fail(QStringLiteral("the load did not finish"));
    const PhotoList photos
        = chosenPhotos(state, optionValue(arguments, QStringLiteral("--photos")));
    const QString only = optionValue(arguments, QStringLiteral("--only"));
    runAndWait(state, record, [&] {
        // Without --only the photos go as whole images. Otherwise the kind is passed on as typed,
        // without a check here.
        if (only.isEmpty())
            state.fileOps().moveToTrash(photos, false);
        else
            state.fileOps().trashFilesOfKind(only, photos);
    });
    flushMarkWrites();
    printJson(commandJson(state, record));
    return 0;
}

int renameCommand(const QStringList &arguments)
{
    QStringList sets;
    QString extCaseRaw = QStringLiteral("keep");
    QStringList positional;
    // Each --set is kept in the order given, while a repeated --ext-case keeps the last value.
    // Taking the value with ++i stops it from being read as DIR. A trailing --set without a value
    // lands among the positional arguments and, next to a DIR, leads to the usage error.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--set") && i + 1 < arguments.size())
            sets.append(arguments.at(++i));
        else if (arguments.at(i) == QLatin1String("--ext-case") && i + 1 < arguments.size())
            extCaseRaw = arguments.at(++i);
        else
            positional.append(arguments.at(i));
    }
    const std::optional<NameCase> extCase = NameCases::fromRaw(extCaseRaw);
    if (positional.size() != 1 || !extCase)
        return fail(QStringLiteral("usage: rename DIR --set FILE=NEWBASE... "
                                   "[--ext-case keep|lower|upper]"),
            2);
    const QString folder = absolutePath(positional.at(0));
    if (!isFolder(folder))
        return fail(QStringLiteral("not a folder: %1").arg(folder), 2);
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    if (!openAndWait(state, folder, false))
        return fail(QStringLiteral("the load did not finish"));
    QList<RenameItem> items;
    for (const QString &set : std::as_const(sets)) {
        const qsizetype equals = set.indexOf(QLatin1Char('='));
        // Rejects a missing "=" (-1) and an empty file name (0). The second matters because
        // chosenPhotos takes an empty name as every visible photo, and the first of them would be
        // renamed.
        if (equals <= 0)
            return fail(QStringLiteral("not FILE=NEWBASE: %1").arg(set), 2);
        const PhotoList photos = chosenPhotos(state, set.left(equals));
        if (photos.isEmpty())
            return fail(QStringLiteral("no photo has the file %1").arg(set.left(equals)), 2);
        // Split at the first "=", so "A.JPG=trip=2" gives the base "trip=2". When several photos
        // match, the first visible one is taken.
        items.append(RenameItem { photos.first(), set.mid(equals + 1) });
    }
    QJsonArray progress;
    // Doubles as the sign that the rename has ended, because it is set only by the completion
    // callback.
    std::optional<RenameReport> report;
    QEventLoop loop;
    state.fileOps().renamePhotos(
        items, *extCase,
        [&progress](int done, int total) {
            progress.append(QJsonArray { done, total });
        },
        [&report, &loop](const RenameReport &result) {
            report = result;
            loop.quit();
        });
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    // If the callback already ran inside renamePhotos, its quit() came before the loop started and
    // had no effect, so entering the loop now would wait for the full time limit.
    if (!report)
        loop.exec();
    // Still empty after the loop means that the time limit, not the callback, ended the wait.
    if (!report)
        return fail(QStringLiteral("the rename did not finish"));
    flushMarkWrites();
    printJson(QJsonObject {
        { QStringLiteral("renamed"), report->renamed },
        { QStringLiteral("files"), report->files },
        { QStringLiteral("failures"), QJsonArray::fromStringList(report->failures) },
        { QStringLiteral("recovered"), QJsonArray::fromStringList(report->recovered) },
        { QStringLiteral("stopped"),
            report->stopped ? QJsonValue(*report->stopped) : QJsonValue() },
        { QStringLiteral("progress"), progress },
    });
    return 0;
}

int sameFileCommand(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return fail(QStringLiteral("usage: samefile A B"), 2);
    printJson(QJsonObject { { QStringLiteral("same"),
        isSameFile(absolutePath(arguments.at(0)), absolutePath(arguments.at(1))) } });
    return 0;
}

// The registrations are chained with &&, so one that returns false keeps those after it from
// running.
const bool registered
    = registerProbeCommand(QStringLiteral("transfer"),
          QStringLiteral("transfer copy|move DIR DEST [--tree] [--photos FILE,...] "
                         "[--policy ask|keepBoth|skip|replace] "
                         "[--answer keepBoth|skip|overwrite|cancel]"),
          &transferCommand)
    && registerProbeCommand(QStringLiteral("trash"),
        QStringLiteral("trash DIR [--photos FILE,...] [--only RAW|JPG|EXT]"), &trashCommand)
    && registerProbeCommand(QStringLiteral("rename"),
        QStringLiteral("rename DIR --set FILE=NEWBASE... "
                       "[--ext-case keep|lower|upper]"),
        &renameCommand)
    && registerProbeCommand(
        QStringLiteral("samefile"), QStringLiteral("samefile A B"), &sameFileCommand);

} // namespace
