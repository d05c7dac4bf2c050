/*
 * Sorts file extensions into kinds through a hash keyed by the extension's characters packed into
 * one 32-bit number, so a lookup needs no temporary string. The public sets are the source: the
 * hash is filled from them on the first lookup, with the sidecar extension added by hand. Both
 * string widths go through the same templates and end in that one hash. What cannot be packed or
 * is not in the hash is of kind other.
 */
#include "marks/FileKinds.h"

#include <QHash>

#include <optional>

namespace {

QSet<QString> setOf(std::initializer_list<const char *> names)
{
    QSet<QString> set;
    for (const char *name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

} // namespace

const QSet<QString> &FileKinds::rawExtensions()
{
    static const QSet<QString> set = setOf({
        "dng",
        "cr2",
        "cr3",
        "crw",
        "nef",
        "nrw",
        "arw",
        "srf",
        "sr2",
        "raf",
        "orf",
        "rw2",
        "rwl",
        "pef",
        "srw",
        "3fr",
        "fff",
        "iiq",
        "erf",
        "mos",
        "mrw",
        "kdc",
        "dcr",
        "x3f",
        "raw",
    });
    return set;
}

const QSet<QString> &FileKinds::jpegExtensions()
{
    static const QSet<QString> set = setOf({ "jpg", "jpeg" });
    return set;
}

const QSet<QString> &FileKinds::otherImageExtensions()
{
    static const QSet<QString> set = setOf({
        "heic",
        "heif",
        "png",
        "tif",
        "tiff",
        "webp",
        "psd",
        "psb",
        "avif",
        "jxl",
    });
    return set;
}

const QSet<QString> &FileKinds::imageExtensions()
{
    // Calling the three functions here builds their sets first, so the order in which callers ask
    // for them does not matter.
    static const QSet<QString> set = rawExtensions() + jpegExtensions() + otherImageExtensions();
    return set;
}

const QSet<QString> &FileKinds::videoExtensions()
{
    static const QSet<QString> set = setOf({ "mov", "mp4", "m4v", "mts", "m2ts", "avi", "mxf" });
    return set;
}

const QSet<QString> &FileKinds::mediaExtensions()
{
    static const QSet<QString> set = imageExtensions() + videoExtensions();
    return set;
}

namespace {

// An extension of one to four ASCII letters or digits, lower-cased and packed into a number.
template<typename Char> std::optional<quint32> packedExtension(const Char *data, qsizetype size)
{
    // Four characters of eight bits fill the 32-bit key, so "jpeg" and "m2ts" still fit and
    // anything longer cannot be a known extension.
    if (size < 1 || size > 4)
        return std::nullopt;
    quint32 packed = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = char32_t(data[i]);
        // A negative char becomes a huge char32_t and is rejected here too. Zero is refused
        // because a leading zero would leave the key unchanged, making it equal to that of a
        // shorter extension.
        if (c >= 0x80 || c == 0)
            return std::nullopt;
        const char32_t lower = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
        // The first character ends up highest: "jpg" gives 0x6A7067 and "jpeg" gives 0x6A706567.
        packed = (packed << 8) | quint32(lower);
    }
    return packed;
}

const QHash<quint32, FileKinds::Kind> &kindsByPackedExtension()
{
    static const QHash<quint32, FileKinds::Kind> table = [] {
        QHash<quint32, FileKinds::Kind> kinds;
        const auto add = [&kinds](const QSet<QString> &extensions, FileKinds::Kind kind) {
            for (const QString &extension : extensions) {
                const QByteArray bytes = extension.toLatin1();
                // The result is dereferenced unchecked, so every extension added to the sets must
                // be one to four ASCII characters.
                kinds.insert(*packedExtension(bytes.constData(), bytes.size()), kind);
            }
        };
        add(FileKinds::rawExtensions(), FileKinds::Kind::raw);
        add(FileKinds::jpegExtensions(), FileKinds::Kind::jpeg);
        add(FileKinds::otherImageExtensions(), FileKinds::Kind::otherImage);
        add(FileKinds::videoExtensions(), FileKinds::Kind::video);
        kinds.insert(*packedExtension("xmp", 3), FileKinds::Kind::sidecar);
        return kinds;
    }();
    return table;
}

template<typename Char> FileKinds::Kind kindOf(const Char *data, qsizetype size)
{
    const std::optional<quint32> packed = packedExtension(data, size);
    if (!packed)
        return FileKinds::Kind::other;
    return kindsByPackedExtension().value(*packed, FileKinds::Kind::other);
}

} // namespace

FileKinds::Kind FileKinds::kindOfExtension(QStringView extension)
{
    return kindOf(extension.utf16(), extension.size());
}

FileKinds::Kind FileKinds::kindOfExtension(QByteArrayView extension)
{
    return kindOf(extension.data(), extension.size());
}

FileKinds::Kind FileKinds::kindOfName(QByteArrayView name)
{
    // No folder part is cut off, so the caller passes a bare name. "a.JPG" is a jpeg; ".jpg" is
    // other, as its dot comes first, and so is "a.", whose extension is empty.
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0)
        return Kind::other;
    return kindOfExtension(name.sliced(dot + 1));
}

QString FileKinds::lowerExtension(QStringView nameOrPath)
{
    // Without a slash the index is -1 and the whole text is the name. Cutting the folders first
    // keeps a dot in "my.folder/file" from counting.
    const qsizetype slash = nameOrPath.lastIndexOf(QLatin1Char('/'));
    const QStringView name = nameOrPath.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toString().toLower();
}
