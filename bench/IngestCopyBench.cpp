// BM_IngestCopy: a card import with full verification beside the shell's way of doing the same.
// 2 GB of card files (54 shots of a 30 MB RAW and an 8 MB JPEG) are copied by the copy run to one
// folder (/1) and to two folders (/2), every copy read back and compared; beside it, in the same
// run, `cp --reflink=never` to the same folders, `sync`, `sha256sum` of the card files and of
// the copies read back cold. The page cache is dropped before each side (root:
// /proc/sys/vm/drop_caches; otherwise POSIX_FADV_DONTNEED on every file stands in). Goals: the
// whole import no slower than the reference, its copy phase within 1.1 times `cp` + `sync`.
// With one folder the copy phase is also printed beside the disk's own floor: a cold `cat` of
// the card files and the write-out of `sync` after cp. The system time of both copy phases is
// printed too: on a virtual machine that hands free memory back to its host, cp's page cache can
// cost seconds of it, which flatters the ratio.

#include "BenchSupport.h"

#include "ingest/CopyRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr qint64 rawSize = 30 * 1000 * 1000;
constexpr qint64 jpegSize = 8 * 1000 * 1000;
constexpr int shots = 54;

// Drops the page cache: the whole system's when allowed, else each of `files`.
void dropCaches(const QStringList &files)
{
    ::sync();
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    if (control.open(QIODevice::WriteOnly) && control.write("3\n") == 2)
        return;
    for (const QString &file : files) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

QStringList filesBelow(const QString &folder)
{
    QStringList files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries)
        files.append(entry.filePath());
    return files;
}

// The card: distinct bytes in every file, so that nothing below can share or skip them.
QList<PlannedFile> fillCard(const QString &card)
{
    QList<PlannedFile> plan;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    quint64 state = 0x9E3779B97F4A7C15ULL;
    for (int shot = 0; shot < shots; ++shot) {
        for (const auto &[extension, size] :
            { std::pair { "CR3", rawSize }, std::pair { "JPG", jpegSize } }) {
            const QString name
                = QStringLiteral("IMG_%1.%2").arg(shot, 4, 10, QLatin1Char('0')).arg(extension);
            QFile file(card + QLatin1Char('/') + name);
            if (!file.open(QIODevice::WriteOnly))
                return {};
            for (qint64 written = 0; written < size; written += block.size()) {
                auto *words = reinterpret_cast<quint64 *>(block.data());
                for (qsizetype i = 0; i < block.size() / 8; ++i) {
                    state ^= state << 13;
                    state ^= state >> 7;
                    state ^= state << 17;
                    words[i] = state;
                }
                file.write(block.constData(), qMin<qint64>(block.size(), size - written));
            }
            plan.append({ file.fileName(), name, size, name });
        }
    }
    return plan;
}

// System time of this process (`who` RUSAGE_SELF) or of its finished children (RUSAGE_CHILDREN).
double systemSeconds(int who)
{
    rusage usage {};
    ::getrusage(who, &usage);
    return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

double since(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_IngestCopy(benchmark::State &state)
{
    const int destinations = int(state.range(0));
    QTemporaryDir root(QDir::currentPath() + QStringLiteral("/kavlo-ingest-bench-XXXXXX"));
    const QString card = root.filePath(QStringLiteral("card"));
    QDir().mkpath(card);
    const QList<PlannedFile> plan = fillCard(card);
    if (plan.isEmpty()) {
        state.SkipWithError("the card could not be written");
        return;
    }
    const QStringList cardFiles = filesBelow(card);
    qint64 bytes = 0;
    for (const PlannedFile &file : plan)
        bytes += file.size;

    for (auto _ : state) {
        // Kavlo: the copy run with full verification.
        QStringList folders;
        for (int d = 0; d < destinations; ++d) {
            folders.append(root.filePath(QStringLiteral("kavlo%1").arg(d)));
            QDir(folders.last()).removeRecursively();
            QDir().mkpath(folders.last());
        }
        dropCaches(cardFiles);
        CopyRunInput input;
        input.destinations = folders;
        input.plan = plan;
        input.cancel = std::make_shared<IngestCancel>();
        input.progress = std::make_shared<IngestProgressBox>();
        input.fullVerify = true;
        QElapsedTimer timer;
        timer.start();
        double copyPhase = 0;
        double copySystem = -systemSeconds(RUSAGE_SELF);
        const CopyRunOutcome outcome
            = runCopy(input, [&copyPhase, &copySystem, &timer](const CopyRunOutcome &) {
                  copyPhase = since(timer);
                  copySystem += systemSeconds(RUSAGE_SELF);
              });
        const double kavlo = since(timer);
        if (outcome.verified != std::optional<bool>(true) || !outcome.errors.isEmpty()) {
            state.SkipWithError("the import did not verify");
            return;
        }

        // The shell: cp, sync, sha256sum of the card files and of the copies read back cold.
        QStringList copies;
        for (int d = 0; d < destinations; ++d) {
            QDir(folders.at(d)).removeRecursively();
            QDir().mkpath(folders.at(d));
        }
        dropCaches(cardFiles);
        double cpSystem = -systemSeconds(RUSAGE_CHILDREN);
        timer.restart();
        bool ran = true;
        for (const QString &folder : std::as_const(folders))
            ran = ran
                && BenchSupport::timeCommand(QStringLiteral("cp"),
                       QStringList { QStringLiteral("--reflink=never") } + cardFiles
                           + QStringList { folder })
                    >= 0;
        cpSystem += systemSeconds(RUSAGE_CHILDREN);
        const double writeOut = BenchSupport::timeCommand(QStringLiteral("sync"), {});
        ran = ran && writeOut >= 0;
        const double copied = since(timer);
        const double cardSums = BenchSupport::timeCommand(QStringLiteral("sha256sum"), cardFiles);
        for (const QString &folder : std::as_const(folders))
            copies += filesBelow(folder);
        dropCaches(copies);
        const double copySums = BenchSupport::timeCommand(QStringLiteral("sha256sum"), copies);
        // What the disk itself allows: the card read cold with nothing else at work, plus the
        // sync's write-out of what cp left in memory. The card and the folders share one disk
        // here, and its reads and writes share its bandwidth, so no copy phase can be much
        // faster than their sum.
        dropCaches(cardFiles);
        const double coldRead = BenchSupport::timeCommand(QStringLiteral("cat"), cardFiles);
        if (!ran || cardSums < 0 || copySums < 0 || coldRead < 0) {
            state.SkipWithError("the reference commands failed");
            return;
        }
        const double reference = copied + cardSums + copySums;

        const QString label
            = QStringLiteral("ingest of 2 GB to %1 folder(s), verified").arg(destinations);
        BenchSupport::printComparison(
            label, kavlo, QStringLiteral("cp + sync + sha256sum"), reference);
        BenchSupport::printComparison(
            QStringLiteral("  copy phase"), copyPhase, QStringLiteral("cp + sync"), copied);
        // With two folders cp leaves more in memory than the system keeps before it starts
        // writing back by itself, so the sync no longer holds the whole write-out.
        if (destinations == 1)
            BenchSupport::printComparison(QStringLiteral("  copy phase"), copyPhase,
                QStringLiteral("disk floor (cold cat of the card + sync's write-out)"),
                coldRead + writeOut);
        QTextStream(stdout) << "  system time: copy phase " << QString::number(copySystem, 'f', 2)
                            << " s, cp " << QString::number(cpSystem, 'f', 2) << " s" << Qt::endl;
        QTextStream(stdout) << "  kavlo " << QString::number(double(bytes) / 1e6 / kavlo, 'f', 0)
                            << " MB/s of card files (copy phase "
                            << QString::number(double(bytes) / 1e6 / copyPhase, 'f', 0)
                            << " MB/s); reference "
                            << QString::number(double(bytes) / 1e6 / reference, 'f', 0)
                            << " MB/s (cp + sync "
                            << QString::number(double(bytes) / 1e6 / copied, 'f', 0) << " MB/s)"
                            << Qt::endl;
        state.SetIterationTime(kavlo);
    }
}

BENCHMARK(BM_IngestCopy)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
