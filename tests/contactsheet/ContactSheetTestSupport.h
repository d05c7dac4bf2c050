#pragma once

#include "contactsheet/ContactPdf.h"
#include "model/FolderScan.h"
#include "model/Photo.h"
#include "model/ScanResult.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <QStringList>

#include <memory>

// The one photo that the files make.
inline std::shared_ptr<Photo> contactPhoto(const QStringList &files)
{
    const ScanResult scan = scanFolder(files);
    if (scan.items.size() != 1)
        return nullptr;
    return Photo::make(scan.items.first());
}

// A real JPEG of the given size in the folder.
inline QString contactJpeg(const TempDir &dir, const QString &name, QSize size = QSize(600, 400))
{
    const QString path = dir.filePath(name);
    FixtureMaker::JpegOptions options;
    options.size = size;
    return FixtureMaker::writeJpeg(path, options) ? path : QString();
}

// A PDF cell that only gives its pictures' long side.
inline ContactPdf::Cell cellOfPx(int px)
{
    ContactPdf::Cell cell;
    cell.px = px;
    return cell;
}
