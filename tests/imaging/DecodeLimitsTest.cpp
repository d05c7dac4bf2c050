// Small hostile files cost bounded time and memory: a progressive JPEG of thousands of scans is
// refused at once, a PNG declaring 14,000 x 14,000 pixels is thumbnailed without its full-size
// picture, decodes in parallel share one memory budget, absurd sizes are refused before any
// allocation, and stopping the decodes ends one that is running.

#include "imaging/HostileImages.h"
#include "imaging/ImagePipeline.h"
#include "platform/imageio/DecodeBudget.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/JpegCodec.h"

#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtConcurrent/QtConcurrentMap>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <pthread.h>
#include <time.h>

namespace {

constexpr qint64 MiB = 1024 * 1024;

// The most resident memory the process has had, from /proc/self/status.
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

bool isBlack(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y += 7) {
        for (int x = 0; x < rgb.width(); x += 7) {
            if (qGray(rgb.pixel(x, y)) > 8)
                return false;
        }
    }
    return true;
}

// The shared budget at a limit of the test's, put back afterwards.
class BudgetLimit
{
public:
    explicit BudgetLimit(qint64 limit)
        : m_saved(DecodeBudget::shared().limit())
    {
        DecodeBudget::shared().setLimit(limit);
        DecodeBudget::shared().resetPeak();
    }
    ~BudgetLimit() { DecodeBudget::shared().setLimit(m_saved); }

private:
    qint64 m_saved;
};

} // namespace

TEST(DecodeBudget, AReservationWaitsForRoomAndOneLargerThanTheLimitWaitsToBeAlone)
{
    DecodeBudget budget(100);
    std::optional<DecodeBudget::Reservation> first = budget.reserve(60);
    ASSERT_TRUE(*first);

    std::atomic<bool> secondHeld = false;
    std::thread second([&] {
        const DecodeBudget::Reservation held = budget.reserve(60);
        secondHeld = bool(held);
        // 120 would pass the limit: it waited until the first 60 bytes were given back.
        EXPECT_EQ(budget.reserved(), 60);
    });
    while (budget.waiting() == 0 && !secondHeld)
        std::this_thread::yield();
    EXPECT_FALSE(secondHeld);
    EXPECT_EQ(budget.reserved(), 60);
    first.reset();
    second.join();
    EXPECT_TRUE(secondHeld);
    EXPECT_EQ(budget.peak(), 60);

    // Larger than the limit: it waits until it is alone.
    std::optional<DecodeBudget::Reservation> small = budget.reserve(10);
    std::atomic<bool> hugeHeld = false;
    std::thread huge([&] {
        const DecodeBudget::Reservation held = budget.reserve(500);
        hugeHeld = bool(held);
        EXPECT_EQ(budget.reserved(), 500);
    });
    while (budget.waiting() == 0 && !hugeHeld)
        std::this_thread::yield();
    EXPECT_FALSE(hugeHeld);
    small.reset();
    huge.join();
    EXPECT_TRUE(hugeHeld);
    EXPECT_EQ(budget.reserved(), 0);
    EXPECT_EQ(budget.peak(), 500);
}

TEST(DecodeBudget, StoppingEmptiesTheWaitingReservationsAndEveryLaterOne)
{
    DecodeBudget budget(100);
    std::optional<DecodeBudget::Reservation> first = budget.reserve(80);
    std::atomic<int> answered = -1;
    std::thread waiter([&] { answered = budget.reserve(80) ? 1 : 0; });
    while (budget.waiting() == 0 && answered < 0)
        std::this_thread::yield();
    EXPECT_EQ(answered, -1);
    EXPECT_FALSE(budget.isStopped());
    budget.stop();
    waiter.join();
    EXPECT_EQ(answered, 0);
    EXPECT_TRUE(budget.isStopped());
    EXPECT_FALSE(budget.reserve(1));
    first.reset();
    EXPECT_EQ(budget.reserved(), 0);
}

TEST(DecodeLimits, AProgressiveJpegOfThousandsOfScansIsRefusedAtOnceOnEveryRoute)
{
    const TempDir dir;
    const QByteArray hostile = HostileImages::repeatedScanJpeg(800, 800, 20000);
    ASSERT_EQ(HostileImages::jpegScanCount(hostile), 20000);
    // The same picture with fewer scans than the limit decodes: the limit is what refuses.
    const QString fine = dir.write(QStringLiteral("fine.jpg"),
        HostileImages::repeatedScanJpeg(800, 800, JpegCodec::maximumScans - 6));
    const QImage control = ImagePipeline::decodeImage(fine, false, 400);
    ASSERT_EQ(control.size(), QSize(400, 400));
    EXPECT_NEAR(qGray(control.pixel(200, 200)), 128, 4);

    // As it is, its scans are counted before decoding; with a stray byte after the start of
    // image, which the decoder skips with a warning, they are counted by the decoder as it reads
    // them.
    QByteArray stray = hostile;
    stray.insert(2, '\0');
    const struct
    {
        const char *name;
        QByteArray bytes;
    } files[] = { { "plain", hostile }, { "stray byte", stray } };
    for (const auto &file : files) {
        const QString path = dir.write(QStringLiteral("scans.jpg"), file.bytes);
        struct Route
        {
            const char *name;
            std::function<QImage()> decode;
        };
        const Route routes[] = {
            { "thumbnail", [&] { return ImagePipeline::decodeImage(path, false, 420); } },
            { "preview", [&] { return ImagePipeline::loadImage(path, false, 1024).image; } },
            { "full", [&] { return ImagePipeline::decodeFull(path, false); } },
        };
        for (const Route &route : routes) {
            SCOPED_TRACE(std::string(file.name) + ", " + route.name);
            QElapsedTimer timer;
            timer.start();
            EXPECT_TRUE(route.decode().isNull());
            // All 20,000 passes over the picture take half a minute on a busy machine.
            EXPECT_LT(timer.elapsed(), 3000);
        }
    }
}

TEST(DecodeLimits, ABaselineJpegIsDecodedFromItsOneScanWhateverScansFollow)
{
    // A baseline stream whose one scan holds every component is decoded from that scan alone: the
    // scans after it are never read, so they neither cost a pass each nor refuse the picture.
    const TempDir dir;
    const QByteArray repeated = HostileImages::repeatedScanJpeg(800, 800, 20000, false);
    ASSERT_EQ(HostileImages::jpegScanCount(repeated), 20000);
    const QString path = dir.write(QStringLiteral("baseline.jpg"), repeated);
    const QImage thumb = ImagePipeline::decodeImage(path, false, 400);
    ASSERT_EQ(thumb.size(), QSize(400, 400));
    EXPECT_NEAR(qGray(thumb.pixel(200, 200)), 128, 4);
}

TEST(DecodeLimits, APngDeclaringFourteenThousandSquarePixelsIsThumbnailedWithinTheBudget)
{
    const TempDir dir;
    const QByteArray png = HostileImages::blackPng(14000, 14000);
    ASSERT_LT(png.size(), 1024 * 1024);
    QStringList paths;
    for (int i = 0; i < 4; ++i)
        paths << dir.write(QStringLiteral("huge%1.png").arg(i), png);
    const auto source = ImageSource::createWithFile(paths.first());
    ASSERT_TRUE(source);
    const auto properties = source->properties(0);
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->value(ImageProperty::PixelWidth).toInt(), 14000);

    const BudgetLimit limit(DecodeBudget::defaultLimit);
    const qint64 residentBefore = peakResidentBytes();
    QList<QImage> thumbnails(paths.size());
    QtConcurrent::blockingMap(thumbnails, [&](QImage &thumbnail) {
        const qsizetype index = &thumbnail - thumbnails.data();
        thumbnail = ImagePipeline::decodeImage(paths.at(index), false, 420);
    });
    for (const QImage &thumbnail : std::as_const(thumbnails)) {
        EXPECT_EQ(thumbnail.size(), QSize(420, 420));
        EXPECT_TRUE(isBlack(thumbnail));
    }
    // Each picture is 784 MB at full size; scaled as it is read, it needs 420 x 420 pixels.
    EXPECT_GT(DecodeBudget::shared().peak(), 0);
    EXPECT_LT(DecodeBudget::shared().peak(), 16 * MiB);
    EXPECT_LT(peakResidentBytes() - residentBefore, 300 * MiB);
}

TEST(DecodeLimits, FullSizeDecodesInParallelStayWithinTheBudget)
{
    const TempDir dir;
    const QByteArray png = HostileImages::blackPng(3000, 3000);
    QStringList paths;
    for (int i = 0; i < 6; ++i)
        paths << dir.write(QStringLiteral("big%1.png").arg(i), png);
    // 36 MB each: two fit in 100 MB at a time, six would take 216 MB.
    const BudgetLimit limit(100 * MiB);
    QList<QImage> images(paths.size());
    QtConcurrent::blockingMap(images, [&](QImage &image) {
        image = ImagePipeline::decodeFull(paths.at(&image - images.data()), false);
    });
    for (const QImage &image : std::as_const(images))
        EXPECT_EQ(image.size(), QSize(3000, 3000));
    EXPECT_GE(DecodeBudget::shared().peak(), 3000 * 3000 * 4);
    EXPECT_LE(DecodeBudget::shared().peak(), 100 * MiB);
}

TEST(DecodeLimits, AbsurdDeclaredSizesAreRefusedBeforeAnyAllocation)
{
    const TempDir dir;
    const struct
    {
        int width;
        int height;
    } cases[] = { { 200'000, 4 }, { 4, 200'000 }, { 20'000, 20'000 } };
    for (const auto &size : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width).arg(size.height).toStdString());
        const QString path = dir.write(
            QStringLiteral("absurd.png"), HostileImages::blackPng(size.width, size.height));
        const BudgetLimit limit(DecodeBudget::defaultLimit);
        EXPECT_TRUE(ImagePipeline::decodeImage(path, false, 420).isNull());
        EXPECT_TRUE(ImagePipeline::decodeFull(path, false).isNull());
        EXPECT_EQ(DecodeBudget::shared().peak(), 0);
    }
    EXPECT_FALSE(ImageSource::isDecodableSize(0, 10));
    EXPECT_FALSE(ImageSource::isDecodableSize(ImageSource::maximumSide + 1, 1));
    EXPECT_TRUE(ImageSource::isDecodableSize(14000, 14000));
}

// In a child process, since stopping is for good: a decode that is running when the decodes are
// stopped ends with no image, having worked less than a second after the stop. A PNG read by Qt's
// plugin and a progressive JPEG of 250 scans over 8000 x 8000 pixels, each seconds of work. The
// decode's work is its thread's processor time: the time on the clock also holds the waits for a
// processor, as long as the machine is busy.
TEST(DecodeLimitsDeathTest, StoppingEndsARunningDecodeWithinASecond)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TempDir dir;
    const QString files[] = {
        dir.write(QStringLiteral("huge.png"), HostileImages::blackPng(14000, 14000)),
        dir.write(QStringLiteral("slow.jpg"), HostileImages::repeatedScanJpeg(8000, 8000, 250)),
    };
    const auto milliseconds = [](clockid_t clock) {
        timespec now {};
        clock_gettime(clock, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    };
    for (const QString &path : files) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EXIT(
            {
                std::atomic<bool> done = false;
                QImage image;
                qint64 workedUntil = 0;
                std::thread decode([&] {
                    image = ImagePipeline::decodeImage(path, false, 420);
                    workedUntil = milliseconds(CLOCK_THREAD_CPUTIME_ID);
                    done = true;
                });
                clockid_t decodeClock {};
                if (pthread_getcpuclockid(decode.native_handle(), &decodeClock) != 0)
                    std::_Exit(2);
                while (DecodeBudget::shared().reserved() == 0 && !done)
                    std::this_thread::yield();
                const qint64 workedAtStop = milliseconds(decodeClock);
                DecodeBudget::shared().stop();
                decode.join();
                std::_Exit(image.isNull() && workedUntil - workedAtStop < 1000 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}
