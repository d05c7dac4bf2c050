/*
 * Runs and times commands or in-process work, reads memory and load figures from /proc, and makes
 * the synthetic pictures and photo records that benchmarks measure on. Failure travels in the
 * return value: a negative time, a zero figure or "unknown". Pictures and records follow from a
 * loop index or a fixed seed, so two runs work on the same input. The sandbox is one temporary
 * folder shared by the functions that name it; it takes effect through environment variables, so
 * it has to be set up before anything looks up the cache or settings folder.
 */
#include "BenchSupport.h"

#include "model/Photo.h"
#include "model/PhotoMeta.h"
#include "model/ScannedItem.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

double BenchSupport::timeCommand(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    // The -1 waits without a limit, because a reference tool may well run longer than the default
    // 30 seconds.
    if (!process.waitForStarted() || !process.waitForFinished(-1))
        return -1;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return seconds;
}

BenchSupport::CommandCost BenchSupport::measureCommand(
    const QString &program, const QStringList &arguments, const QStringList &environment)
{
    // Through GNU time, which forks the command from its own small process: a child started from
    // this one (posix_spawn shares our memory until it runs the program, fork copies it) would
    // count this process's resident memory in its own peak.
    QTemporaryDir scratch;
    const QString figure = scratch.filePath(QStringLiteral("peak"));
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // Splits at the first '=' only: "A=b=c" sets A to "b=c". An entry replaces an inherited
    // variable of the same name.
    for (const QString &entry : environment)
        variables.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(variables);
    QElapsedTimer timer;
    timer.start();
    // -o sends the figure to a file of its own, since standard error, where it would go otherwise,
    // is discarded. The wall time includes the start of this wrapper.
    process.start(QStringLiteral("/usr/bin/time"),
        QStringList {
            QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), figure, program }
            + arguments);
    // Starts as -1 s and 0 MiB, so each early return below reports a failure.
    CommandCost cost;
    if (!process.waitForStarted() || !process.waitForFinished(-1))
        return cost;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return cost;
    QFile file(figure);
    if (!file.open(QIODevice::ReadOnly))
        return cost;
    // The last line is the figure; a line before it tells of a non-zero exit.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    // Set only once the figure's file is open, so a command that ran but left no such file still
    // counts as failed.
    cost.seconds = seconds;
    // %M is in KiB: "204800" gives 200 MiB. split() returns at least one element, so last() is
    // valid even for an empty file, which gives 0.
    cost.peakMB = lines.last().trimmed().toDouble() / 1024.0;
    return cost;
}

double BenchSupport::processMemoryMB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The colon makes the whole field name match, not just the start of a longer one.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The rest of the line is padded with a tab and spaces: "VmRSS:   204800 kB" simplifies to
        // "204800 kB", whose first word gives 200 MiB.
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).simplified().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void BenchSupport::resetPeakMemory()
{
    // "5" resets VmHWM to the current resident size.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QString BenchSupport::loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    // "0.52 0.58 0.59 1/467 12345" is cut to its first three fields, "0.52 0.58 0.59".
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

void BenchSupport::printComparison(
    const QString &what, double kavloSeconds, const QString &tool, double toolSeconds)
{
    QTextStream out(stdout);
    // Below 1 means Kavlo was faster: 0.5 s beside 2 s prints 0.25. A tool that failed (negative)
    // or took no measurable time gives "n/a" in place of a division.
    out << what << ": kavlo " << QString::number(kavloSeconds, 'f', 4) << " s, " << tool << ' '
        << QString::number(toolSeconds, 'f', 4) << " s, ratio "
        << (toolSeconds > 0 ? QString::number(kavloSeconds / toolSeconds, 'f', 2)
                            : QStringLiteral("n/a"))
        << Qt::endl;
}

double BenchSupport::secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Neither side may be zero, as the ellipse centres are taken modulo the width and the height.
QImage BenchSupport::photoLike(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(40, 90, 150));
    gradient.setColorAt(1, QColor(200, 170, 120));
    // A new QImage holds undefined pixels, so the gradient has to cover all of it before the
    // shapes go on top.
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor((i * 37) % 255, (i * 91) % 255, (i * 53) % 255));
        painter.setPen(Qt::NoPen);
        // The multipliers scatter the centres without a random source: at 3000x2000, i = 39 lands
        // on (783, 379) with radii 49 and 17. The radii don't grow with the picture.
        painter.drawEllipse(
            QPointF((i * 97) % size.width(), (i * 61) % size.height()), 10 + i % 40, 8 + i % 30);
    }
    return image;
}

QImage BenchSupport::photoWithFaces()
{
    QImage image = photoLike(QSize(6000, 4000));
    const QImage face(QStringLiteral(KAVLO_SOURCE_DIR "/tests/fixtures/faces/astronaut.jpg"));
    QPainter painter(&image);
    int x = 100;
    for (const int side : { 800, 1200, 1600, 2400, 1000, 700 }) {
        // x runs on across rows: every 5200 pixels it wraps to the left and moves down 1800. The
        // fifth copy has x = 6500 and so lands at (1300, 2000).
        painter.drawImage(QRect(x % 5200, (x / 5200) * 1800 + 200, side, side), face);
        x += side + 100;
    }
    return image;
}

namespace {

// The first word of each name is used as the make, so a new entry must begin with it.
const QStringList cameras = { QStringLiteral("NIKON Z 8"), QStringLiteral("Canon EOS R5"),
    QStringLiteral("SONY ILCE-7M4"), QStringLiteral("FUJIFILM X-T5") };
const QStringList places = { QStringLiteral("Sevilla"), QStringLiteral("Córdoba"),
    QStringLiteral("Málaga"), QStringLiteral("Granada"), QStringLiteral("Cádiz") };
const QStringList words = { QStringLiteral("boda"), QStringLiteral("novia"),
    QStringLiteral("iglesia"), QStringLiteral("banquete"), QStringLiteral("baile"),
    QStringLiteral("anillos"), QStringLiteral("familia"), QStringLiteral("tarta") };

} // namespace

// Each field cycles through its values with a period of its own, so that counts and filters meet
// many combinations; fields that must agree share the same modulus.
QList<std::shared_ptr<Photo>> BenchSupport::shootPhotos(int count)
{
    QList<std::shared_ptr<Photo>> photos;
    photos.reserve(count);
    for (int i = 0; i < count; ++i) {
        ScannedItem item;
        item.url = QStringLiteral("/fotos/Boda/DSC_%1.NEF").arg(i, 6, 10, QLatin1Char('0'));
        item.previewURL = item.url;
        item.files = { item.url };
        item.size = 25'000'000 + i;
        item.modified = QDateTime(QDate(2024, 6, 16), QTime(9, 0)).addSecs(i * 7);
        PhotoMeta meta;
        meta.date = QDateTime(QDate(2024, 6, 15), QTime(10, 0)).addSecs(i * 11);
        meta.width = i % 5 ? 6048 : 4024;
        meta.height = i % 5 ? 4024 : 6048;
        const QString camera = cameras.at(i % cameras.size());
        meta.make = camera.section(QLatin1Char(' '), 0, 0);
        meta.model = camera;
        // The same modulus as the camera list's length, so each camera keeps one serial number.
        meta.serial = QString::number(3'000'000 + i % 4);
        meta.lens = i % 3 ? QStringLiteral("24-70mm f/2.8") : QStringLiteral("85mm f/1.4");
        // Goes with the lens above: the zoom gets 24 to 69 mm, within its range, and the prime its
        // 85.
        meta.focal = i % 3 ? 24.0 + i % 46 : 85.0;
        meta.focal35 = qint64(*meta.focal);
        meta.distance = 0.5 + i % 40;
        meta.aperture = 1.4 + (i % 8) * 0.5;
        meta.exposure = 1.0 / (60 + i % 4000);
        // 100 to 6400 in full stops. The bias below uses the same i % 7, from -1 to +1 in thirds,
        // so ISO 100 always comes with -1.
        meta.iso = 100 << (i % 7);
        meta.bias = (i % 7 - 3) / 3.0;
        meta.program = 1 + i % 4;
        meta.metering = 1 + i % 6;
        meta.flashFired = i % 9 == 0;
        meta.whiteBalance = i % 2;
        meta.colorProfile = QStringLiteral("sRGB IEC61966-2.1");
        meta.software = QStringLiteral("Ver.1.10");
        meta.city = places.at(i % places.size());
        meta.country = QStringLiteral("España");
        meta.event = QStringLiteral("Boda Ana y Luis");
        // The second keyword changes every seven photos: photo 10 gets words 2 and 1. For some
        // photos, such as the first, both are the same word.
        meta.keywords = { words.at(i % words.size()), words.at((i / 7) % words.size()) };
        meta.persons = { i % 11 ? QStringLiteral("Ana García") : QStringLiteral("Luis Pérez") };
        // Latitude and longitude are set together or not at all. As the cameras also repeat every
        // four, the photos with a position all come from the first one.
        if (i % 4 == 0) {
            meta.lat = 37.38 + i * 1e-5;
            meta.lon = -5.99;
        }
        meta.artist = QStringLiteral("Fotografía Núñez");
        meta.copyright = QStringLiteral("© 2024");
        photos.append(Photo::make(item));
        photos.last()->applyMeta(meta, 0);
    }
    return photos;
}

bool BenchSupport::makePhotoJpeg(const QString &path)
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 6000, 4000);
    gradient.setColorAt(0, QColor(40, 90, 150));
    gradient.setColorAt(0.5, QColor(200, 170, 120));
    gradient.setColorAt(1, QColor(60, 110, 50));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 600; ++i) {
        painter.setBrush(QColor((i * 37) % 255, (i * 91) % 255, (i * 53) % 255));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF((i * 397) % 6000, (i * 211) % 4000), 20 + i % 90, 15 + i % 70);
    }
    // Painting has to be over before the pixels are changed directly through scanLine.
    painter.end();
    // A fixed seed gives the same noise, and so the same work to decode, on each run.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // From -12 to 12, one draw for all three channels, so the grain changes brightness
            // more than hue. Without the clamp, 250 + 12 = 262 would wrap to 6, since qRgb keeps
            // the low eight bits.
            const int noise = int(random.bounded(25)) - 12;
            const QRgb pixel = line[x];
            line[x] = qRgb(std::clamp(qRed(pixel) + noise, 0, 255),
                std::clamp(qGreen(pixel) + noise, 0, 255),
                std::clamp(qBlue(pixel) + noise, 0, 255));
        }
    }
    return image.save(path, "JPEG", 92);
}

namespace {

QTemporaryDir &sandbox()
{
    // Made on the first call and removed with its contents when the process exits normally.
    static QTemporaryDir dir;
    return dir;
}

} // namespace

QString BenchSupport::sandboxPath()
{
    return sandbox().path();
}

void BenchSupport::makeSandbox()
{
    // Only names the folders; nothing here creates them.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(sandbox().filePath(QStringLiteral("cache"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox().filePath(QStringLiteral("config"))));
}
