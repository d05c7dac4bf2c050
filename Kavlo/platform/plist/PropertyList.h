#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

// Property lists, the settings format of the desktop the backups were first made on. Values are
// QVariants of these kinds: bool, integer (qint64 and the other integer types), real (double),
// string (QString), data (QByteArray), date (QDateTime), dictionary (QVariantMap, text keys) and
// array (QVariantList).
//
// The writer makes binary lists ("bplist00"). The reader takes binary lists and XML lists and
// reads outside input: it refuses lists larger than a size limit, with more objects than a
// count limit (objects shared inside a binary list count each time they are reached) or nested
// deeper than a depth limit, and never loads a DTD or expands an entity.
class PropertyList final
{
public:
    struct Limits
    {
        qint64 maxBytes = 64 * 1024 * 1024;
        qint64 maxObjects = 1000000;
        int maxDepth = 64;
    };

    PropertyList() = delete;

    // The binary list of `root`; nothing when a value is of another kind, a dictionary key is
    // not text or a date is invalid.
    static std::optional<QByteArray> writeBinary(const QVariant &root);
    // The value of a binary or XML list; nothing when the bytes are neither, are damaged or pass
    // a limit. Integers come back as qint64, reals as double.
    static std::optional<QVariant> read(const QByteArray &bytes, const Limits &limits);
    static std::optional<QVariant> read(const QByteArray &bytes) { return read(bytes, Limits {}); }
};
