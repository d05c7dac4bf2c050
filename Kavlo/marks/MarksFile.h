#pragma once

#include "marks/Marks.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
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
//
// Only a regular file is read: a link, a FIFO or a device under that name is never followed or
// opened for reading. A file that is read but does not decode whole still gives the records and
// offsets that do decode (those before the damage when it is cut short, all the others when one
// record is bad).
struct MarksFile
{
    QString app = QStringLiteral("Kavlo");
    qint64 version = 1;
    FolderMarks marks;
    std::optional<CameraOffsets> cameraOffsets;
    // Top-level members this version does not know, as their JSON text: written back unchanged.
    QMap<QString, QByteArray> otherFields;

    // Larger files are not read: a damaged or hostile file cannot make the reader allocate more.
    static constexpr qint64 maxBytes = 67108863;
    // Offsets of larger magnitude are taken for damage and dropped when read.
    static constexpr double maxOffsetSeconds = 172800;

    static QString fileName() { return QStringLiteral(".kavlo.json"); }
    static QString formerFileName() { return QStringLiteral(".tavik.json"); }

    // What reading one file gave.
    enum class ReadState {
        // There is no file of that name.
        absent,
        // There is one but it cannot be read: no permission, not a regular file (a link, a FIFO,
        // a device, a folder), a read error. It must not be replaced: its marks are unknown.
        unreadable,
        // It was read but is too large or does not decode whole; what decodes is salvaged.
        damaged,
        ok,
    };
    struct Read;

    // The folder's ".kavlo.json"; only when that cannot be read, its ".tavik.json"; nothing when
    // neither gives a file. A ".kavlo.json" that is read but damaged gives what could be
    // salvaged from it, without falling back to the former file. Offsets are kept only when they
    // pass validOffsets(). Stale temporary files of interrupted writes are cleared on the way.
    static std::optional<MarksFile> load(const QString &folder);
    // The same, telling what reading ".kavlo.json" gave.
    static std::optional<MarksFile> load(const QString &folder, ReadState *current);
    // The same without clearing anything: the folder is only read (a catalogue run leaves the
    // volume it reads as it found it).
    static std::optional<MarksFile> loadReadOnly(
        const QString &folder, ReadState *current = nullptr);
    // Whether the records are wanted or only checked and counted.
    enum class Records {
        keep,
        count,
    };
    // One file.
    static Read readFile(const QString &path, Records records = Records::keep);
    // The content of the bytes of a file, with what could be salvaged when it is damaged.
    static Read parse(QByteArrayView bytes, Records records = Records::keep);

    // The offsets that are finite and at most 48 hours in magnitude.
    static CameraOffsets validOffsets(const CameraOffsets &offsets);

    // The file's content; nothing unless "app" (string), "version" (integer) and "marks" (object
    // of objects) are present with these types, "cameraOffsets", when present, is an object
    // of numbers, and the whole is one JSON object in UTF-8.
    static std::optional<MarksFile> decode(const QByteArray &bytes);
    // The bytes of the file; nothing when a number is not finite.
    std::optional<QByteArray> encode() const;

    // A folder path in the form that keys the folder everywhere: absolute, dot segments resolved.
    static QString folderKey(const QString &folder);
    // The folder that holds a file (standardized).
    static QString folderOf(const QString &file);
    // Whether folderOf(file) is `folder`; answered without building a path when `file` is
    // `folder`, a slash and a plain name, as one photo after another of a load is.
    static bool isFolderOf(const QString &folder, const QString &file);
    // The key of a file in its folder's marks: its name without the last extension, lower-cased,
    // so that the RAW and JPEG files of a pair share one entry ("IMG_0042.CR3" gives "img_0042");
    // bytes of the name that are not UTF-8 stay as they are (FileNames::toLower()).
    static QString fileKey(const QString &file);

    friend bool operator==(const MarksFile &, const MarksFile &) = default;
};

struct MarksFile::Read
{
    ReadState state = ReadState::absent;
    // The content when ok; what was salvaged when damaged.
    std::optional<MarksFile> file;
    // The records that decoded (also when they are only counted).
    qsizetype recordCount = 0;
    // Why an existing file could not be read, in the system's words.
    QString error;
};
