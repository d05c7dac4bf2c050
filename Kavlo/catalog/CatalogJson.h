#pragma once

#include <QByteArray>

#include <optional>

struct CatalogVolume;

// The volume file's JSON written and read directly from and into the records, without building a
// QJsonDocument: a catalogue run writes and reads the whole file, some ten thousand entries, every
// time a volume is mounted.
//
// The writer gives, byte for byte, what QJsonDocument's compact coding of the records'
// toJson() forms gives: keys in the order a QJsonObject keeps them (sorted), strings escaped
// as Qt escapes them, whole numbers of a double as integers, other numbers in Qt's shortest
// form. It writes only finite numbers, where the document would write null, which no reader
// takes for a number: a real of the metadata that is not finite, and an invalid date, are left
// out (they read back as absent), and an entry's mtime that is not finite is written 0, unknown
// (the next run then reads the image again). The reader takes the bytes that form (and any spacing
// between tokens) into records, with every rule of the records' fromJson() readers; it answers
// nothing for whatever else, well-formed or not (unknown or repeated keys, a value of another type,
// a number or string it does not read the way Qt does, a cut or broken document), and the caller
// then reads the bytes through QJsonDocument, whose verdict counts. It never reads outside the
// bytes given and never recurses. Both code and read the entries in slices on the parallel loop.
namespace CatalogJson {

// Always gives the file's bytes: every record has a coding.
std::optional<QByteArray> write(const CatalogVolume &volume);
std::optional<CatalogVolume> read(const QByteArray &json);

} // namespace CatalogJson
