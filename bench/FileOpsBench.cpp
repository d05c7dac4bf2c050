// The file operations beside the bare system doing the same work in the same run:
// - 200 RAW+JPEG pairs with sidecars (30 MB a pair) copied within one disk through the file
//   jobs (temporary file, copy_file_range, sync, mode, times and attributes, rename without
//   replacing) against `cp --preserve=mode,timestamps,xattr` of the same files;
// - a batch rename of 2,000 pairs with sidecars (6,000 files, 12,000 moves through temporary
//   names, journalled) against a bare loop of 12,000 renameat2 calls.

#include "BenchSupport.h"

#include "fileops/BatchRename.h"
#include "model/CancelFlag.h"
#include "fileops/FileJob.h"
#include "fileops/RenameJournal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

constexpr int kPairs = 200;
constexpr qint64 kRawBytes = 25 * 1024 * 1024;
constexpr qint64 kJpegBytes = 5 * 1024 * 1024;
constexpr int kRenamePairs = 2000;

void writeFile(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QByteArray chunk(1024 * 1024, 'k');
    for (qint64 written = 0; written < bytes; written += chunk.size())
        file.write(chunk.constData(), std::min<qint64>(chunk.size(), bytes - written));
}

// The photos' files of a session: IMG_n.CR3, IMG_n.JPG and IMG_n.xmp.
QStringList makeSession(const QString &folder, int pairs, qint64 rawBytes, qint64 jpegBytes)
{
    QDir().mkpath(folder);
    QStringList files;
    for (int n = 1; n <= pairs; ++n) {
        const QString stem = folder + QStringLiteral("/IMG_%1").arg(n);
        writeFile(stem + QStringLiteral(".CR3"), rawBytes);
        writeFile(stem + QStringLiteral(".JPG"), jpegBytes);
        writeFile(stem + QStringLiteral(".xmp"), 4096);
        files << stem + QStringLiteral(".CR3") << stem + QStringLiteral(".JPG")
              << stem + QStringLiteral(".xmp");
    }
    return files;
}

void BM_CopyPhotos(benchmark::State &state)
{
    QTemporaryDir dir;
    const QStringList files
        = makeSession(dir.filePath(QStringLiteral("Tarjeta")), kPairs, kRawBytes, kJpegBytes);
    double kavlo = 0;
    for (auto _ : state) {
        const QString destination = dir.filePath(QStringLiteral("Copia"));
        QDir(destination).removeRecursively();
        QDir().mkpath(destination);
        QList<FileJob> jobs;
        for (const QString &file : files)
            jobs.append(FileJob {
                file, destination + QLatin1Char('/') + QFileInfo(file).fileName(), false });
        CancelFlag cancel;
        // Each side starts with nothing of the other's (or of the making of the card) waiting
        // to be written out.
        ::sync();
        QElapsedTimer timer;
        timer.start();
        const FileJobsOutcome outcome = executeFileJobs(jobs, FileOpKind::copy, cancel);
        kavlo = double(timer.nsecsElapsed()) / 1e9;
        benchmark::DoNotOptimize(outcome.failures.size());
    }
    const QString reference = dir.filePath(QStringLiteral("cp"));
    QDir().mkpath(reference);
    ::sync();
    const double cp = BenchSupport::timeCommand(QStringLiteral("cp"),
        QStringList { QStringLiteral("--preserve=mode,timestamps,xattr") } + files
            + QStringList { reference });
    BenchSupport::printComparison(QStringLiteral("copy of 200 RAW+JPEG pairs with sidecars"), kavlo,
        QStringLiteral("cp --preserve=mode,timestamps,xattr"), cp);
    // cp leaves its copies in the page cache; the file jobs report a copy only once it is on
    // the disk. The second reference is cp with the write-out of what it copied.
    QDir(reference).removeRecursively();
    QDir().mkpath(reference);
    ::sync();
    QElapsedTimer synced;
    synced.start();
    BenchSupport::timeCommand(QStringLiteral("cp"),
        QStringList { QStringLiteral("--preserve=mode,timestamps,xattr") } + files
            + QStringList { reference });
    ::sync();
    const double cpSync = double(synced.nsecsElapsed()) / 1e9;
    BenchSupport::printComparison(QStringLiteral("copy of 200 RAW+JPEG pairs with sidecars"), kavlo,
        QStringLiteral("cp --preserve=mode,timestamps,xattr, then sync"), cpSync);
}
BENCHMARK(BM_CopyPhotos)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BatchRename(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Sesion"));
    double kavlo = 0;
    for (auto _ : state) {
        QDir(folder).removeRecursively();
        const QStringList files = makeSession(folder, kRenamePairs, 16, 16);
        QList<RenameSource> sources;
        for (int n = 0; n < kRenamePairs; ++n) {
            sources.append(RenameSource { QFileInfo(files.at(3 * n)).fileName(),
                files.mid(3 * n, 3), files.at(3 * n + 2),
                QStringLiteral("Boda_%1").arg(n + 1, 4, 10, QLatin1Char('0')) });
        }
        QElapsedTimer timer;
        timer.start();
        const auto planned = BatchRename::plan(sources, NameCase::lower);
        if (const auto *plans = std::get_if<QList<RenamePlan>>(&planned)) {
            const RenameMoves moves = BatchRename::move(*plans, {});
            RenameJournal::prune();
            benchmark::DoNotOptimize(moves.failures.size());
        }
        kavlo = double(timer.nsecsElapsed()) / 1e9;
    }
    // The same 12,000 moves as bare calls.
    QDir(folder).removeRecursively();
    const QStringList files = makeSession(folder, kRenamePairs, 16, 16);
    QList<QByteArray> from;
    QList<QByteArray> to;
    for (const QString &file : files) {
        from.append(QFile::encodeName(file));
        to.append(QFile::encodeName(file + QStringLiteral(".t")));
    }
    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = 0; i < from.size(); ++i)
        ::renameat2(
            AT_FDCWD, from.at(i).constData(), AT_FDCWD, to.at(i).constData(), RENAME_NOREPLACE);
    for (qsizetype i = 0; i < from.size(); ++i)
        ::renameat2(
            AT_FDCWD, to.at(i).constData(), AT_FDCWD, from.at(i).constData(), RENAME_NOREPLACE);
    const double bare = double(timer.nsecsElapsed()) / 1e9;
    BenchSupport::printComparison(QStringLiteral("batch rename of 2000 pairs with sidecars"), kavlo,
        QStringLiteral("12000 renameat2 calls"), bare);
}
BENCHMARK(BM_BatchRename)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
