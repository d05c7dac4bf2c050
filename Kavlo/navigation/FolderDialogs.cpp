/*
 * Passes the folder questions on to whichever askers are installed, and turns a typed name into a
 * usable one. The askers sit in one function-local static that install() fills, both at a time;
 * askForFolderName goes through askName and cleans the answer before replying.
 */
#include "navigation/FolderDialogs.h"

#include "navigation/CleanFileName.h"

namespace {

struct Askers
{
    FolderDialogs::NameAsker name;
    FolderDialogs::TrashAsker trash;
};

Askers &askers()
{
    static Askers installed;
    return installed;
}

} // namespace

void FolderDialogs::install(NameAsker askName, TrashAsker askTrash)
{
    askers().name = std::move(askName);
    askers().trash = std::move(askTrash);
}

void FolderDialogs::askName(const NameQuestion &question, const NameAnswer &answer)
{
    // With no asker the answer comes before this call returns, so callers must be ready for their
    // callback to run at once.
    if (!askers().name) {
        answer(std::nullopt);
        return;
    }
    askers().name(question, answer);
}

void FolderDialogs::askTrash(const TrashQuestion &question, const TrashAnswer &answer)
{
    if (!askers().trash) {
        answer(false);
        return;
    }
    askers().trash(question, answer);
}

void askForFolderName(const QString &title, const QString &informativeText,
    const QString &initialText, const QString &confirmTitle,
    const std::function<void(const std::optional<QString> &name)> &reply, int fieldWidth)
{
    // `reply` is captured by value because the dialog may answer long after this function has
    // returned.
    FolderDialogs::askName(FolderDialogs::NameQuestion { title, informativeText, initialText,
                               confirmTitle, fieldWidth },
        [reply](const std::optional<QString> &typed) {
            if (!typed) {
                reply(std::nullopt);
                return;
            }
            // A long name is kept whole: the file system refuses one it cannot take, and the
            // user is told so, rather than given a name cut short.
            const QString name = cleanFileName(*typed, LongName::kept);
            reply(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
        });
}
