// How long a preference change takes to reach the disk through the atomic writer, beside `cp` of
// a file of the same size.

#include "BenchSupport.h"

#include "platform/files/AtomicFile.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_AtomicWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    const QByteArray bytes(int(state.range(0)), 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(AtomicFile::write(path, bytes).ok);
    state.SetBytesProcessed(state.iterations() * state.range(0));

    // The same bytes copied by cp, for scale.
    const QString source = dir.filePath(QStringLiteral("source.json"));
    AtomicFile::write(source, bytes);
    constexpr int runs = 50;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        AtomicFile::write(path, bytes);
    const double kavlo = double(timer.nsecsElapsed()) / 1e9;
    double tool = 0;
    for (int i = 0; i < runs; ++i)
        tool += BenchSupport::timeCommand(
            QStringLiteral("cp"), { source, dir.filePath(QStringLiteral("copy.json")) });
    BenchSupport::printComparison(
        QStringLiteral("50 atomic writes of %1 bytes").arg(state.range(0)), kavlo,
        QStringLiteral("cp"), tool);
}

} // namespace

BENCHMARK(BM_AtomicWrite)->Arg(4096)->Arg(256 * 1024)->Iterations(50);
