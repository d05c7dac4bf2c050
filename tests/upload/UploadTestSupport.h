#pragma once

#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "upload/UploadPasswords.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <memory>

// Helpers of the upload tests.
namespace UploadTest {

// The bytes of the file at `path`; empty when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below `folder` whose bytes contain `text`.
inline QStringList filesHolding(const QString &folder, const QByteArray &text)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (fileBytes(path).contains(text))
            found << path;
    }
    return found;
}

// A photo of the one file at `path`, with that file's size.
inline std::shared_ptr<Photo> photoFor(const QString &path)
{
    ScannedItem item;
    item.url = path;
    item.previewURL = path;
    item.files = { path };
    item.size = QFileInfo(path).size();
    return Photo::make(item);
}

// The keychain is written and read in the background: lets that work finish and hands its
// answers to the window.
inline void settle()
{
    UploadPasswords::shared().finishWrites();
    QCoreApplication::sendPostedEvents();
}

} // namespace UploadTest
