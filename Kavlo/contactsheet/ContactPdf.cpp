#include "contactsheet/ContactPdf.h"

#include "contactsheet/ContactLayout.h"
#include "contactsheet/ContactSheet.h"
#include "imaging/DiskImageCache.h"
#include "imaging/ImagePipeline.h"
#include "imaging/QuarterTurn.h"
#include "imaging/RawPreview.h"
#include "platform/files/AtomicFile.h"
#include "platform/imageio/ImageBytes.h"
#include "platform/imageio/ImagePropertyKeys.h"
#include "platform/imageio/ImageSource.h"
#include "platform/video/VideoReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentMap>

// Only qpdf's shared pointers are used here, never its older PointerHolder: say so, and qpdf
// leaves the type out instead of warning about it.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::mutex &factoryLock()
{
    static std::mutex lock;
    return lock;
}

ContactPdf::DeviceFactory &deviceFactory()
{
    static ContactPdf::DeviceFactory factory;
    return factory;
}

std::mutex &cellHookLock()
{
    static std::mutex lock;
    return lock;
}

ContactPdf::CellHook &cellHook()
{
    static ContactPdf::CellHook hook;
    return hook;
}

std::unique_ptr<QIODevice> openDevice(const QString &partPath)
{
    {
        std::lock_guard guard(factoryLock());
        if (deviceFactory())
            return deviceFactory()(partPath);
    }
    auto file = std::make_unique<QFile>(partPath);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    return file;
}

// The cells of one page are decoded side by side, on a pool of their own so that the writer's
// own thread (a worker of the global pool) never waits for a slot it holds.
QThreadPool &cellPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

// Passes the writer's bytes on to the real device and remembers a write that fell short: the
// PDF writer itself does not look at what its device answers.
class CheckedDevice final : public QIODevice
{
public:
    explicit CheckedDevice(QIODevice *inner)
        : m_inner(inner)
    {
        open(QIODevice::WriteOnly);
    }
    bool failed() const { return m_failed; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        const qint64 written = m_failed ? -1 : m_inner->write(data, length);
        if (written != length)
            m_failed = true;
        return written;
    }

private:
    QIODevice *m_inner;
    bool m_failed = false;
};

bool syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Sets every page's MediaBox (and CropBox) to the exact size, and the copy restriction when
// asked, writing the result to `out`. False on any error of the library.
bool finishWithQpdf(const QString &in, const QString &out, const QSizeF &page, bool preventCopy)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        const QByteArray inName = QFile::encodeName(in);
        pdf.processFile(inName.constData());
        QPDFObjectHandle box = QPDFObjectHandle::newArray();
        box.appendItem(QPDFObjectHandle::newInteger(0));
        box.appendItem(QPDFObjectHandle::newInteger(0));
        box.appendItem(QPDFObjectHandle::newReal(page.width(), 2));
        box.appendItem(QPDFObjectHandle::newReal(page.height(), 2));
        for (QPDFPageObjectHelper &helper : QPDFPageDocumentHelper(pdf).getAllPages()) {
            QPDFObjectHandle object = helper.getObjectHandle();
            object.replaceKey("/MediaBox", box.shallowCopy());
            if (object.hasKey("/CropBox"))
                object.replaceKey("/CropBox", box.shallowCopy());
        }
        // The writer keeps the name's pointer (it goes into the document's ID).
        const QByteArray outName = QFile::encodeName(out);
        QPDFWriter writer(pdf, outName.constData());
        if (preventCopy) {
            const QByteArray owner
                = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
            writer.setR6EncryptionParameters(
                "", owner.constData(), true, false, true, true, true, true, qpdf_r3p_full, true);
        }
        writer.write();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

int longSideOf(QSize size)
{
    return std::max(size.width(), size.height());
}

// A RAW file's embedded JPEG this long or longer is the camera's rendering of the frame, not a
// small thumbnail: its shape is the photo's, also when the camera cut the frame (16:9, 1:1).
constexpr int kRenderedPreview = 1000;

// What a photo's file declares of it, from headers only: its full size as it is seen, and the
// shape its pictures have. Both empty when the file does not tell.
struct Declared
{
    QSize size;
    QSize shape;
};

// A video's picture; else the image's pixel size turned by its orientation, a RAW file's shape
// being that of its largest embedded JPEG when that is a rendering of the frame.
Declared declaredOf(const ContactItem &item)
{
    if (ContactItem::isVideoFile(item.url)) {
        const std::unique_ptr<VideoReader> reader = VideoReader::open(item.url);
        const QSize size = reader ? reader->size() : QSize();
        return { size, size };
    }
    auto upright = [](QSize size, int orientation) {
        return orientation >= 5 && orientation <= 8 ? size.transposed() : size;
    };
    // A number of the header, 0 when it is missing or out of reason.
    auto number = [](const QVariant &value) {
        bool ok = false;
        const double n = value.toDouble(&ok);
        return ok && std::isfinite(n) && n >= 0 && n <= ImageSource::maximumSide ? int(n) : 0;
    };
    Declared declared;
    int orientation = 1;
    if (const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(item.url)) {
        if (const auto properties = source->properties(0)) {
            const QSize stored(number(properties->value(ImageProperty::PixelWidth)),
                number(properties->value(ImageProperty::PixelHeight)));
            orientation = number(properties->value(ImageProperty::Orientation));
            if (!stored.isEmpty())
                declared.size = upright(stored, orientation);
        }
    }
    declared.shape = declared.size;
    if (!item.isRaw)
        return declared;
    const std::optional<ImageBytes> bytes = ImageBytes::map(item.url);
    if (!bytes)
        return declared;
    const std::optional<RawPreview::ScanResult> scanned = RawPreview::scan(
        QByteArrayView(reinterpret_cast<const char *>(bytes->data()), bytes->size()));
    const std::optional<RawPreview::Candidate> largest
        = scanned ? RawPreview::largest(scanned->candidates) : std::nullopt;
    if (!largest || largest->width < 1 || largest->height < 1)
        return declared;
    const int turn = scanned->orientation ? *scanned->orientation
        : largest->exifOrientation        ? *largest->exifOrientation
                                          : orientation;
    const QSize preview = upright(QSize(largest->width, largest->height), turn);
    if (declared.size.isEmpty())
        declared.size = preview;
    if (largest->longSide() >= kRenderedPreview || declared.shape.isEmpty())
        declared.shape = preview;
    return declared;
}

// Within 2 %: a picture scaled down keeps its shape give or take a pixel; a 4:3 thumbnail of a
// 3:2 or 16:9 photo is far from it.
bool sameShape(QSize picture, QSize shape)
{
    if (picture.isEmpty() || shape.isEmpty())
        return false;
    const double ratio
        = (double(picture.width()) / picture.height()) / (double(shape.width()) / shape.height());
    return std::abs(ratio - 1) < 0.02;
}

// The picture of a cell's file, `size` pixels on its long side: a video's frame; a RAW file's
// smallest embedded JPEG that reaches the size (by the file's structure, else by searching its
// bytes) or a file's stored thumbnail, only when it `serves`; else the image itself, decoded at
// that size (by the JPEG decoder's own scaling where it can). When the image cannot be decoded
// (a RAW file this build cannot develop), an embedded picture of the photo's shape that was too
// small is better than none. Null when there is no picture at all.
QImage decodeCellPicture(const ContactItem &item, int size, int least,
    const std::function<bool(const QImage &)> &serves,
    const std::function<bool(const QImage &)> &hasShape)
{
    if (ContactItem::isVideoFile(item.url))
        return ImagePipeline::videoFrame(item.url, size);
    if (item.isRaw) {
        QImage embedded = ImagePipeline::embeddedJPEG(item.url, size, least,
            ImagePipeline::ThumbnailMode::On, ImagePipeline::ByteSearch::NotAllowed)
                              .image;
        if (embedded.isNull())
            embedded = ImagePipeline::embeddedJPEG(item.url, size, least,
                ImagePipeline::ThumbnailMode::On, ImagePipeline::ByteSearch::Allowed)
                           .image;
        if (serves(embedded))
            return embedded;
    } else {
        const QImage stored
            = ImagePipeline::sourceThumbnail(item.url, size, ImagePipeline::FromImage::IfAbsent);
        if (serves(stored))
            return stored;
    }
    const QImage decoded
        = ImagePipeline::sourceThumbnail(item.url, size, ImagePipeline::FromImage::Always);
    if (!decoded.isNull() || !item.isRaw)
        return decoded;
    // The largest embedded JPEG, whatever its size.
    const QImage largest = ImagePipeline::embeddedJPEG(
        item.url, size, 0, ImagePipeline::ThumbnailMode::Off, ImagePipeline::ByteSearch::Allowed)
                               .image;
    return hasShape(largest) ? largest : QImage();
}

} // namespace

QString ContactPdf::creator()
{
    return QStringLiteral("Kavlo · Morvek");
}

QString ContactPdf::documentTitle(const ContactOptions &options)
{
    return options.title.isEmpty() ? QStringLiteral("Hoja de contactos") : options.title;
}

void ContactPdf::setDeviceFactoryForTesting(DeviceFactory factory)
{
    std::lock_guard guard(factoryLock());
    deviceFactory() = std::move(factory);
}

void ContactPdf::setCellHookForTesting(CellHook hook)
{
    std::lock_guard guard(cellHookLock());
    cellHook() = std::move(hook);
}

ContactPdf::Cell ContactPdf::Cell::of(const ContactOptions &options, const ContactLayout &layout)
{
    return { layout.pixelSize(options.highQuality), QSizeF(layout.cellW, layout.imgH),
        options.fillCells, options.rotateToFit };
}

int ContactPdf::Cell::longSideFor(QSize picture) const
{
    if (!fill || picture.isEmpty() || !(area.width() > 0) || !(area.height() > 0))
        return px;
    // Placed as the page drawing places it: turned to the area's way when asked, then as high
    // as the area and wider, or as wide and higher.
    double aspect = double(picture.width()) / picture.height();
    if (rotateToFit && picture.width() != picture.height()
        && (area.width() >= area.height()) != (picture.width() >= picture.height()))
        aspect = 1 / aspect;
    double w = area.width();
    double h = w / aspect;
    if (h < area.height()) {
        h = area.height();
        w = h * aspect;
    }
    const double pixelsPerPoint = px / area.width();
    const double wanted = std::ceil(std::max(w, h) * pixelsPerPoint);
    return int(std::clamp(wanted, double(px), 4.0 * px));
}

int ContactPdf::Cell::decodeLongSide(
    QSize shape, int rotation, const std::optional<CropSpec> &crop) const
{
    if (shape.isEmpty())
        return px;
    const QSize turned = (rotation % 2 != 0) ? shape.transposed() : shape;
    const QSize cut = CropSpec::pixelSize(turned.width(), turned.height(), crop);
    const double scale = double(longSideOf(turned)) / std::max(longSideOf(cut), 1);
    const double wanted = std::ceil(longSideFor(cut) * scale);
    return int(std::clamp(wanted, double(px), 4.0 * px));
}

QImage ContactPdf::cellImage(const ContactItem &item, const Cell &cell, bool *fromCache)
{
    if (fromCache)
        *fromCache = false;
    const Declared declared = declaredOf(item);
    const int size = cell.decodeLongSide(declared.shape, item.rotation, item.crop);
    // A picture serves when it is as large as asked (or as the photo itself) and of the photo's
    // shape; one of a photo whose file does not tell is taken by its size alone.
    const int least = declared.size.isEmpty() ? size : std::min(size, longSideOf(declared.size));
    auto hasShape = [&](const QImage &picture) {
        return !picture.isNull()
            && (declared.shape.isEmpty() || sameShape(picture.size(), declared.shape));
    };
    auto serves = [&](const QImage &picture) {
        return hasShape(picture) && longSideOf(picture.size()) + 1 >= least;
    };
    DiskImageCache &cache = DiskImageCache::thumbs();
    const std::optional<QString> key = DiskImageCache::key(item.url, size);
    QImage base;
    if (key)
        base = cache.read(*key);
    // A cached picture must serve too: one that does not (a grid thumbnail under the same size,
    // or a camera's thumbnail an earlier version cached) is made again and replaced.
    if (serves(base)) {
        if (fromCache)
            *fromCache = true;
    } else {
        base = decodeCellPicture(item, size, least, serves, hasShape);
        if (base.isNull())
            return {};
        if (key)
            cache.write(base, *key);
    }
    return CropSpec::apply(rotateCGImage(base, item.rotation), item.crop);
}

namespace {

// The hidden files that sheets of earlier versions drew into beside `target` (".<name>.<12 hex
// digits>.part" and "...-final.part") and left behind when cut short: they carry no lock, so only
// those untouched for a while go.
void removeFormerParts(const QFileInfo &target)
{
    static const QRegularExpression former(QStringLiteral("^[0-9a-fA-F]{12}(-final)?\\.part$"));
    const QString prefix = QLatin1Char('.') + target.fileName() + QLatin1Char('.');
    const QDir folder(target.absolutePath());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QFileInfoList entries = folder.entryInfoList(
        { prefix + QStringLiteral("*.part") }, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        const QString rest = entry.fileName().mid(prefix.size());
        if (former.match(rest).hasMatch()
            && entry.lastModified().secsTo(now) >= AtomicFile::staleSeconds)
            QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace

ContactPdfResult ContactPdf::write(const QList<ContactItem> &items, const ContactOptions &options,
    const QString &path, const Progress &progress)
{
    ContactPdfResult result;
    const int count = int(items.size());
    const ContactLayout layout = ContactLayout::make(options, count);
    const Cell cell = Cell::of(options, layout);
    result.px = cell.px;
    result.pages = layout.pages;

    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // What a sheet cut short left in the folder goes first. Both hidden files of this one are
    // locked while their descriptors are open, so that no other run's sweep takes them.
    AtomicFile::removeLeftoverTemporaries(folder);
    removeFormerParts(target);
    QString drawnPart;
    QString finalPart;
    const int drawnFd = AtomicFile::createTemporary(path, QStringLiteral(".part"), &drawnPart);
    const int finalFd = AtomicFile::createTemporary(path, QStringLiteral(".part"), &finalPart);
    const auto closeParts = qScopeGuard([drawnFd, finalFd] {
        for (const int fd : { drawnFd, finalFd }) {
            if (fd >= 0)
                ::close(fd);
        }
    });
    auto fail = [&] {
        if (drawnFd >= 0)
            QFile::remove(drawnPart);
        if (finalFd >= 0)
            QFile::remove(finalPart);
        result.ok = false;
        return result;
    };
    if (drawnFd < 0 || finalFd < 0)
        return fail();

    std::unique_ptr<QIODevice> device = openDevice(drawnPart);
    if (!device)
        return fail();

    bool drawn = false;
    CheckedDevice checked(device.get());
    {
        QPdfWriter writer(&checked);
        writer.setResolution(72);
        writer.setTitle(documentTitle(options));
        writer.setCreator(creator());
        QPageSize size(ContactLayout::paperSize(options.paper), QPageSize::Point, QString(),
            QPageSize::ExactMatch);
        writer.setPageLayout(
            QPageLayout(size, options.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        const double pageHeight = writer.pageLayout().fullRectPoints().height();

        const QImage logo = ContactSheet::loadImage(options.logoPath);
        const QImage watermarkLogo = ContactSheet::loadImage(options.wmLogoPath);

        QPainter painter;
        if (painter.begin(&writer)) {
            int handled = 0;
            std::atomic<int> decoded = 0;
            std::atomic<int> cached = 0;
            ContactPdf::CellHook hook;
            {
                std::lock_guard guard(cellHookLock());
                hook = cellHook();
            }
            for (int page = 0; page < layout.pages; ++page) {
                const int first = layout.firstOnPage(page, count);
                const int end = layout.endOnPage(page, count);
                std::vector<int> indices;
                for (int i = first; i < end; ++i)
                    indices.push_back(i);
                std::vector<QImage> images(indices.size());
                std::vector<bool> ready(indices.size(), false);
                std::mutex readyLock;
                std::condition_variable readyChanged;
                QFuture<void> decoding = QtConcurrent::map(&cellPool(), indices, [&](const int &i) {
                    if (hook)
                        hook(i);
                    bool fromCache = false;
                    QImage image = cellImage(items.at(i), cell, &fromCache);
                    if (!image.isNull())
                        (fromCache ? cached : decoded).fetch_add(1);
                    {
                        std::lock_guard guard(readyLock);
                        images[size_t(i - first)] = std::move(image);
                        ready[size_t(i - first)] = true;
                    }
                    readyChanged.notify_all();
                });
                // Each item counts as handled once its own cell and those before it are done,
                // while the rest of the page is still being decoded.
                for (int i = first; i < end; ++i) {
                    {
                        std::unique_lock guard(readyLock);
                        readyChanged.wait(guard, [&] { return ready[size_t(i - first)]; });
                    }
                    ++handled;
                    if (progress)
                        progress(handled);
                }
                decoding.waitForFinished();
                if (page > 0)
                    writer.newPage();
                ContactSheet::drawPage({ &painter, pageHeight, page }, items, options, layout, logo,
                    watermarkLogo, [&](int index) {
                        if (index < first || index >= end)
                            return QImage();
                        return images[size_t(index - first)];
                    });
            }
            result.decoded = decoded;
            result.cached = cached;
            drawn = painter.end();
        }
    }
    checked.close();
    if (checked.failed())
        drawn = false;
    auto *file = qobject_cast<QFile *>(device.get());
    if (file && !file->flush())
        drawn = false;
    if (file && file->error() != QFileDevice::NoError)
        drawn = false;
    device->close();
    if (file && file->error() != QFileDevice::NoError)
        drawn = false;
    if (!drawn)
        return fail();

    if (!finishWithQpdf(drawnPart, finalPart, layout.page, options.preventCopy))
        return fail();
    QFile::remove(drawnPart);
    if (!syncFile(finalPart))
        return fail();
    if (std::rename(QFile::encodeName(finalPart).constData(),
            QFile::encodeName(target.absoluteFilePath()).constData())
        != 0)
        return fail();
    AtomicFile::syncFolder(folder);
    result.ok = true;
    return result;
}
