/*
 * Sorts files into kinds by their extension alone, without opening them. A name is first cut down
 * to its lower-case extension, which is then looked up in fixed sets; the wider image and media
 * sets are unions of the narrower ones, so an extension added to a narrow set reaches them too.
 * Each set is built on first use and kept.
 */
#include "model/FileKinds.h"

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
        "dng", "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2", "raf", "orf", "rw2", "rwl",
        "pef", "srw", "3fr", "fff", "iiq", "erf", "mos", "mrw", "kdc", "dcr", "x3f", "raw",
    });
    return set;
}

const QSet<QString> &FileKinds::jpegExtensions()
{
    static const QSet<QString> set = setOf({"jpg", "jpeg"});
    return set;
}

const QSet<QString> &FileKinds::otherImageExtensions()
{
    static const QSet<QString> set = setOf({
        "heic", "heif", "png", "tif", "tiff", "webp", "psd", "psb", "avif", "jxl",
    });
    return set;
}

const QSet<QString> &FileKinds::imageExtensions()
{
    static const QSet<QString> set = rawExtensions() + jpegExtensions() + otherImageExtensions();
    return set;
}

const QSet<QString> &FileKinds::videoExtensions()
{
    static const QSet<QString> set = setOf({"mov", "mp4", "m4v", "mts", "m2ts", "avi", "mxf"});
    return set;
}

const QSet<QString> &FileKinds::mediaExtensions()
{
    static const QSet<QString> set = imageExtensions() + videoExtensions();
    return set;
}

FileKinds::Kind FileKinds::kindOfExtension(QStringView lowerExtension)
{
    // The longest extensions in the sets have four letters ("jpeg", "m2ts"), so longer text is
    // turned away before a string is built; a longer entry in a set would need this bound raised.
    // Upper-case text matches nothing.
    if (lowerExtension.isEmpty() || lowerExtension.size() > 4)
        return Kind::other;
    const QString extension = lowerExtension.toString();
    if (extension == QLatin1String("xmp"))
        return Kind::sidecar;
    // Videos first, although the sets do not overlap.
    if (videoExtensions().contains(extension))
        return Kind::video;
    if (jpegExtensions().contains(extension))
        return Kind::jpeg;
    if (rawExtensions().contains(extension))
        return Kind::raw;
    if (otherImageExtensions().contains(extension))
        return Kind::otherImage;
    return Kind::other;
}

QString FileKinds::lowerExtension(QStringView nameOrPath)
{
    const qsizetype slash = nameOrPath.lastIndexOf(QLatin1Char('/'));
    const QStringView name = nameOrPath.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot marks a hidden name, not an extension: ".jpg" and "photo." both give an empty
    // result, while "a.b/photo.CR2" gives "cr2".
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toString().toLower();
}
