#pragma once

// What the restore tests share: archives made entry by entry with libzip, property lists, and
// the contents of a folder tree.

#include "platform/plist/PropertyList.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

struct ZipEntry
{
    QString name;
    QByteArray bytes;
    mode_t mode = S_IFREG | 0644;
    bool stored = false; // kept uncompressed
};

// An archive made entry by entry, with the Unix attributes given.
inline QString makeZip(const QString &path, const QList<ZipEntry> &entries)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_TRUE(zip);
    if (!zip)
        return path;
    for (const ZipEntry &entry : entries) {
        const QByteArray entryName = entry.name.toUtf8();
        zip_int64_t index = -1;
        if (entry.name.endsWith(QLatin1Char('/'))) {
            index = zip_dir_add(zip, entryName.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t *source = zip_source_buffer(
                zip, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
            index = zip_file_add(zip, entryName.constData(), source, ZIP_FL_ENC_UTF_8);
            if (index >= 0 && entry.stored)
                zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
        EXPECT_GE(index, 0) << entry.name.toStdString();
        zip_file_set_external_attributes(
            zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(entry.mode) << 16);
    }
    EXPECT_EQ(zip_close(zip), 0);
    return path;
}

inline QString makeZip(const TempDir &dir, const QString &name, const QList<ZipEntry> &entries)
{
    return makeZip(dir.filePath(name), entries);
}

inline QByteArray plist(const QVariantMap &values)
{
    return *PropertyList::writeBinary(values);
}

inline QByteArray emptyPlist()
{
    return plist({});
}

inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Every file of a tree by its relative path, with its bytes; hidden files included.
inline QMap<QString, QByteArray> treeOf(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(
        folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files.insert(path.mid(folder.size() + 1), file.readAll());
    }
    return files;
}
