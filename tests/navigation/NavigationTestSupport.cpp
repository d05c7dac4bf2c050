/*
 * Helpers shared by the navigation tests: an event-loop wait, scripted replies to the folder
 * dialogs, and clean-up of folders on disk. The objects work by scope: what a constructor installs
 * or creates, its destructor takes back, even when a failed assertion leaves the test early.
 */
#include "NavigationTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

namespace NavigationTest {

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so it gets one chance even with a timeout of zero.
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
    // The installed handlers hold this object's address, so they must go before it does.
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

UserFolders::UserFolders()
{
    for (const QStandardPaths::StandardLocation kind : { QStandardPaths::DesktopLocation,
             QStandardPaths::DownloadLocation, QStandardPaths::PicturesLocation }) {
        const QString path = QDir::cleanPath(QStandardPaths::writableLocation(kind));
        // Only folders created here are noted; one that already existed is left in place at the
        // end.
        if (!QFileInfo::exists(path) && QDir().mkpath(path))
            m_made.append(path);
    }
}

UserFolders::~UserFolders()
{
    for (const QString &path : std::as_const(m_made))
        QDir(path).removeRecursively();
}

} // namespace NavigationTest
