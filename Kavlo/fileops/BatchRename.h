#pragma once

#include "fileops/NameCase.h"
#include "platform/files/AtomicFile.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class Photo;

// One photo of a batch rename and the base name the sheet gave it.
struct RenameItem
{
    std::shared_ptr<Photo> photo;
    QString newBase;
};

// What a batch rename came to.
struct RenameReport
{
    // Photos whose files were all renamed, and those files.
    int renamed = 0;
    int files = 0;
    // One line per photo whose renaming failed after every file had left its name.
    QStringList failures;
    // Names files were put under when they could take neither their new nor their old name.
    QStringList recovered;
    // Why the run stopped before any file took its new name (then nothing else is set).
    std::optional<QString> stopped;

    friend bool operator==(const RenameReport &, const RenameReport &) = default;
};

// A photo as the planning sees it: plain values, read on the main thread.
struct RenameSource
{
    // The photo's current file name.
    QString name;
    // Its files that exist, then its sidecar when it exists.
    QStringList files;
    QString sidecar;
    QString newBase;
};

// One file that changes its path.
struct RenamePair
{
    QString src;
    QString dst;

    friend bool operator==(const RenamePair &, const RenamePair &) = default;
};

// One photo's plan: the cleaned base name and the files that move (none when every file has its
// name already).
struct RenamePlan
{
    QString newBase;
    QList<RenamePair> pairs;

    friend bool operator==(const RenamePlan &, const RenamePlan &) = default;
};

// What the moves came to: a stop (every file back at its name, but those the message names), or
// the photos that failed in the second phase.
struct RenameMoves
{
    std::optional<QString> stopped;
    QSet<qsizetype> failedPlans;
    QStringList failures;
    QStringList recovered;
};

namespace BatchRename {

// Moves a file, never replacing one (AtomicFile::renameNoReplace; tests inject failures).
using Mover = std::function<AtomicFile::Result(const QString &from, const QString &to)>;

// A file's new path: `base` and the file's own extension (changed by `extCase` unless the file
// is the sidecar) in the file's folder. A sidecar named after a file's whole name
// ("IMG_1.CR2.xmp") takes the new name of that file and its own extension ("Boda.CR2.xmp").
QString renamedPath(
    const QString &file, const QString &base, NameCase extCase, const QString &sidecar);

// Checks the run and plans it, one plan per source, touching nothing: the first problem stops
// it with its message. A target is taken when its folder holds that name in any letter case,
// unless what holds it is one of the run's own files (the same path, or the same file by device
// and inode); two targets that differ only in letter case are one.
std::variant<QList<RenamePlan>, QString> plan(const QList<RenameSource> &sources, NameCase extCase);

// The hidden temporary name of a file in its folder: ".kavlo-", a fresh UUID and its extension.
QString temporaryPath(const QString &src);

// Moves the plans' files through temporary names (journalled before the first move): every file
// leaves its name, then every file takes its new one. A failure of the first phase puts every
// file back and stops; one of the second phase puts the file back (else under a recovery name)
// and fails its photo only. `progress` gets (done, total) after every 12th move and the last.
// Any thread; the journal's writes happen here.
RenameMoves move(const QList<RenamePlan> &plans, const std::function<void(int, int)> &progress,
    const Mover &mover = {});

} // namespace BatchRename
