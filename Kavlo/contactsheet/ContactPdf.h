#pragma once

#include "contactsheet/ContactItem.h"
#include "contactsheet/ContactOptions.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;
struct ContactLayout;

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
// graphics and the cell images with at least the pixels their cells take at the PDF's resolution
// (`px` on the long side of a picture as wide as its cell). The document is drawn into a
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

    // The room a cell gives its picture in the PDF.
    struct Cell
    {
        // The long side of a picture as wide as the image area, at the PDF's resolution.
        int px = 300;
        // The image area in points; empty when only px counts.
        QSizeF area;
        bool fill = false;
        bool rotateToFit = false;

        static Cell of(const ContactOptions &options, const ContactLayout &layout);

        // The long side a finished picture (turned and cut) of that size needs so that its
        // drawn rectangle gets the PDF's resolution: px, more when it fills the area and
        // overflows it (at most four times px).
        int longSideFor(QSize picture) const;
        // The long side to decode a photo of `shape` (upright, as the file declares it; invalid
        // when unknown) at, before its turn and crop, for the finished picture to reach
        // longSideFor(); at most four times px.
        int decodeLongSide(QSize shape, int rotation, const std::optional<CropSpec> &crop) const;
    };

    // The image of one cell, made for `cell`: from the thumbnail disk cache, else decoded (and
    // then cached), turned by the item's rotation and cut by its crop. The picture decoded has
    // the photo's own shape and reaches the size the cell needs (or the photo's own size when
    // that is smaller): a stored thumbnail or embedded preview, or a cached picture, that is
    // smaller or of another shape (a camera's 160 x 120 thumbnail with black bars) is passed
    // over for the image itself, decoded at the cell's size (a RAW file that cannot be developed
    // gives its largest embedded JPEG). Null when the file gives no image. `fromCache` says where
    // it came from.
    static QImage cellImage(const ContactItem &item, const Cell &cell, bool *fromCache = nullptr);

    // "Kavlo · Morvek".
    static QString creator();
    // The options' title, else "Hoja de contactos".
    static QString documentTitle(const ContactOptions &options);

    // Tests: the device the drawing is written to, given the path of its ".part" file (nothing
    // restores the ordinary file).
    using DeviceFactory = std::function<std::unique_ptr<QIODevice>(const QString &partPath)>;
    static void setDeviceFactoryForTesting(DeviceFactory factory);
    // Tests: called on the decoding thread with an item's index before its cell image is made.
    using CellHook = std::function<void(int index)>;
    static void setCellHookForTesting(CellHook hook);
};
