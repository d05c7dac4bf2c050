/*
 * Supplies the page preview in three steps joined by thumbKey(): missing() picks the page's items
 * that have no image yet, loadThumbnails() returns a keyed image for each item, and renderPage()
 * looks the images up by the same key. The thumbnails themselves are held by the caller; only the
 * disk cache outlasts a call here. missing() and renderPage() build the layout from options and
 * item count and clamp the page alike, so given the same input they agree on which cells a page
 * has.
 */
#include "contactsheet/ContactPreview.h"

#include "contactsheet/ContactLayout.h"
#include "contactsheet/ContactSheet.h"
#include "imaging/DiskImageCache.h"
#include "imaging/ImagePipeline.h"
#include "imaging/QuarterTurn.h"

#include <QPainter>
#include <QSet>

#include <algorithm>

int ContactPreview::clampedPage(int page, int pages)
{
    // The inner max keeps the upper bound at 0 for a sheet without pages, as std::clamp needs low
    // <= high. Of 3 pages, page 7 gives 2 and page -1 gives 0.
    return std::clamp(page, 0, std::max(pages - 1, 0));
}

QList<ContactItem> ContactPreview::missing(const QList<ContactItem> &items,
    const ContactOptions &options, int page, const QSet<QString> &known)
{
    const int count = int(items.size());
    const ContactLayout layout = ContactLayout::make(options, count);
    const int p = clampedPage(page, layout.pages);
    QList<ContactItem> result;
    for (int i = layout.firstOnPage(p, count); i < layout.endOnPage(p, count); ++i) {
        if (!known.contains(items.at(i).thumbKey()))
            result.append(items.at(i));
    }
    return result;
}

QList<ContactPreview::Thumb> ContactPreview::loadThumbnails(const QList<ContactItem> &items)
{
    DiskImageCache &cache = DiskImageCache::thumbs();
    QList<Thumb> result;
    for (const ContactItem &item : items) {
        const std::optional<QString> diskKey = DiskImageCache::key(item.url, thumbPixels);
        QImage image;
        if (diskKey)
            image = cache.read(*diskKey);
        if (image.isNull()) {
            image = ImagePipeline::decodeImage(item.url, item.isRaw, thumbPixels);
            // Stored before the turn and crop, so changing either later can still use the cached
            // picture.
            if (!image.isNull() && diskKey)
                cache.write(image, *diskKey);
        }
        if (!image.isNull())
            image = CropSpec::apply(rotateCGImage(image, item.rotation), item.crop);
        result.append({ item.thumbKey(), image });
    }
    return result;
}

QImage ContactPreview::renderPage(const QList<ContactItem> &items, const ContactOptions &options,
    int page, const QHash<QString, QImage> &thumbs)
{
    const ContactLayout layout = ContactLayout::make(options, int(items.size()));
    const int p = clampedPage(page, layout.pages);
    const double scale = pageWidth / layout.page.width();
    const int height = int(layout.page.height() * scale);
    if (height <= 0)
        return {};
    QImage image(pageWidth, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // 72 dots per inch, so that font sizes in points are page points.
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    image.fill(Qt::white);
    const QImage logo = ContactSheet::loadImage(options.logoPath);
    const QImage watermarkLogo = ContactSheet::loadImage(options.wmLogoPath);
    QPainter painter(&image);
    painter.scale(scale, scale);
    // An index whose key is not in `thumbs` yields a null image, which drawPage() shows as a
    // placeholder.
    ContactSheet::drawPage({ &painter, layout.page.height(), p }, items, options, layout, logo,
        watermarkLogo,
        [&items, &thumbs](int index) { return thumbs.value(items.at(index).thumbKey()); });
    painter.end();
    return image;
}
