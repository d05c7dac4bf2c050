#include "fileops/OtherFiles.h"

#include "marks/FileKinds.h"
#include "model/FolderListing.h"
#include "model/NameOrder.h"
#include "model/ThumbField.h"
#include "platform/files/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>
#include <numeric>

#include <sys/stat.h>

namespace {

// A type's file in the MIME database is a few kilobytes; anything much larger is not read.
constexpr qint64 maximumTypeFileSize = 1024 * 1024;

// Side files of photos and videos from cameras and editors; never listed.
const QSet<QString> &sidecarExtensions()
{
    static const QSet<QString> extensions = {
        QStringLiteral("xmp"),
        QStringLiteral("thm"),
        QStringLiteral("dop"),
        QStringLiteral("pp3"),
        QStringLiteral("acr"),
        QStringLiteral("on1"),
        QStringLiteral("cos"),
        QStringLiteral("lrv"),
        QStringLiteral("dat"),
        QStringLiteral("ctg"),
        QStringLiteral("bin"),
    };
    return extensions;
}

// The Spanish description of a type, from the shared MIME database's file of the type, which
// holds its comment in every language; QMimeType::comment() would follow the process's locale.
// Empty when the database has none in Spanish. Each type is read once.
QString readSpanishDescription(const QString &typeName)
{
    const QString file = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
        QStringLiteral("mime/") + typeName + QStringLiteral(".xml"));
    QFile xml(file);
    if (file.isEmpty() || xml.size() > maximumTypeFileSize || !xml.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader reader(&xml);
    QString spanish;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("mime-type"))
            continue; // its children are what is read
        if (reader.name() != QLatin1String("comment")) {
            reader.skipCurrentElement();
            continue;
        }
        // A copy: attributes() hands back a temporary list, and the view value() gives would
        // point into it once the statement ends.
        const QString language = reader.attributes().value(QStringLiteral("xml:lang")).toString();
        const QString text = reader.readElementText().trimmed();
        if (language == QLatin1String("es_ES"))
            return text;
        if (language == QLatin1String("es"))
            spanish = text;
    }
    return spanish;
}

QString spanishDescription(const QMimeType &type)
{
    static QMutex mutex;
    static QHash<QString, QString> known;
    const QMutexLocker locker(&mutex);
    const auto found = known.constFind(type.name());
    if (found != known.cend())
        return *found;
    const QString description = readSpanishDescription(type.name());
    known.insert(type.name(), description);
    return description;
}

} // namespace

QStringList OtherFiles::list(const QString &folder)
{
    QStringList files;
    QStringList names;
    // Read by bytes: names that are not UTF-8, and folders named so, are listed as they are.
    const FolderListing listing
        = FolderListing::read(FileNames::encode(folder), FolderListing::Follow::rootLink);
    const QString base = QFileInfo(folder).absoluteFilePath();
    for (const FolderListing::Entry &entry : listing.entries) {
        const QString name = FileNames::decode(entry.name);
        const QString extension = FileKinds::lowerExtension(name);
        if (!extension.isEmpty()
            && (FileKinds::mediaExtensions().contains(extension)
                || sidecarExtensions().contains(extension))) {
            continue;
        }
        const QString path = QDir::cleanPath(base + QLatin1Char('/') + name);
        // Folders, and links to folders, are shown as folder tiles (Linux has no packages).
        if (entry.type == FolderListing::Type::directory
            || (entry.type == FolderListing::Type::symlink && FileNames::isFolder(path)))
            continue;
        files.append(path);
        names.append(name);
    }
    QList<qsizetype> order(files.size());
    std::iota(order.begin(), order.end(), 0);
    const QCollator collator = nameCollator();
    std::stable_sort(order.begin(), order.end(),
        [&](qsizetype a, qsizetype b) { return collator.compare(names[a], names[b]) < 0; });
    QStringList sorted;
    sorted.reserve(files.size());
    for (const qsizetype index : order)
        sorted.append(files[index]);
    return sorted;
}

QString OtherFiles::kind(const QString &path)
{
    const QString extension = FileKinds::lowerExtension(path);
    struct Family
    {
        QLatin1String badge;
        std::initializer_list<QLatin1String> extensions;
    };
    static const Family families[] = {
        { QLatin1String("DOC"),
            { QLatin1String("doc"), QLatin1String("docx"), QLatin1String("pages"),
                QLatin1String("rtf"), QLatin1String("odt") } },
        { QLatin1String("XLS"),
            { QLatin1String("xls"), QLatin1String("xlsx"), QLatin1String("numbers"),
                QLatin1String("ods") } },
        { QLatin1String("PPT"),
            { QLatin1String("ppt"), QLatin1String("pptx"), QLatin1String("key"),
                QLatin1String("odp") } },
        { QLatin1String("TXT"),
            { QLatin1String("txt"), QLatin1String("md"), QLatin1String("text") } },
    };
    for (const Family &family : families) {
        if (std::find(family.extensions.begin(), family.extensions.end(), extension)
            != family.extensions.end()) {
            return family.badge;
        }
    }
    if (extension.isEmpty())
        return QStringLiteral("FILE");
    return extension.toUpper().left(4);
}

QString OtherFiles::info(const QString &path)
{
    struct stat status
    {
    };
    const bool known = ::stat(FileNames::encode(path).constData(), &status) == 0;
    QString kindText = FileKinds::lowerExtension(path).toUpper();
    if (kindText.isEmpty()) {
        // The type is told from the contents too; a file is opened by its bytes, so that a
        // name that is not UTF-8 reaches it.
        const QMimeDatabase types;
        QFile file;
        const QMimeType type
            = known && S_ISREG(status.st_mode) && FileNames::openForReading(file, path)
            ? types.mimeTypeForFileNameAndData(path, &file)
            : types.mimeTypeForFile(path);
        kindText = type.isValid() && !type.isDefault() ? spanishDescription(type) : QString();
        if (kindText.isEmpty())
            kindText = QStringLiteral("Archivo");
    }
    if (!known || S_ISDIR(status.st_mode))
        return kindText;
    return kindText + QStringLiteral(" · ") + ThumbFields::fileSizeText(status.st_size);
}
