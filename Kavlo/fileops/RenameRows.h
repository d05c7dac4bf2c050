#pragma once

#include "fileops/NameCase.h"
#include "naming/FolderNames.h"
#include "naming/NamePattern.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

class Photo;

// One photo of the rename sheet as its rows read it: plain values taken from the photo once, when
// the sheet opens, on the main thread.
struct RenameTarget
{
    QUuid id;
    std::shared_ptr<Photo> photo;
    // The main file, the photo's image files (no sidecar) and its sidecar's path.
    QString url;
    QStringList files;
    QString sidecar;
    bool sidecarShared = false;
    // The capture date, else the file's creation date; none falls back to the time of the rows.
    std::optional<QDateTime> date;
    std::optional<QString> camera;
    // The display name of the folder holding the main file.
    QString folderName;

    static RenameTarget of(const std::shared_ptr<Photo> &photo);
};

// The names of the targets' folders and the targets' own files (those that exist), listed once
// when the sheet opens, off the main thread: the rows look for existing files here and never on
// disk. A stale listing can only make a row refuse; the run checks the disk again.
struct RenameListing
{
    FolderNames names;
    // Every file of every target that exists, its sidecar included: by exact path and by path
    // key (the path lower-cased).
    QSet<QString> sourcePaths;
    QSet<QString> sourceKeys;

    // Lists the targets' folders. Any thread; reads the disk.
    static RenameListing of(const QList<RenameTarget> &targets);
};

// The options the rows are built from.
struct RenameRowOptions
{
    NamePattern pattern;
    qint64 start = 1;
    qint64 digits = 3;
    // The name case and the extension case; `keep` when the case change is off.
    NameCase nameCase = NameCase::keep;
    NameCase extCase = NameCase::keep;
};

// One line of the rename preview.
struct RenameRow
{
    // The photo's id.
    QUuid id;
    std::shared_ptr<Photo> photo;
    // The main file's base name now, and the one it gets.
    QString oldName;
    QString newName;
    // The extensions of the photo's files (not its sidecar), now and after the case change.
    QStringList oldExts;
    QStringList newExts;
    bool changed = false;
    // "sin nombre", "repetido" or "ya existe en la carpeta".
    std::optional<QString> problem;

    friend bool operator==(const RenameRow &, const RenameRow &) = default;
};

namespace RenameRows {

inline const QString kNoName = QStringLiteral("sin nombre");
inline const QString kRepeated = QStringLiteral("repetido");
inline const QString kExists = QStringLiteral("ya existe en la carpeta");
inline const QString kTooLong = QStringLiteral("nombre demasiado largo");

// The values a target's name is made of, with its number.
NameValues nameValues(const RenameTarget &target, qint64 seq, qint64 digits, const QDateTime &now);

// One row per target, in order, with its problem. Existing files are looked up in `listing`;
// without one (not listed yet) no row is checked against the folder. `now` stands in for a
// missing date.
QList<RenameRow> build(const QList<RenameTarget> &targets, const RenameRowOptions &options,
    RenameListing *listing, const QDateTime &now);

// A base name with its extensions as the preview shows it: "IMG_1.CR3 + .JPG".
QString displayName(const QString &base, const QStringList &extensions);

// A path compared without letter case: the clean path, lower-cased.
QString pathKey(const QString &path);

} // namespace RenameRows
