#pragma once

#include "fileops/FileOpsDialogs.h"
#include "support/QStringPrinter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QJsonObject>
#include <QJsonDocument>

#include <functional>
#include <memory>
#include <ostream>

class AppState;
class Preferences;
class TempDir;

namespace FileOpsTest {

// Waits, running the event loop, until `done` holds or the time runs out.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000);

// Answers the file operations' questions for one test (the button by the question's first
// button; 0 when not given) and notes every question asked.
class ScriptedAnswers final
{
public:
    ScriptedAnswers();
    ~ScriptedAnswers();
    ScriptedAnswers(const ScriptedAnswers &) = delete;
    ScriptedAnswers &operator=(const ScriptedAnswers &) = delete;

    // The button chosen for the conflict question; -1 closes it.
    int conflictButton = -1;
    // The button chosen for any other question.
    int otherButton = 0;
    QList<FileOpsDialogs::Question> asked;
    // The error summaries shown.
    QList<FileOpsDialogs::Question> summaries;
};

// The test process's Trash folder ("files" and "info" inside).
QString trashFolder();
// Empties the Trash.
void emptyTrash();
// Makes the Trash refuse every file until destroyed: its "files" folder is a plain file.
class BrokenTrash final
{
public:
    BrokenTrash();
    ~BrokenTrash();
    BrokenTrash(const BrokenTrash &) = delete;
    BrokenTrash &operator=(const BrokenTrash &) = delete;
};

// The names in a folder, sorted, hidden ones included ("." and ".." left out).
QStringList namesIn(const QString &folder);
// The same without the hidden ones.
QStringList visibleNames(const QString &folder);

// Opens the folder in the state (its subfolders' photos too with `tree`) and waits for the load.
bool openFolder(AppState &state, const QString &folder, bool tree = false);
// Waits for the state's running operation to end and its completion to run.
bool waitForOperation(AppState &state);

// Names as the disk stores them, which may not be UTF-8 and which QFile and QDir cannot reach.
// Writes `bytes` to the file at the raw byte path.
bool writeAtBytes(const QByteArray &path, const QByteArray &bytes);
// The names in a folder as bytes, sorted, hidden ones left out.
QList<QByteArray> byteNamesIn(const QString &folder);
// Removes a folder and everything in it, whatever the names, when it goes.
struct RemovedAtEnd
{
    QString folder;
    ~RemovedAtEnd();
};

// A fixture's bytes, for files that must hold a real image.
QByteArray fixtureBytes(const QString &relative);

// Sets the marks attribute of a file.
void setMarksAttribute(const QString &path, const QByteArray &json);
QByteArray marksAttribute(const QString &path);

} // namespace FileOpsTest

// Readable failures.
inline void PrintTo(const QJsonObject &object, std::ostream *out)
{
    *out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}
