// The cost of one keystroke in the templates and codes tabs, beside the 16 ms frame budget: every
// keystroke rewrites the whole IPTC library synchronously on the main thread (a code keystroke
// rebuilds the code table first). The library holds 50 templates with a dozen filled fields each
// and 20 code lists of 40 codes, and lives in a temporary folder on the data folder's file
// system, so the figures include that file system's atomic rewrite (temporary file, flush,
// rename).

#include "iptc/IPTCCodeEdits.h"
#include "iptc/IPTCLibrary.h"
#include "iptc/IPTCTemplateEdits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kTemplates = 50;
constexpr int kLists = 20;
constexpr int kCodes = 40;
constexpr int kKeystrokes = 200;
constexpr double kFrameMs = 16.0;

void fill(IPTCLibrary &library)
{
    QList<IPTCTemplate> templates;
    for (int t = 0; t < kTemplates; ++t) {
        IPTCTemplate made { QUuid::createUuid(), QStringLiteral("Liga %1").arg(t), {},
            IPTCListMode::add };
        for (const IPTCKey key :
            { IPTCKey::headline, IPTCKey::caption, IPTCKey::event, IPTCKey::creator,
                IPTCKey::credit, IPTCKey::source, IPTCKey::copyright, IPTCKey::usageTerms,
                IPTCKey::city, IPTCKey::country, IPTCKey::email, IPTCKey::url })
            made.data.setText(key, QStringLiteral("Texto de ejemplo {fecha} #7 número %1").arg(t));
        made.data.setList(IPTCKey::keywords,
            { QStringLiteral("fútbol"), QStringLiteral("liga"), QStringLiteral("juvenil") });
        templates.append(made);
    }
    library.setTemplates(templates);
    QList<IPTCCodeList> lists;
    for (int l = 0; l < kLists; ++l) {
        IPTCCodeList list { QUuid::createUuid(), QStringLiteral("Equipo %1").arg(l), true, {} };
        for (int c = 0; c < kCodes; ++c)
            list.entries.append({ QUuid::createUuid(), QStringLiteral("e%1_%2").arg(l).arg(c),
                QStringLiteral("Nombre Apellido %1 (Club %2)").arg(c).arg(l) });
        lists.append(list);
    }
    library.setCodeLists(lists);
}

struct Figures
{
    double median = 0;
    double worst = 0;
};

Figures timeKeystrokes(const std::function<void(int)> &keystroke)
{
    QList<double> times;
    for (int i = 0; i < kKeystrokes; ++i) {
        QElapsedTimer timer;
        timer.start();
        keystroke(i);
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return { times.at(times.size() / 2), times.last() };
}

void print(const char *what, const Figures &figures)
{
    std::printf("%s: median %.2f ms, worst %.2f ms per keystroke; frame budget %.0f ms\n", what,
        figures.median, figures.worst, kFrameMs);
}

void BM_IPTCKeystroke(benchmark::State &bench)
{
    // A folder beside the real data folder, on its file system; the real library is not touched.
    const QString dataFolder
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(dataFolder);
    QTemporaryDir root(dataFolder + QStringLiteral("/kavlo-bench-XXXXXX"));
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.path()));
    for (auto _ : bench) {
        IPTCLibrary library;
        fill(library);
        std::printf("iptc.json: %lld bytes in %s\n", QFileInfo(IPTCLibrary::fileURL()).size(),
            qPrintable(root.path()));
        const QUuid templateID = library.templates().at(kTemplates / 2).id;
        const IPTCCodeList &list = library.codeLists().at(kLists / 2);
        const QUuid listID = list.id;
        const QUuid entryID = list.entries.at(kCodes / 2).id;
        QString typed;
        const auto next = [&typed](int i) {
            typed += QChar(QLatin1Char('a' + i % 26));
            return typed;
        };
        print("template name", timeKeystrokes([&](int i) {
            IPTCTemplateEdits::setName(library, templateID, next(i));
        }));
        typed.clear();
        print("template field", timeKeystrokes([&](int i) {
            IPTCTemplateEdits::setText(library, templateID, IPTCKey::headline, next(i));
        }));
        typed.clear();
        const Figures code = timeKeystrokes(
            [&](int i) { IPTCCodeEdits::setEntryText(library, listID, entryID, next(i)); });
        print("code text (code table rebuilt)", code);
        bench.SetIterationTime(code.median / 1000.0);
    }
    if (previous.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
}

} // namespace

BENCHMARK(BM_IPTCKeystroke)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
