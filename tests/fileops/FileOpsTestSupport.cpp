/*
 * Gives the file operation tests their surroundings: scripted answers to questions, a Trash that
 * can be emptied or broken, folder listings, waits and marks attributes. Raw byte paths go
 * straight to POSIX calls, while ordinary names go through Qt. ScriptedAnswers and BrokenTrash
 * change state outside themselves, so their effect lasts as long as the object does.
 */
#include "FileOpsTestSupport.h"

#include "support/TempDir.h"

#include "model/OpProgress.h"
#include "marks/MarksStore.h"
#include "model/AppState.h"
#include "platform/files/FileNames.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <filesystem>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace FileOpsTest {

bool writeAtBytes(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // The close comes first in the expression, so the descriptor is released even after a short or
    // failed write.
    return ::close(fd) == 0 && written;
}

QList<QByteArray> byteNamesIn(const QString &folder)
{
    QList<QByteArray> names;
    // A folder that cannot be opened gives an empty list, the same as an empty one.
    if (DIR *dir = ::opendir(FileNames::encode(folder).constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.')
                names.append(QByteArray(entry->d_name));
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

RemovedAtEnd::~RemovedAtEnd()
{
    std::error_code ignored;
    // With the error code overload a failed removal is ignored instead of thrown from the
    // destructor.
    std::filesystem::remove_all(FileNames::encode(folder).toStdString(), ignored);
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

ScriptedAnswers::ScriptedAnswers()
{
    // The handler captures `this`, so the destructor has to replace it before the object goes.
    FileOpsDialogs::install(
        [this](const FileOpsDialogs::Question &question, const FileOpsDialogs::Answer &answer) {
            // A question without buttons is filed as a summary and kept out of `asked`, so tests
            // can count real questions.
            if (question.buttons.isEmpty()) {
                summaries.append(question);
                answer(-1);
                return;
            }
            asked.append(question);
            answer(question.buttons.first() == QLatin1String("Mantener ambas") ? conflictButton
                                                                               : otherButton);
        });
}

ScriptedAnswers::~ScriptedAnswers()
{
    FileOpsDialogs::install({});
}

QString trashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash");
}

void emptyTrash()
{
    QDir(trashFolder()).removeRecursively();
}

BrokenTrash::BrokenTrash()
{
    // A "files" folder left from earlier would make the open below fail, so it is cleared first;
    // the Trash folder itself goes too and is made again.
    emptyTrash();
    QDir().mkpath(trashFolder());
    QFile files(trashFolder() + QStringLiteral("/files"));
    files.open(QIODevice::WriteOnly);
}

BrokenTrash::~BrokenTrash()
{
    emptyTrash();
}

QStringList namesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QStringList visibleNames(const QString &folder)
{
    QStringList names = namesIn(folder);
    names.removeIf([](const QString &name) { return name.startsWith(QLatin1Char('.')); });
    return names;
}

bool openFolder(AppState &state, const QString &folder, bool tree)
{
    // wait() counts only emissions that arrive once it has started, so the load has to end in a
    // later turn of the event loop.
    QSignalSpy loaded(&state, &AppState::folderLoaded);
    state.goToFolder(folder, tree, false);
    return loaded.wait(60000);
}

bool waitForOperation(AppState &state)
{
    // With no operation running this holds at once, so call it after the operation has started.
    if (!waitUntil([&state] { return !state.progress(); }, 60000))
        return false;
    // The completion runs right after the progress is cleared, in the same turn.
    QTest::qWait(0);
    return true;
}

QByteArray fixtureBytes(const QString &relative)
{
    QFile file(fixturePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void setMarksAttribute(const QString &path, const QByteArray &json)
{
    ExtendedAttributes::set(path, MarksStore::attributeName(), json);
}

QByteArray marksAttribute(const QString &path)
{
    return ExtendedAttributes::get(path, MarksStore::attributeName()).data;
}

} // namespace FileOpsTest
