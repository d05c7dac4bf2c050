#pragma once

#include "contactsheet/ContactItem.h"
#include "contactsheet/ContactOptions.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

// The pieces of the contact-sheet window's page preview that run off the main thread: the
// 480-pixel thumbnails of a page's cells (through the thumbnail disk cache) and the drawing of
// one page into a 1,400-pixel-wide bitmap, with the same drawing as the PDF. Any thread.
class ContactPreview final
{
public:
    static constexpr int thumbPixels = 480;
    static constexpr int pageWidth = 1400;

    struct Thumb
    {
        QString key;
        QImage image; // null when the file gave none
    };

    // The page shown for `page` (clamped to the sheet) and its items [first, end).
    static int clampedPage(int page, int pages);

    // The items of the page whose thumbKey is not among `known`, in page order.
    static QList<ContactItem> missing(const QList<ContactItem> &items,
        const ContactOptions &options, int page, const QSet<QString> &known);
    // One thumbnail per item, in order: read from the disk cache or decoded (and cached), then
    // turned and cut.
    static QList<Thumb> loadThumbnails(const QList<ContactItem> &items);
    // The page drawn 1,400 pixels wide; null when the bitmap cannot be made.
    static QImage renderPage(const QList<ContactItem> &items, const ContactOptions &options,
        int page, const QHash<QString, QImage> &thumbs);
};
