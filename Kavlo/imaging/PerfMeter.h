#pragma once

#include "imaging/DiskKind.h"

#include <QEvent>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ImagePipeline;
class PerfStats;
class Preferences;

// The speed meter of the large view: from the key press that moves to another photo until the
// provisional and then the sharp image of that photo are on screen. It keeps the timing
// overlay's line (`hud`) and builds the full text report from its own samples and the costs in
// PerfStats. Main thread only.
//
// Times come from one monotonic clock. The start of a move is the moment the key event that
// caused it began to be handled: the meter watches the application's input events and stamps
// each key press (its shortcut check and its delivery count as one press) when it arrives.
class PerfMeter final : public QObject
{
    Q_OBJECT

public:
    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    // The settings line of the report.
    struct ReportSettings
    {
        int previewTarget = 0;
        // The stored integer as it is: the report shows the setting, not the pipeline's use.
        qint64 prefetchAhead = 0;
        int previewThreads = 0;
        int thumbThreads = 0;
        DiskKind disk = DiskKind::unknown;
    };

    static constexpr int sharpCap = 400;

    // The application's meter, made on first use, on the application's PerfStats.
    static PerfMeter &shared();

    explicit PerfMeter(PerfStats &stats, QObject *parent = nullptr);
    ~PerfMeter() override;

    PerfStats &stats() const { return m_stats; }

    // The overlay's line; empty while there is nothing to show.
    const QString &hud() const { return m_hud; }

    // A move to the photo whose preview file is `url`; `cached` when a sufficient preview was
    // already held. A move still pending is dropped without a sample.
    void markNavigation(const QString &url, bool cached);
    // An image of `url` is now on screen: provisional, or the final sharp preview.
    void markShown(const QString &url, bool isSharp);

    // The full report on the application's pipeline and settings.
    QString report() const;
    QString report(const ReportSettings &settings) const;
    // The settings line's values now: the shared pipeline's target, widths and disk kind, and the
    // stored "prefetchAhead".
    static ReportSettings currentSettings();
    static ReportSettings settingsOf(const ImagePipeline &pipeline, const Preferences &preferences);

    // Starts the meter's own figures from zero (the samples, the counts and the line); a pending
    // move stays pending.
    void resetSamples();

    // "mediana X ms · 90 % en menos de Y ms · peor Z ms (n)", or "sin datos".
    static QString summary(QList<double> milliseconds);
    // The sample at `fraction` of an ascending, non-empty list, without interpolation.
    static double percentile(const QList<double> &sorted, double fraction);

    // Working state, for the report view and tests.
    const std::optional<QString> &pendingURL() const { return m_pendingURL; }
    const std::optional<double> &placeholderMs() const { return m_placeholderMs; }
    const QList<double> &sharp() const { return m_sharp; }
    int navTotal() const { return m_navTotal; }
    int navReady() const { return m_navReady; }

    // The clock (std::chrono::steady_clock by default); tests give their own.
    void setClock(Clock clock);
    double now() const;

Q_SIGNALS:
    void hudChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHud(const QString &line);

    PerfStats &m_stats;
    Clock m_clock;
    QString m_hud;
    std::optional<QString> m_pendingURL;
    double m_pendingStart = 0;
    bool m_pendingCached = false;
    std::optional<double> m_placeholderMs;
    QList<double> m_sharp;
    int m_navTotal = 0;
    int m_navReady = 0;

    // The key press being handled: when it arrived, and what tells it from the next press.
    struct KeyStamp
    {
        double at = 0;
        int key = 0;
        quint64 timestamp = 0;
        // Compared, never followed: the event last seen of this press.
        const QEvent *event = nullptr;
        QEvent::Type type = QEvent::None;
    };
    std::optional<KeyStamp> m_keyStamp;
    bool m_clearQueued = false;
};
