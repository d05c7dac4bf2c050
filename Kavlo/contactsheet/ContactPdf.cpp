#include "contactsheet/ContactPdf.h"

#include "contactsheet/ContactLayout.h"
#include "contactsheet/ContactSheet.h"
#include "imaging/DiskImageCache.h"
#include "imaging/ImagePipeline.h"
#include "imaging/QuarterTurn.h"
#include "platform/files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentMap>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <atomic>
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

QImage ContactPdf::cellImage(const ContactItem &item, int px, bool *fromCache)
{
    if (fromCache)
        *fromCache = false;
    DiskImageCache &cache = DiskImageCache::thumbs();
    const std::optional<QString> key = DiskImageCache::key(item.url, px);
    QImage base;
    if (key)
        base = cache.read(*key);
    if (!base.isNull()) {
        if (fromCache)
            *fromCache = true;
    } else {
        const int half = px / 2;
        auto longSide = [](const QImage &image) { return std::max(image.width(), image.height()); };
        if (ContactItem::isVideoFile(item.url)) {
            base = ImagePipeline::videoFrame(item.url, px);
        } else {
            if (item.isRaw)
                base = ImagePipeline::embeddedJPEG(item.url, px, half,
                    ImagePipeline::ThumbnailMode::On, ImagePipeline::ByteSearch::NotAllowed)
                           .image;
            if (base.isNull()) {
                const QImage stored = ImagePipeline::sourceThumbnail(
                    item.url, px, ImagePipeline::FromImage::IfAbsent);
                if (!stored.isNull() && longSide(stored) >= half)
                    base = stored;
            }
            if (base.isNull() && item.isRaw)
                base = ImagePipeline::embeddedJPEG(item.url, px, 0,
                    ImagePipeline::ThumbnailMode::On, ImagePipeline::ByteSearch::Allowed)
                           .image;
            if (base.isNull())
                base = ImagePipeline::sourceThumbnail(
                    item.url, px, ImagePipeline::FromImage::Always);
        }
        if (base.isNull())
            return {};
        if (key)
            cache.write(base, *key);
    }
    return CropSpec::apply(rotateCGImage(base, item.rotation), item.crop);
}

ContactPdfResult ContactPdf::write(const QList<ContactItem> &items, const ContactOptions &options,
    const QString &path, const Progress &progress)
{
    ContactPdfResult result;
    const int count = int(items.size());
    const ContactLayout layout = ContactLayout::make(options, count);
    result.px = layout.pixelSize(options.highQuality);
    result.pages = layout.pages;

    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    const QString token = QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QString drawnPart = folder + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
        + token + QStringLiteral(".part");
    const QString finalPart = folder + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
        + token + QStringLiteral("-final.part");
    auto fail = [&] {
        QFile::remove(drawnPart);
        QFile::remove(finalPart);
        result.ok = false;
        return result;
    };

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
            for (int page = 0; page < layout.pages; ++page) {
                const int first = layout.firstOnPage(page, count);
                const int end = layout.endOnPage(page, count);
                std::vector<int> indices;
                for (int i = first; i < end; ++i)
                    indices.push_back(i);
                std::vector<QImage> images(indices.size());
                QtConcurrent::blockingMap(&cellPool(), indices, [&](const int &i) {
                    bool fromCache = false;
                    QImage image = cellImage(items.at(i), result.px, &fromCache);
                    if (!image.isNull())
                        (fromCache ? cached : decoded).fetch_add(1);
                    images[size_t(i - first)] = std::move(image);
                });
                for (int i = first; i < end; ++i) {
                    ++handled;
                    if (progress)
                        progress(handled);
                }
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
