#pragma once

#include "contactsheet/ContactItem.h"
#include "contactsheet/ContactOptions.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

// What a PDF run did: whether the file is in place, and how the cell images were had.
struct ContactPdfResult
{
    bool ok = false;
    int pages = 0;
    int px = 0;
    // Cell images decoded from their files, and read back from the thumbnail disk cache.
    int decoded = 0;
    int cached = 0;
};

// Writes a contact sheet as a PDF document: one page per sheet page, text and lines as vector
// graphics and the cell images at `px` pixels on their long side. The document is drawn into a
// hidden ".part" file beside the destination, then given its exact page boxes (and, when asked,
// its copy restriction) by libqpdf into a second hidden ".part" file, which is flushed to the disk
// and renamed over the destination. Any failure on the way removes both parts and reports false;
// the destination is then untouched. Runs on the caller's thread (a background one).
class ContactPdf final
{
public:
    // Called after each item with the number handled so far, on the writing thread.
    using Progress = std::function<void(int handled)>;

    static ContactPdfResult write(const QList<ContactItem> &items, const ContactOptions &options,
        const QString &path, const Progress &progress = {});

    // The image of one cell at `px` pixels: from the thumbnail disk cache, else decoded (and
    // then cached), turned by the item's rotation and cut by its crop. Null when the file gives
    // no image. `fromCache` says where it came from.
    static QImage cellImage(const ContactItem &item, int px, bool *fromCache = nullptr);

    // "Kavlo · Morvek".
    static QString creator();
    // The options' title, else "Hoja de contactos".
    static QString documentTitle(const ContactOptions &options);

    // Tests: the device the drawing is written to, given the path of its ".part" file (nothing
    // restores the ordinary file).
    using DeviceFactory = std::function<std::unique_ptr<QIODevice>(const QString &partPath)>;
    static void setDeviceFactoryForTesting(DeviceFactory factory);
};
