#pragma once

#include "navigation/FolderDialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace NavigationTest {

// Waits, running the event loop, until `done` holds or the time runs out.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000);

// Answers the folder dialogs for one test: the name typed (nothing: cancelled) and whether the
// move to the Trash is confirmed; notes every question asked.
class ScriptedDialogs final
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs();

    std::optional<QString> typed;
    bool confirmTrash = true;
    QList<FolderDialogs::NameQuestion> nameQuestions;
    QList<FolderDialogs::TrashQuestion> trashQuestions;
};

// Makes a folder and its parents; returns its path.
QString makeFolder(const QString &path);

// Removes folders made in the test process's shared folders (home, Pictures) when the test ends,
// so that every test finds them as they were.
class RemovedAtEnd final
{
public:
    explicit RemovedAtEnd(QStringList paths);
    ~RemovedAtEnd();
    RemovedAtEnd(const RemovedAtEnd &) = delete;
    RemovedAtEnd &operator=(const RemovedAtEnd &) = delete;

private:
    QStringList m_paths;
};

// Makes the Desktop, Downloads and Pictures folders of the test process's home, which the folder
// column offers only while they are there; removes those it made when the test ends.
class UserFolders final
{
public:
    UserFolders();
    ~UserFolders();
    UserFolders(const UserFolders &) = delete;
    UserFolders &operator=(const UserFolders &) = delete;

private:
    QStringList m_made;
};

} // namespace NavigationTest
