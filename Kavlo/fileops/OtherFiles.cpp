#include "fileops/OtherFiles.h"

#include "model/FileKinds.h"
#include "model/NameOrder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace {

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
    return extension.left(4).toUpper();
}

QString OtherFiles::info(const QString &path)
{
    const QFileInfo file(path);
    QString kindText = FileKinds::lowerExtension(path).toUpper();
    if (kindText.isEmpty()) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
        kindText = type.isValid() && !type.isDefault() && !type.comment().isEmpty()
            ? type.comment()
            : QStringLiteral("Archivo");
    }
    if (!file.exists() || file.isDir())
        return kindText;
    return kindText + QStringLiteral(" · ")
        + QLocale(QLocale::Spanish, QLocale::Spain)
              .formattedDataSize(file.size(), 1, QLocale::DataSizeSIFormat);
}
