#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <mutex>
#include <optional>

// The raw costs behind the speed meter: the time of every thumbnail and preview the image
// pipeline obtained, previews by the way they were obtained ("caché en disco" or the decode
// route's label). The recorders are called from the pipeline's worker threads; every member
// takes the store's lock once and takes no other lock meanwhile. Memory is bounded: the newest
// 400 times per label, the newest 1200 thumbnail times, and at most 201 last loads.
class PerfStats final
{
public:
    static constexpr int cap = 400;
    static constexpr int thumbCap = 1200;
    static constexpr int lastLoadLimit = 200;

    // The most recent preview load of one file.
    struct Load
    {
        QString method;
        double ms = 0;
        friend bool operator==(const Load &, const Load &) = default;
    };

    // A copy of what the report shows, taken under the lock.
    struct Snapshot
    {
        QMap<QString, QList<double>> preview;
        QList<double> thumbs;
        qint64 thumbFromDisk = 0;
        qint64 thumbMade = 0;
    };

    // The application's store, made on first use (once, whichever thread comes first).
    static PerfStats &shared();

    PerfStats() = default;
    PerfStats(const PerfStats &) = delete;
    PerfStats &operator=(const PerfStats &) = delete;

    void recordThumb(bool fromDisk, double ms);
    void recordPreview(const QString &url, const QString &method, double ms);
    std::optional<Load> lastLoad(const QString &url) const;
    void reset();
    Snapshot snapshot() const;

    // The zoom view's report that an image of `url` is now on screen, `final` for the sharp
    // preview: the speed meter's PerfMeter::markShown, on the application's meter. Main thread.
    void hudLine(const QString &url, bool final);

private:
    mutable std::mutex m_lock;
    QMap<QString, QList<double>> m_preview;
    QList<double> m_thumbs;
    qint64 m_thumbFromDisk = 0;
    qint64 m_thumbMade = 0;
    QHash<QString, Load> m_lastMethod;
};
