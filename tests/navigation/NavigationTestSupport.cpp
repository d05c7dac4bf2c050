#include "NavigationTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

namespace NavigationTest {

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

ScriptedDialogs::ScriptedDialogs()
{
    FolderDialogs::install(
        [this](
            const FolderDialogs::NameQuestion &question, const FolderDialogs::NameAnswer &answer) {
            nameQuestions.append(question);
            answer(typed);
        },
        [this](const FolderDialogs::TrashQuestion &question,
            const FolderDialogs::TrashAnswer &answer) {
            trashQuestions.append(question);
            answer(confirmTrash);
        });
}

ScriptedDialogs::~ScriptedDialogs()
{
    FolderDialogs::install({}, {});
}

QString makeFolder(const QString &path)
{
    QDir().mkpath(path);
    return QDir::cleanPath(path);
}

RemovedAtEnd::RemovedAtEnd(QStringList paths)
    : m_paths(std::move(paths))
{ }

RemovedAtEnd::~RemovedAtEnd()
{
    for (const QString &path : std::as_const(m_paths))
        QDir(path).removeRecursively();
}

} // namespace NavigationTest
