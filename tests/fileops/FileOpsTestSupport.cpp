#include "FileOpsTestSupport.h"

#include "support/TempDir.h"

#include "model/OpProgress.h"
#include "marks/MarksStore.h"
#include "model/AppState.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace FileOpsTest {

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

ScriptedAnswers::ScriptedAnswers()
{
    FileOpsDialogs::install(
        [this](const FileOpsDialogs::Question &question, const FileOpsDialogs::Answer &answer) {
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
    QSignalSpy loaded(&state, &AppState::folderLoaded);
    state.goToFolder(folder, tree, false);
    return loaded.wait(60000);
}

bool waitForOperation(AppState &state)
{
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
