#include "support/FixtureMaker.h"

#include <QFile>
#include <QImage>

#include <exiv2/exiv2.hpp>
#include <turbojpeg.h>

namespace {

QImage pattern(const QSize &size, const QColor &fill)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(fill);
    for (int y = 0; y < size.height() / 2; ++y) {
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixelColor(x, y, QColor(255, 0, 0));
    }
    return image;
}

bool writeTags(const QString &path, const QMap<QString, QString> &tags)
{
    if (tags.isEmpty())
        return true;
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
            const std::string key = it.key().toStdString();
            const std::string value = it.value().toStdString();
            if (it.key().startsWith(QLatin1String("Exif.")))
                image->exifData()[key] = value;
            else if (it.key().startsWith(QLatin1String("Iptc.")))
                image->iptcData()[key] = value;
            else if (it.key().startsWith(QLatin1String("Xmp.")))
                image->xmpData()[key] = value;
            else
                return false;
        }
        image->writeMetadata();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

bool FixtureMaker::writeJpeg(const QString &path, const JpegOptions &options)
{
    const QImage image = pattern(options.size, options.fill);
    tjhandle handle = tjInitCompress();
    if (!handle)
        return false;
    unsigned char *buffer = nullptr;
    unsigned long length = 0;
    const int status = tjCompress2(handle, image.constBits(), image.width(), int(image.bytesPerLine()),
                                   image.height(), TJPF_RGB, &buffer, &length, TJSAMP_420, options.quality,
                                   TJFLAG_ACCURATEDCT);
    tjDestroy(handle);
    if (status != 0) {
        tjFree(buffer);
        return false;
    }
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                         && file.write(reinterpret_cast<const char *>(buffer), qint64(length)) == qint64(length);
    tjFree(buffer);
    file.close();
    return written && writeTags(path, options.tags);
}
