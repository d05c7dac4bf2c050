/*
 * Tests the store of timing samples and the meter that turns them, together with moves between
 * photos, into an overlay line and a text report. A move starts a timing with markNavigation,
 * provisional and sharp displays are reported with markShown, and the sharp one ends the timing
 * and adds a sample. The clock is usually a number the test advances by hand, which makes the
 * times exact apart from rounding. The overlay line is published through the event loop, so posted
 * events must be drained before it is read. The last test uses the application's shared meter with
 * its own clock and resets it afterwards.
 */
#include "imaging/PerfMeter.h"
#include "imaging/PerfStats.h"

#include "PipelineTestSupport.h"
#include "platform/prefs/Preferences.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A meter on its own store and a clock the test moves by hand, in milliseconds.
struct Meter
{
    // The clock captures this object's address, so a Meter must stay where it was built and not be
    // copied or moved. The meter's clock counts in seconds, hence the division.
    Meter()
        : meter(stats)
    {
        meter.setClock([this] { return ms / 1000.0; });
    }

    // The overlay's line once the meter has published it.
    QString line()
    {
        // The meter posts the new line instead of setting it during the call; without this the old
        // line would come back.
        drainPostedEvents();
        return meter.hud();
    }

    // Must stay ahead of the meter, which is built on it: members are constructed in the order
    // they are declared.
    PerfStats stats;
    PerfMeter meter;
    double ms = 1000;
};

// The meter's samples, compared to whole milliseconds within the clock's rounding.
void expectSamples(const QList<double> &samples, const QList<double> &expected)
{
    // A wrong size ends this helper at once, so the loop never indexes past the shorter list. It
    // does not end the calling test.
    ASSERT_EQ(samples.size(), expected.size());
    for (qsizetype i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(samples.at(i), expected.at(i), 1e-6) << i;
}

// Fixed values for the report's last line. The preview and thumbnail thread counts differ, so a
// swap of the two would show in the text.
PerfMeter::ReportSettings settings()
{
    PerfMeter::ReportSettings values;
    values.previewTarget = 2048;
    values.prefetchAhead = 3;
    values.previewThreads = 4;
    values.thumbThreads = 6;
    values.disk = DiskKind::ssd;
    return values;
}

} // namespace

TEST(PerfStats, KeepsTheNewestSamplesOfEachKind)
{
    PerfStats stats;
    // One more than the 1200 samples kept, so sample 0 drops out and 1 becomes the first.
    // Multiples of 3 from 0 to 1200 number 401, which leaves 800 made ones.
    for (int i = 0; i < 1201; ++i)
        stats.recordThumb(i % 3 == 0, i);
    for (int i = 0; i < 401; ++i)
        stats.recordPreview(QStringLiteral("/a.jpg"), QStringLiteral("JPEG"), i);
    stats.recordPreview(QStringLiteral("/b.cr2"), QStringLiteral("JPEG del RAW"), 7);

    const PerfStats::Snapshot snapshot = stats.snapshot();
    ASSERT_EQ(snapshot.thumbs.size(), 1200);
    EXPECT_EQ(snapshot.thumbs.first(), 1);
    EXPECT_EQ(snapshot.thumbs.last(), 1200);
    // The two counters are totals and are not trimmed with the samples: 401 + 800 is 1201, one
    // more than the list holds.
    EXPECT_EQ(snapshot.thumbFromDisk, 401);
    EXPECT_EQ(snapshot.thumbMade, 800);
    // The limit of 400 holds for each label by itself: the single "JPEG del RAW" sample stays
    // whatever the number of JPEG ones.
    ASSERT_EQ(snapshot.preview.value(QStringLiteral("JPEG")).size(), 400);
    EXPECT_EQ(snapshot.preview.value(QStringLiteral("JPEG")).first(), 1);
    EXPECT_EQ(snapshot.preview.value(QStringLiteral("JPEG del RAW")), QList<double> { 7 });
    // A file's last load is its newest record, here the one with i = 400.
    EXPECT_EQ(stats.lastLoad(QStringLiteral("/a.jpg")),
        (PerfStats::Load { QStringLiteral("JPEG"), 400 }));

    // The 202nd distinct file empties the table of last loads first.
    for (int i = 0; i < 199; ++i)
        stats.recordPreview(QStringLiteral("/f%1.jpg").arg(i), QStringLiteral("JPEG"), 1);
    // The table now holds a.jpg, b.cr2 and f0 to f198, which is 201 files, and nothing has been
    // dropped yet.
    EXPECT_TRUE(stats.lastLoad(QStringLiteral("/a.jpg")).has_value());
    stats.recordPreview(QStringLiteral("/last.jpg"), QStringLiteral("HEIC"), 5);
    EXPECT_FALSE(stats.lastLoad(QStringLiteral("/a.jpg")).has_value());
    // Even the file recorded just before is gone: the table is emptied as a whole, not trimmed
    // from its oldest entry.
    EXPECT_FALSE(stats.lastLoad(QStringLiteral("/f198.jpg")).has_value());
    EXPECT_EQ(stats.lastLoad(QStringLiteral("/last.jpg")),
        (PerfStats::Load { QStringLiteral("HEIC"), 5 }));

    stats.reset();
    const PerfStats::Snapshot empty = stats.snapshot();
    EXPECT_TRUE(empty.preview.isEmpty());
    EXPECT_TRUE(empty.thumbs.isEmpty());
    EXPECT_EQ(empty.thumbFromDisk + empty.thumbMade, 0);
    EXPECT_FALSE(stats.lastLoad(QStringLiteral("/last.jpg")).has_value());
}

TEST(PerfStats, RecordsFromManyThreadsAtOnce)
{
    PerfStats stats;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing it while the
        // thread runs. The snapshots are taken to have readers among the writers.
        threads.emplace_back(QThread::create([&stats, t] {
            for (int i = 0; i < 100; ++i) {
                stats.recordThumb(t % 2 == 0, i);
                stats.recordPreview(QStringLiteral("/t%1.jpg").arg(t), QStringLiteral("JPEG"), i);
                (void)stats.snapshot();
            }
        }));
        threads.back()->start();
    }
    for (const auto &thread : threads)
        ASSERT_TRUE(thread->wait(20000));
    const PerfStats::Snapshot snapshot = stats.snapshot();
    // Four threads have an even number and four an odd one, with 100 thumbnails each. A lost
    // update would leave a total short.
    EXPECT_EQ(snapshot.thumbFromDisk, 400);
    EXPECT_EQ(snapshot.thumbMade, 400);
    // The 800 thumbnails fit within the 1200 kept. The 800 previews share one label and are cut to
    // the newest 400.
    EXPECT_EQ(snapshot.thumbs.size(), 800);
    EXPECT_EQ(snapshot.preview.value(QStringLiteral("JPEG")).size(), 400);
}

TEST(PerfMeter, PercentilesTakeASampleWithoutInterpolation)
{
    EXPECT_EQ(PerfMeter::percentile({ 7 }, 0.5), 7);
    EXPECT_EQ(PerfMeter::percentile({ 7 }, 0.9), 7);
    // The expected values match the index (n − 1) × fraction rounded down. For two samples and 0.9
    // that is 0.9, so index 0 and the value 3; for ten it is 8.1, so index 8 and the value 9.
    EXPECT_EQ(PerfMeter::percentile({ 3, 9 }, 0.5), 3);
    EXPECT_EQ(PerfMeter::percentile({ 3, 9 }, 0.9), 3);
    const QList<double> ten { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    EXPECT_EQ(PerfMeter::percentile(ten, 0.5), 5);
    EXPECT_EQ(PerfMeter::percentile(ten, 0.9), 9);
    EXPECT_EQ(PerfMeter::percentile(ten, 1.0), 10);
    EXPECT_EQ(PerfMeter::percentile(ten, 0), 1);
    // The index is at most the last one, however large the fraction.
    EXPECT_EQ(PerfMeter::percentile(ten, 2.5), 10);
    // Far beyond any integer index. C++ leaves the conversion of such a double undefined, so the
    // fraction or the index has to be bounded before it becomes an integer.
    EXPECT_EQ(PerfMeter::percentile(ten, 1e30), 10);
    EXPECT_EQ(PerfMeter::percentile(ten, -1e30), 1);

    EXPECT_EQ(PerfMeter::summary({}), QStringLiteral("sin datos"));
    // The input is unsorted on purpose. Sorted it is 8, 12.4, 30, 40.4: the median takes index 1
    // (1.5 rounded down), the 90 % index 2 (2.7 rounded down), and the worst is the last. Each is
    // shown as a whole number, followed by the sample count.
    EXPECT_EQ(PerfMeter::summary({ 40.4, 12.4, 30, 8 }),
        QStringLiteral("mediana 12 ms · 90 % en menos de 30 ms · peor 40 ms (4)"));
}

TEST(PerfMeter, TheOverlayFollowsTheProvisionalAndTheSharpImage)
{
    Meter m;
    const QString url = QStringLiteral("/fotos/a.jpg");
    QSignalSpy changed(&m.meter, &PerfMeter::hudChanged);

    m.meter.markNavigation(url, false);
    EXPECT_EQ(m.meter.pendingURL(), url);
    m.ms += 30;
    m.meter.markShown(url, false);
    // The line is published after the call, not during it.
    EXPECT_TRUE(m.meter.hud().isEmpty());
    EXPECT_EQ(m.line(), QStringLiteral("provisional 30 ms · cargando…"));
    m.ms += 20;
    m.meter.markShown(url, false);
    // The line follows the newest provisional display at 30 + 20 ms, while the stored provisional
    // time stays at the first one, 30.
    EXPECT_EQ(m.line(), QStringLiteral("provisional 50 ms · cargando…"));
    ASSERT_TRUE(m.meter.placeholderMs().has_value());
    EXPECT_NEAR(*m.meter.placeholderMs(), 30, 1e-6);
    m.ms += 70;
    m.meter.markShown(url, true);
    // Counted from the move: 30 + 20 + 70. The sharp display also clears the pending photo, so it
    // gives exactly one sample.
    EXPECT_EQ(m.line(), QStringLiteral("120 ms · cargada · provisional a los 30 ms"));
    EXPECT_FALSE(m.meter.pendingURL().has_value());
    expectSamples(m.meter.sharp(), QList<double> { 120 });
    // One signal for each of the three lines published so far.
    EXPECT_EQ(changed.count(), 3);

    // Later displays of the same photo, or of another, change nothing.
    m.ms += 500;
    m.meter.markShown(url, true);
    m.meter.markShown(QStringLiteral("/fotos/b.jpg"), false);
    EXPECT_EQ(m.line(), QStringLiteral("120 ms · cargada · provisional a los 30 ms"));
    EXPECT_EQ(m.meter.sharp().size(), 1);
}

TEST(PerfMeter, TheSharpLineNamesHowThePreviewWasObtained)
{
    Meter m;
    const QString url = QStringLiteral("/fotos/a.cr2");
    // Recorded before the move, as a preview prepared ahead would be. The fraction shows the
    // rounding further down, where 84.6 reads 85.
    m.stats.recordPreview(url, QStringLiteral("JPEG del RAW"), 84.6);

    // Prepared on arrival: "precargada", whatever was recorded.
    m.meter.markNavigation(url, true);
    m.ms += 4;
    m.meter.markShown(url, true);
    EXPECT_EQ(m.line(), QStringLiteral("4 ms · precargada"));

    // Loaded after the move: the recorded way and time, with no provisional part.
    m.meter.markNavigation(url, false);
    m.ms += 95;
    m.meter.markShown(url, true);
    EXPECT_EQ(m.line(), QStringLiteral("95 ms · JPEG del RAW 85 ms"));

    // Once the store has forgotten the file: "cargada".
    for (int i = 0; i < 202; ++i)
        m.stats.recordPreview(QStringLiteral("/otra/%1.jpg").arg(i), QStringLiteral("JPEG"), 1);
    // The 202 other files overflowed the table of last loads, so the meter finds no record for
    // this photo any more.
    m.meter.markNavigation(url, false);
    m.ms += 60;
    m.meter.markShown(url, true);
    EXPECT_EQ(m.line(), QStringLiteral("60 ms · cargada"));

    // A second move before the sharp image counts both moves and one sample.
    m.meter.resetSamples();
    EXPECT_TRUE(m.meter.hud().isEmpty());
    m.meter.markNavigation(QStringLiteral("/fotos/x.jpg"), false);
    m.ms += 10;
    // Replaces the pending move to x.jpg. The sharp display of x.jpg below therefore ends nothing,
    // and the time runs from this second move: 10 ms, not 20.
    m.meter.markNavigation(url, true);
    m.ms += 10;
    m.meter.markShown(QStringLiteral("/fotos/x.jpg"), true);
    m.meter.markShown(url, true);
    EXPECT_EQ(m.meter.navTotal(), 2);
    // Both moves count in the total, but just the second one arrived with its preview ready.
    EXPECT_EQ(m.meter.navReady(), 1);
    expectSamples(m.meter.sharp(), QList<double> { 10 });
}

TEST(PerfMeter, KeepsTheNewest400SharpSamples)
{
    Meter m;
    const QString url = QStringLiteral("/fotos/s.jpg");
    for (int i = 1; i <= 405; ++i) {
        m.meter.markNavigation(url, false);
        m.ms += i;
        m.meter.markShown(url, true);
    }
    EXPECT_EQ(m.meter.navTotal(), 405);
    ASSERT_EQ(m.meter.sharp().size(), 400);
    // Sample i lasts i ms, so the value names the sample: of 405, the first five were dropped.
    EXPECT_NEAR(m.meter.sharp().first(), 6, 1e-6);
    EXPECT_NEAR(m.meter.sharp().last(), 405, 1e-6);
}

TEST(PerfMeter, AMoveIsTimedFromTheKeyPressThatCausedIt)
{
    Meter m;
    const QString url = QStringLiteral("/fotos/k.jpg");

    // The view handles the arrow key 40 ms after it arrived (its shortcut check came first).
    class View final : public QObject
    {
    public:
        explicit View(Meter &meter, const QString &url)
            : m_meter(meter)
            , m_url(url)
        { }

    protected:
        // Plays the part of a slow view by moving the clock while it handles each event. The move
        // is marked after that delay, as the reaction to the key.
        bool event(QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress) {
                m_meter.ms += 40;
                m_meter.meter.markNavigation(m_url, false);
                return true;
            }
            if (event->type() == QEvent::ShortcutOverride) {
                m_meter.ms += 5;
                return true;
            }
            return QObject::event(event);
        }

    private:
        Meter &m_meter;
        QString m_url;
    };

    View view(m, url);
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Right, Qt::NoModifier);
    // Both events carry the same timestamp, the sign that they come from one key press.
    shortcut.setTimestamp(777);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    press.setTimestamp(777);
    const double arrival = m.ms;
    QCoreApplication::sendEvent(&view, &shortcut);
    QCoreApplication::sendEvent(&view, &press);
    m.ms = arrival + 100;
    m.meter.markShown(url, true);
    // The move was marked 45 ms after the arrival (5 for the shortcut check, 40 for the press).
    // Timed from that call the sample would be 55, and from the KeyPress event 95; 100 shows that
    // the time starts with the first event of the press.
    expectSamples(m.meter.sharp(), QList<double> { 100 });

    // Once the press has been handled, a move made without one is timed from the call.
    drainPostedEvents();
    // Draining the events lets the meter forget the handled press. Otherwise this move would still
    // be timed from the old arrival and not give 25.
    m.meter.markNavigation(url, false);
    m.ms += 25;
    m.meter.markShown(url, true);
    expectSamples(m.meter.sharp(), QList<double> { 100, 25 });

    // The next press of the same key is a new press, even within the same turn of the loop.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // The two presses differ in timestamp, and no events are drained between them, so the
    // timestamp has to separate them.
    again.setTimestamp(900);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
    repeat.setTimestamp(940);
    QCoreApplication::sendEvent(&view, &again);
    const double second = m.ms;
    QCoreApplication::sendEvent(&view, &repeat);
    // Sets the clock back from second + 40, where the view left it. The sample is 30 if timed from
    // the repeat's arrival; from the earlier press it would be 70, and from the call −10.
    m.ms = second + 30;
    m.meter.markShown(url, true);
    EXPECT_NEAR(m.meter.sharp().last(), 30, 1e-6);
}

TEST(PerfMeter, TheReportWithoutData)
{
    Meter m;
    // Without a single move the line on previews ready at arrival is left out, and each section
    // says "sin datos" instead.
    EXPECT_EQ(m.meter.report(settings()).split(QLatin1Char('\n')),
        (QStringList { QStringLiteral("KAVLO · medidor de velocidad"), QString(),
            QStringLiteral("Vista grande, al pasar imágenes con las flechas"),
            QStringLiteral("  Hasta verse nítida: sin datos"), QString(),
            QStringLiteral("Preparación de vistas previas"), QStringLiteral("  sin datos"),
            QString(), QStringLiteral("Miniaturas"), QStringLiteral("  sin datos"), QString(),
            QStringLiteral("Ajustes: vista previa 2048 px · 3 por delante · 4 hilos vista previa · "
                           "6 hilos miniaturas · disco: SSD") }));
}

TEST(PerfMeter, TheReportWithData)
{
    Meter m;
    // Two samples give index 0 for both the median and the 90 % figure, so both read 50 and just
    // the worst reads 70.
    m.stats.recordPreview(QStringLiteral("/a.jpg"), QStringLiteral("JPEG"), 50);
    m.stats.recordPreview(QStringLiteral("/b.jpg"), QStringLiteral("JPEG"), 70);
    m.stats.recordPreview(QStringLiteral("/c.cr2"), QStringLiteral("JPEG del RAW"), 20);
    m.stats.recordPreview(QStringLiteral("/c.cr2"), QStringLiteral("caché en disco"), 9);
    m.stats.recordThumb(true, 3);
    m.stats.recordThumb(false, 30);
    m.stats.recordThumb(false, 33);
    // Gives the sharp samples 2, 80 and 80. The median and the 90 % figure both take index 1,
    // hence 80, and one of three moves was ready, shown as 33 %.
    for (const bool cached : { true, false, false }) {
        m.meter.markNavigation(QStringLiteral("/a.jpg"), cached);
        m.ms += cached ? 2 : 80;
        m.meter.markShown(QStringLiteral("/a.jpg"), true);
    }
    PerfMeter::ReportSettings values = settings();
    values.disk = DiskKind::rotational;
    values.previewThreads = 2;
    values.thumbThreads = 2;
    const QString text = m.meter.report(values);
    // The settings must be the last line, since the next test reads them as the last section of
    // the text.
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(text.split(QLatin1Char('\n')),
        (QStringList { QStringLiteral("KAVLO · medidor de velocidad"), QString(),
            QStringLiteral("Vista grande, al pasar imágenes con las flechas"),
            QStringLiteral("  Ya preparadas al llegar: 33 % (1 de 3)"),
            QStringLiteral(
                "  Hasta verse nítida: mediana 80 ms · 90 % en menos de 80 ms · peor 80 ms (3)"),
            QString(), QStringLiteral("Preparación de vistas previas"),
            QStringLiteral("  JPEG: mediana 50 ms · 90 % en menos de 50 ms · peor 70 ms (2)"),
            QStringLiteral(
                "  JPEG del RAW: mediana 20 ms · 90 % en menos de 20 ms · peor 20 ms (1)"),
            QStringLiteral(
                "  caché en disco: mediana 9 ms · 90 % en menos de 9 ms · peor 9 ms (1)"),
            QString(), QStringLiteral("Miniaturas"),
            QStringLiteral("  Desde la caché: 33 % (1 de 3)"),
            QStringLiteral("  mediana 30 ms · 90 % en menos de 30 ms · peor 33 ms (3)"), QString(),
            QStringLiteral("Ajustes: vista previa 2048 px · 3 por delante · 2 hilos vista previa · "
                           "2 hilos miniaturas · disco: disco de plato") }));
}

TEST(PerfMeter, TheSettingsLineShowsTheStoredPrefetchSetting)
{
    struct Case
    {
        // Names the case in the failure message, as all cases run through the same checks.
        const char *name;
        QVariant stored;
        qint64 shown;
    };
    const Case cases[] = {
        { "absent", QVariant(), 3 },
        { "five", QVariant(qint64(5)), 5 },
        { "beyond an int", QVariant(qint64(1) << 40), qint64(1) << 40 },
        { "not an integer", QVariant(QStringLiteral("cinco")), 3 },
    };
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    Meter m;
    // The cases share one store, so each value replaces the one before. A missing or non-integer
    // value falls back to 3, and 2^40 shows that the setting is not cut to 32 bits on its way to
    // the text.
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        preferences.setValue(QStringLiteral("prefetchAhead"), test.stored);
        const PerfMeter::ReportSettings values
            = PerfMeter::settingsOf(ImagePipeline::shared(), preferences);
        EXPECT_EQ(values.prefetchAhead, test.shown);
        EXPECT_TRUE(m.meter.report(values)
                        .section(QLatin1Char('\n'), -1)
                        .contains(QStringLiteral(" px · %1 por delante · ").arg(test.shown)));
    }
}

TEST(PerfMeter, TheZoomViewsCallReachesTheApplicationsMeter)
{
    PerfMeter &meter = PerfMeter::shared();
    // The shared meter and the shared store must belong together, or the call through the store
    // below would not end the meter's move.
    EXPECT_EQ(&meter.stats(), &PerfStats::shared());
    const QString url = QStringLiteral("/fotos/hud.jpg");
    meter.markNavigation(url, true);
    PerfStats::shared().hudLine(url, true);
    EXPECT_FALSE(meter.pendingURL().has_value());
    drainPostedEvents();
    // This meter runs on its own clock, so the number of milliseconds is unknown and the test
    // compares the end of the line.
    EXPECT_TRUE(meter.hud().endsWith(QStringLiteral(" ms · precargada")));
    // The shared meter outlives this test, so its samples and line are cleared for whichever test
    // runs next.
    meter.resetSamples();
    EXPECT_TRUE(meter.hud().isEmpty());
}
