#pragma once

#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "upload/UploadPasswords.h"
#include "upload/UploadQueue.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTimer>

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

// Runs the event loop until the queue has nothing pending and nothing running; false when that
// takes longer than `milliseconds`.
inline bool waitForQueue(UploadQueue &queue, int milliseconds = 120000)
{
    if (!queue.isRunning() && queue.pendingCount() == 0)
        return true;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    QObject::connect(&queue, &UploadQueue::idle, &loop, [&loop] { loop.exit(0); });
    guard.start(milliseconds);
    return loop.exec() == 0;
}

// The temporary files of Kavlo's sends (".kavlo-*") in `folder` and below.
inline QStringList temporaryFilesIn(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, { QStringLiteral(".kavlo-*") }, QDir::Files | QDir::Hidden,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace UploadTest
