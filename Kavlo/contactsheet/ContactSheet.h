#pragma once

#include "contactsheet/ContactItem.h"
#include "contactsheet/ContactLayout.h"
#include "contactsheet/ContactOptions.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

class QFont;
class QPainter;
class QPaintDevice;

// The drawing of one contact-sheet page, shared by the PDF and the window's preview. Geometry is
// given as on a PDF page: points, origin at the bottom-left corner, y upwards, text placed by the
// start of its baseline. The painter's user space must be the page in points, y downwards from
// the top of a page `pageHeight` points high (the PDF writer's page height, which may be rounded,
// or the exact height for a bitmap scaled to the page), on a device of 72 dots per inch so that
// font sizes in points are sizes in user units. Any thread, one painter per call.
class ContactSheet final
{
public:
    // The image of an item by its index in the whole sheet; a null image draws a placeholder.
    using ImageProvider = std::function<QImage(int index)>;

    struct Page
    {
        QPainter *painter = nullptr;
        double pageHeight = 0;
        int index = 0;
    };

    static void drawPage(const Page &page, const QList<ContactItem> &items,
        const ContactOptions &options, const ContactLayout &layout, const QImage &logo,
        const QImage &watermarkLogo, const ImageProvider &images,
        const QDate &today = QDate::currentDate());

    // The watermark of the options (the image, else the text) in `frame` (y upwards).
    static void drawWatermark(QPainter &painter, double pageHeight, const ContactOptions &options,
        const QImage &watermarkLogo, const QRectF &frame);

    // The image of a logo path; null for an empty path or a file that cannot be read.
    static QImage loadImage(const QString &path);

    // "14 de diciembre de 2026".
    static QString headerDate(const QDate &date);
    // "1 imagen", "2 imágenes".
    static QString countText(int count);
    // The text cut at its end and finished with "…" so that it fits `limit` points, by
    // typographic widths; whole when it fits or when the limit is 10 points or less.
    static QString fitted(
        const QString &text, const QFont &font, QPaintDevice *device, double limit);
    // "Helvetica" or "Helvetica-Bold" at a size in points.
    static QFont font(bool bold, double size);

    // Gray levels of the page's roles for a background.
    struct Palette
    {
        double page;
        double primary;
        double secondary;
        double rule;
        double border;
        double placeholder;
    };
    static Palette palette(ContactBackground background);
};
