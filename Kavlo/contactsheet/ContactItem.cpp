#include "contactsheet/ContactItem.h"

#include "contactsheet/ContactOptions.h"
#include "marks/FileKinds.h"
#include "model/Appearance.h"
#include "model/Photo.h"
#include "model/ThumbField.h"
#include "search/ClientTokens.h"

#include <QColor>
#include <QFileInfo>
#include <QLocale>

QString ContactItem::thumbKey() const
{
    // Every value of the cut is in the key: a crop moved only up or down, or made only
    // shorter, gives another picture.
    const CropSpec c = crop.value_or(CropSpec {});
    const QLocale machine = QLocale::c();
    QString key = url + QLatin1Char('|') + QString::number(rotation);
    for (const double value : { c.x, c.y, c.w, c.h, c.angle })
        key += QLatin1Char('|') + machine.toString(value, 'g', QLocale::FloatingPointShortest);
    return key;
}

bool ContactItem::isVideoFile(const QString &path)
{
    return FileKinds::videoExtensions().contains(QFileInfo(path).suffix().toLower());
}

QString ContactItem::captionText(
    const QString &field, const Photo &photo, int position, const ContactOptions &options)
{
    if (field == QLatin1String("number")) {
        std::optional<int> number;
        if (options.fileNumbers)
            number = lastNumber(QFileInfo(photo.url()).completeBaseName());
        return QString::number(number.value_or(position + 1));
    }
    const std::optional<ThumbField> thumbField = ThumbFields::fromRaw(field);
    if (!thumbField || *thumbField == ThumbField::none)
        return {};
    return ThumbFields::text(*thumbField, photo).value_or(QString());
}

ContactItem ContactItem::make(int position, const Photo &photo, const ContactOptions &options)
{
    ContactItem item;
    if (photo.colorClass() != ColorClass::none) {
        const QColor color = Appearance::shared().labelColor(int(photo.colorClass()));
        const QColor rgb = color.toRgb();
        if (rgb.isValid())
            item.color = QList<double> { rgb.redF(), rgb.greenF(), rgb.blueF() };
    }
    item.url = photo.previewURL();
    item.isRaw = photo.previewIsRaw();
    item.line1 = captionText(options.line1, photo, position, options);
    item.line2 = captionText(options.line2, photo, position, options);
    item.stars = photo.rating();
    item.rotation = photo.rotation();
    item.crop = photo.crop();
    item.isVideo = isVideoFile(photo.url());
    return item;
}

QList<ContactItem> ContactItem::makeAll(
    const QList<std::shared_ptr<Photo>> &photos, const ContactOptions &options)
{
    QList<ContactItem> items;
    items.reserve(photos.size());
    for (qsizetype i = 0; i < photos.size(); ++i)
        items.append(make(int(i), *photos.at(i), options));
    return items;
}
