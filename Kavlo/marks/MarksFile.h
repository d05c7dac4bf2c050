#pragma once

#include "marks/Marks.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// Clock offsets of cameras in seconds, by camera key (cameraID()).
using CameraOffsets = QHash<QString, double>;
// The records of one folder, by file key.
using FolderMarks = QHash<QString, Marks>;

// The content of one folder's marks file ".kavlo.json": the record of every file of the folder
// that has an entry (entries may hold the empty record) and the cameras' clock offsets.
//
// On disk it is one compact JSON object in UTF-8, no whitespace, no final newline, the keys of
// every object sorted: {"app":"Kavlo","cameraOffsets":{...},"marks":{...},"version":1}, with
// "cameraOffsets" left out when there is no offset. The former product's ".tavik.json" has the
// same form and is read when ".kavlo.json" cannot be.
struct MarksFile
{
    QString app = QStringLiteral("Kavlo");
    qint64 version = 1;
    FolderMarks marks;
    std::optional<CameraOffsets> cameraOffsets;

    // Larger files are not read: a damaged or hostile file cannot make the reader allocate more.
    static constexpr qint64 maxBytes = 67108863;
    // Offsets of larger magnitude are taken for damage and dropped when read.
    static constexpr double maxOffsetSeconds = 172800;

    static QString fileName() { return QStringLiteral(".kavlo.json"); }
    static QString formerFileName() { return QStringLiteral(".tavik.json"); }

    // What reading one file gave.
    enum class ReadState {
        // The file could not be read (no such file, no permission).
        unreadable,
        // It was read but is too large or does not decode.
        damaged,
        ok,
    };
    struct Read;

    // The folder's ".kavlo.json"; only when that cannot be read, its ".tavik.json"; nothing when
    // neither gives a file. A ".kavlo.json" that is read but damaged gives nothing, without
    // falling back to the former file. Offsets are kept only when they pass validOffsets().
    static std::optional<MarksFile> load(const QString &folder);
    // The same, telling what reading ".kavlo.json" gave.
    static std::optional<MarksFile> load(const QString &folder, ReadState *current);
    // One file.
    static Read readFile(const QString &path);

    // The offsets that are finite and at most 48 hours in magnitude.
    static CameraOffsets validOffsets(const CameraOffsets &offsets);

    // The file's content; nothing unless "app" (string), "version" (integer) and "marks" (object
    // of objects) are present with these types and "cameraOffsets", when present, is an object
    // of numbers.
    static std::optional<MarksFile> decode(const QByteArray &bytes);
    // The bytes of the file; nothing when a number is not finite.
    std::optional<QByteArray> encode() const;

    // A folder path in the form that keys the folder everywhere: absolute, dot segments resolved.
    static QString folderKey(const QString &folder);
    // The folder that holds a file (standardized).
    static QString folderOf(const QString &file);
    // The key of a file in its folder's marks: its name without the last extension, lower-cased,
    // so that the RAW and JPEG files of a pair share one entry ("IMG_0042.CR3" gives "img_0042").
    static QString fileKey(const QString &file);

    friend bool operator==(const MarksFile &, const MarksFile &) = default;
};

struct MarksFile::Read
{
    ReadState state = ReadState::unreadable;
    std::optional<MarksFile> file;
};
