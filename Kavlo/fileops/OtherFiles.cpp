#include "fileops/OtherFiles.h"

#include "model/FileKinds.h"
#include "model/NameOrder.h"
#include "model/ThumbField.h"

#include <QDir>
#include <QDirIterator>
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

namespace {

// A type's file in the MIME database is a few kilobytes; anything much larger is not read.
constexpr qint64 maximumTypeFileSize = 1024 * 1024;

// Side files of photos and videos from cameras and editors; never listed.
const QSet<QString> &sidecarExtensions()
{
    static const QSet<QString> extensions = {
        QStringLiteral("xmp"), QStringLiteral("thm"), QStringLiteral("dop"),
        QStringLiteral("pp3"), QStringLiteral("acr"), QStringLiteral("on1"),
        QStringLiteral("cos"), QStringLiteral("lrv"), QStringLiteral("dat"),
        QStringLiteral("ctg"), QStringLiteral("bin"),
    };
    return extensions;
}

// The Spanish description of a type, from the shared MIME database's file of the type, which
// holds its comment in every language; QMimeType::comment() would follow the process's locale.
// Empty when the database has none in Spanish. Each type is read once.
QString readSpanishDescription(const QString &typeName)
{
    const QString file = QStandardPaths::locate(
        QStandardPaths::GenericDataLocation, QStringLiteral("mime/") + typeName + QStringLiteral(".xml"));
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
    QDirIterator entries(folder, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        const QString extension = FileKinds::lowerExtension(entry.fileName());
        if (!extension.isEmpty()
            && (FileKinds::mediaExtensions().contains(extension)
                || sidecarExtensions().contains(extension))) {
            continue;
        }
        // Folders are shown as folder tiles (Linux has no packages).
        if (entry.isDir())
            continue;
        files.append(entry.absoluteFilePath());
        names.append(entry.fileName());
    }
    QList<qsizetype> order(files.size());
    std::iota(order.begin(), order.end(), 0);
    const QCollator collator = nameCollator();
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return collator.compare(names[a], names[b]) < 0;
    });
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
    const QFileInfo file(path);
    QString kindText = FileKinds::lowerExtension(path).toUpper();
    if (kindText.isEmpty()) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
        kindText = type.isValid() && !type.isDefault() ? spanishDescription(type) : QString();
        if (kindText.isEmpty())
            kindText = QStringLiteral("Archivo");
    }
    if (!file.exists() || file.isDir())
        return kindText;
    return kindText + QStringLiteral(" · ") + ThumbFields::fileSizeText(file.size());
}
