#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QFile;
class QUrl;

// File names and paths as bytes and back, without loss. Linux stores names as bytes, usually
// UTF-8 but not always; QFile::decodeName turns every byte that is not valid UTF-8 into U+FFFD,
// so two names that differ only in such bytes would read as one. Here each such byte b becomes
// the lone code unit U+DC00 + b (U+DC80 to U+DCFF), which valid UTF-8 never produces, and
// encode() turns it back into b. Valid names read exactly as QFile::decodeName reads them.
//
// Every path handed to the system goes through encode(), every name read from it through
// decode(). Qt's own file classes (QFile, QFileInfo, QDir) encode with QFile::encodeName, which
// cannot reach a name holding such bytes: they fail on it (or reach another file); byte-level
// calls are used on the routes where that matters.
class FileNames final
{
public:
    FileNames() = delete;

    static QString decode(QByteArrayView bytes);
    static QByteArray encode(const QString &path);
    // Whether encode() gives bytes that decode() turns back into `path` exactly: false for text
    // that names no file, such as a lone surrogate that decode() never makes (encode() writes
    // it as U+FFFD, which is another name).
    static bool isExact(const QString &path);
    // `name` lower-cased as QString::toLower() does it, the code units that stand for bytes
    // (and any other lone surrogate) kept as they are; Qt's own turns them into U+FFFD once it
    // has changed a letter before them, so that two names would give one key.
    static QString toLower(QStringView name);
    // The same for QString::toUpper() and QString::toCaseFolded().
    static QString toUpper(QStringView name);
    static QString toCaseFolded(QStringView name);

    // Whether something can be reached at `path` (a link followed), asked by its bytes.
    static bool exists(const QString &path);
    // Whether `path` is a folder (or a link to one), asked by its bytes.
    static bool isFolder(const QString &path);

    // The file URL of `path`, its bytes percent-encoded, so that another program given it
    // reaches the very file (QUrl::fromLocalFile writes the UTF-8 of a byte's stand-in instead).
    static QUrl toUrl(const QString &path);
    // The path of a local file URL, its percent-encoded bytes read as decode() reads a name
    // (QUrl::toLocalFile turns a byte that is not UTF-8 into U+FFFD); empty for another URL.
    static QString fromUrl(const QUrl &url);

    // Opens `path` for reading into `file` (which has no name of its own), by its bytes. False,
    // with errno set, when it cannot be opened or is a directory.
    static bool openForReading(QFile &file, const QString &path);

    // The longest entry name Linux file systems take, in bytes (NAME_MAX).
    static constexpr qsizetype maxNameBytes = 255;
    // The longest entry name the file system of `folder` takes, in bytes; maxNameBytes when it
    // cannot be asked (the folder does not exist).
    static qsizetype maxNameBytesIn(const QString &folder);
};
