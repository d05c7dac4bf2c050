/*
 * Times each move to another photo, from the key press that caused it until its image is on
 * screen, and turns the samples into the overlay's line and a text report. The event filter stamps
 * the press, markNavigation takes that stamp as the start of the move, and markShown measures
 * against it: a provisional image leaves the move pending, a sharp one ends it and adds a sample.
 * markNavigation has to come first, since an image whose url is not pending is ignored. Load costs
 * are read from PerfStats, which the meter never writes to.
 */
#include "imaging/PerfMeter.h"

#include "imaging/ImagePipeline.h"
#include "imaging/OperationQueue.h"
#include "imaging/PerfStats.h"
#include "model/Prefs.h"
#include "platform/prefs/Preferences.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <chrono>

namespace {

// A number without decimals, to the nearest whole number, in machine digits.
QString whole(double value)
{
    // The C locale writes no group separators, so 1234.4 becomes "1234" whatever the user's
    // language.
    return QLocale::c().toString(value, 'f', 0);
}

QString count(qint64 value)
{
    return QString::number(value);
}

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

PerfMeter &PerfMeter::shared()
{
    // The store is made while the meter is being constructed, so it is destroyed after it and the
    // reference the meter keeps stays valid.
    static PerfMeter meter(PerfStats::shared());
    return meter;
}

PerfMeter::PerfMeter(PerfStats &stats, QObject *parent)
    : QObject(parent)
    , m_stats(stats)
    , m_clock(&steadySeconds)
{
    // Without an application object no filter is installed, and moves then start at the call of
    // markNavigation instead of at the key press.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

PerfMeter::~PerfMeter() = default;

void PerfMeter::setClock(Clock clock)
{
    // An empty function brings back the steady clock, so now() has something to call.
    m_clock = clock ? std::move(clock) : Clock(&steadySeconds);
}

double PerfMeter::now() const
{
    return m_clock();
}

bool PerfMeter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        // One press may be seen several times (its shortcut check, then its delivery, passed up
        // from widget to parent): only a new press takes a new stamp.
        const bool samePress = m_keyStamp && m_keyStamp->key == key->key()
            && m_keyStamp->timestamp == key->timestamp()
            && (m_keyStamp->event == event
                || (m_keyStamp->type == QEvent::ShortcutOverride && type == QEvent::KeyPress));
        if (!samePress)
            m_keyStamp = KeyStamp { now(), key->key(), key->timestamp(), event, type };
        else
            m_keyStamp->event = event;
        // One clear at most is queued at a time. A markNavigation called straight from the key
        // handler still finds the stamp, while one called from a later timer starts from its own
        // time.
        if (!m_clearQueued) {
            // The press is handled before the event loop turns again; then it is over.
            m_clearQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_clearQueued = false;
                    m_keyStamp.reset();
                },
                Qt::QueuedConnection);
        }
    } else if (event->isInputEvent()) {
        // Other input, such as a click or a key release, ends the press, so a move it causes is
        // not timed from an older key.
        m_keyStamp.reset();
    }
    // The base class returns false, so watching never keeps an event from its receiver.
    return QObject::eventFilter(watched, event);
}

void PerfMeter::markNavigation(const QString &url, bool cached)
{
    m_pendingURL = url;
    m_pendingStart = m_keyStamp ? m_keyStamp->at : now();
    m_pendingCached = cached;
    m_placeholderMs.reset();
    // Counted here and not in markShown: a move dropped before its sharp image still counts
    // towards the ready share, though it gives no sample.
    ++m_navTotal;
    if (cached)
        ++m_navReady;
}

void PerfMeter::markShown(const QString &url, bool isSharp)
{
    // Drops images of photos already left behind, and repeats after the sharp image has ended the
    // move.
    if (!m_pendingURL || *m_pendingURL != url)
        return;
    const double ms = (now() - m_pendingStart) * 1000;
    QString line;
    if (!isSharp) {
        // The first provisional time is kept for the final label, while the line shows the time of
        // the latest one.
        if (!m_placeholderMs)
            m_placeholderMs = ms;
        line = QStringLiteral("provisional ") + whole(ms) + QStringLiteral(" ms · cargando…");
    } else {
        // Ends the move, so a second sharp report of the same photo adds no sample.
        m_pendingURL.reset();
        m_sharp.append(ms);
        if (m_sharp.size() > sharpCap)
            m_sharp.remove(0, m_sharp.size() - sharpCap);
        QString label;
        // A preview held on arrival is labelled first, because its recorded load was paid for
        // before the move and is no part of this wait.
        if (m_pendingCached) {
            label = QStringLiteral("precargada");
        } else if (const std::optional<PerfStats::Load> load = m_stats.lastLoad(url)) {
            label = load->method + QLatin1Char(' ') + whole(load->ms) + QStringLiteral(" ms");
        } else {
            label = QStringLiteral("cargada");
        }
        if (m_placeholderMs)
            label += QStringLiteral(" · provisional a los ") + whole(*m_placeholderMs)
                + QStringLiteral(" ms");
        // For example "45 ms · precargada", or the total, the load's method and cost, and then " ·
        // provisional a los 30 ms".
        line = whole(ms) + QStringLiteral(" ms · ") + label;
    }
    // The overlay takes the line after this call, on the next turn of the event loop.
    QMetaObject::invokeMethod(
        this, [this, line] { setHud(line); }, Qt::QueuedConnection);
}

void PerfMeter::setHud(const QString &line)
{
    if (m_hud == line)
        return;
    m_hud = line;
    Q_EMIT hudChanged();
}

void PerfMeter::resetSamples()
{
    // Only the meter's own figures go; those in PerfStats have their own reset.
    m_sharp.clear();
    m_navTotal = 0;
    m_navReady = 0;
    setHud(QString());
}

double PerfMeter::percentile(const QList<double> &sorted, double fraction)
{
    if (sorted.isEmpty())
        return 0;
    const qsizetype last = sorted.size() - 1;
    // The position is cut down to an index: five samples at 0.9 give 4 * 0.9 = 3.6, so the fourth
    // is returned; two samples at 0.5 give the lower one.
    const double position = double(last) * fraction;
    // Bounded before it becomes an index: a position beyond any index (or not a number) has no
    // whole value to truncate to.
    if (!(position > 0))
        return sorted.first();
    if (position >= double(last))
        return sorted.last();
    return sorted.at(qsizetype(position));
}

QString PerfMeter::summary(QList<double> milliseconds)
{
    if (milliseconds.isEmpty())
        return QStringLiteral("sin datos");
    // Sorts the by-value copy; the meter's own list must keep its order of arrival, because the
    // cap removes from the front.
    std::sort(milliseconds.begin(), milliseconds.end());
    return QStringLiteral("mediana ") + whole(percentile(milliseconds, 0.5))
        + QStringLiteral(" ms · 90 % en menos de ") + whole(percentile(milliseconds, 0.9))
        + QStringLiteral(" ms · peor ") + whole(milliseconds.last()) + QStringLiteral(" ms (")
        + count(milliseconds.size()) + QLatin1Char(')');
}

PerfMeter::ReportSettings PerfMeter::settingsOf(
    const ImagePipeline &pipeline, const Preferences &preferences)
{
    ReportSettings settings;
    settings.previewTarget = pipeline.previewTarget();
    settings.prefetchAhead = Prefs::prefetchAhead(preferences);
    settings.previewThreads = pipeline.previewQueue().maxConcurrentOperationCount();
    settings.thumbThreads = pipeline.thumbQueue().maxConcurrentOperationCount();
    settings.disk = pipeline.diskKind();
    return settings;
}

PerfMeter::ReportSettings PerfMeter::currentSettings()
{
    return settingsOf(ImagePipeline::shared(), Preferences::shared());
}

QString PerfMeter::report() const
{
    return report(currentSettings());
}

QString PerfMeter::report(const ReportSettings &settings) const
{
    // Copied under the store's lock; sorted and formatted after it is released.
    const PerfStats::Snapshot stats = m_stats.snapshot();

    QStringList lines;
    lines << QStringLiteral("KAVLO · medidor de velocidad") << QString()
          << QStringLiteral("Vista grande, al pasar imágenes con las flechas");
    // With no moves counted the line is left out, which also avoids dividing by zero. Seven ready
    // out of nine show as 78 %.
    if (m_navTotal > 0) {
        lines << QStringLiteral("  Ya preparadas al llegar: ")
                + whole(double(m_navReady) / double(m_navTotal) * 100) + QStringLiteral(" % (")
                + count(m_navReady) + QStringLiteral(" de ") + count(m_navTotal) + QLatin1Char(')');
    }
    lines << QStringLiteral("  Hasta verse nítida: ") + summary(m_sharp) << QString()
          << QStringLiteral("Preparación de vistas previas");
    if (stats.preview.isEmpty()) {
        lines << QStringLiteral("  sin datos");
    } else {
        // QMap keeps its labels in ascending order.
        for (auto it = stats.preview.cbegin(); it != stats.preview.cend(); ++it)
            lines << QStringLiteral("  ") + it.key() + QStringLiteral(": ") + summary(it.value());
    }
    lines << QString() << QStringLiteral("Miniaturas");
    // These counters run on since the last reset, while the list of times is capped, so the count
    // in the summary below can be smaller than this total.
    const qint64 total = stats.thumbFromDisk + stats.thumbMade;
    if (total > 0) {
        lines << QStringLiteral("  Desde la caché: ")
                + whole(double(stats.thumbFromDisk) / double(total) * 100) + QStringLiteral(" % (")
                + count(stats.thumbFromDisk) + QStringLiteral(" de ") + count(total)
                + QLatin1Char(')');
    }
    lines << QStringLiteral("  ") + summary(stats.thumbs) << QString();
    lines << QStringLiteral("Ajustes: vista previa ") + count(settings.previewTarget)
            + QStringLiteral(" px · ") + count(settings.prefetchAhead)
            + QStringLiteral(" por delante · ") + count(settings.previewThreads)
            + QStringLiteral(" hilos vista previa · ") + count(settings.thumbThreads)
            + QStringLiteral(" hilos miniaturas · disco: ") + DiskKinds::rawValue(settings.disk);
    return lines.join(QLatin1Char('\n'));
}
