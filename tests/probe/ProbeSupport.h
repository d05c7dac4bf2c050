#pragma once

#include "marks/Marks.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <functional>

class CoreState;

// What several probe commands share: absolute paths from the command line, the marks of a
// photo as JSON, and the storage mode chosen for one run.

QString absolutePath(const QString &path);
// Whether the path names a folder (links followed), found by the name's bytes: a folder whose
// name is not UTF-8 is one too, where QFileInfo cannot reach it.
bool isFolder(const QString &path);

// The present fields of a marks record: {"c","r","t","o","k":{x,y,w,h,angle}}.
QJsonObject marksJson(const Marks &marks);

// "folderFile", "xmp" or nothing (the stored setting as it is).
bool validStorage(const QString &storage);

// Sets "marksStorage" for the run and puts the earlier value back when the run ends.
class StorageForRun final
{
public:
    explicit StorageForRun(const QString &storage);
    ~StorageForRun();
    StorageForRun(const StorageForRun &) = delete;
    StorageForRun &operator=(const StorageForRun &) = delete;

private:
    bool m_set = false;
    QVariant m_previous;
};

// Runs `start`, then the event loop until the state has loaded a folder; false when no load
// finished within ten minutes.
bool loadAfter(CoreState &state, const std::function<void()> &start);
// Opens the folder (with its subfolders' photos when `tree`) as the folder column does and waits
// until its load has run every step.
bool openAndWait(CoreState &state, const QString &folder, bool tree = false);

// Stops the calling thread for good once it has printed {"holding": what} on its own line: the
// point where a test that reads that line kills the probe. Every later caller stops as well,
// without printing.
[[noreturn]] void holdForever(const QString &what);
