#pragma once

#include "ingest/IngestRunRecords.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Whether the copies of a file are also made safe against a power cut: the folders that received
// them are flushed after the renames, so that the names last as well as the bytes.
enum class CopySync {
    normal,
    full,
};

// What copyToDestinations() did for one card file.
struct CopyOutcome
{
    // SHA-256 of every byte read from the card; absent when the copy was cancelled or the card
    // could not be read.
    std::optional<QByteArray> hash;
    // The targets that did not receive a whole copy under their final name, with the reason.
    QHash<QString, QString> failures;
};

// The copies of one card file whose bytes are written, waiting for their flush to the disk or
// with that flush under way on threads of their own; VerifiedCopy::finishCopy() waits for it and
// gives the copies their final names. Dropped unfinished, it waits for the flush and removes the
// temporary copies.
class PendingCopy final
{
public:
    PendingCopy();
    PendingCopy(PendingCopy &&other) noexcept;
    PendingCopy &operator=(PendingCopy &&other) noexcept;
    ~PendingCopy();

private:
    friend class VerifiedCopy;
    struct State;
    std::unique_ptr<State> m_state;
};

// The steps of a copy where a test can make the system fail (see setFaultForTesting).
enum class CopyStep {
    openSource,
    readSource,
    createTemporary,
    write,
    sync,
    rename,
    readBack,
};

// The file-level operations of an import: one read of a card file feeding its digest and every
// copy, the test that a file already at a destination is the card's, and the re-reading of a
// copy from its disk. Synchronous, for the import's background work; never the main thread.
class VerifiedCopy final
{
public:
    VerifiedCopy() = delete;

    // Bytes read from the card (and re-read from a copy) at a time.
    static constexpr qint64 chunkSize = 4 * 1024 * 1024;
    // Chunks read from the card and not yet taken by the digest and every copy, over all files:
    // how far the card's reading may run ahead of the slowest of them.
    static constexpr int chunksInFlight = 12;
    // Head and tail compared by alreadyCopied().
    static constexpr qint64 compareWindow = 256 * 1024;

    // Reads `source` once and writes it to every target (the final paths, whose folders exist
    // and whose names are free), each through a hidden ".kavlo-<UUID>.part" beside it that takes
    // the card file's access and modification times, is flushed and renamed to its final name
    // without replacing anything. A failing target never stops the others; a cancel seen between
    // chunks abandons every target. No temporary file is left behind. Adds the bytes written to
    // `progress`.
    static CopyOutcome copyToDestinations(const QString &source, const QStringList &targets,
        IngestProgressBox &progress, const IngestCancel &cancel, CopySync sync);

    // copyToDestinations() in steps, so that a run can read and write the next files while
    // earlier copies are flushed, and flush several files' copies together: startCopy() reads
    // the card file and writes every temporary copy; startFlush() starts their flush (the times,
    // fsync, pages dropped from memory), each copy on a thread of its own; finishCopy() starts it
    // if it has not started, waits for it and renames each copy to its final name.
    // finishCopy(startCopy(...), sync) is copyToDestinations(...).
    static PendingCopy startCopy(const QString &source, const QStringList &targets,
        IngestProgressBox &progress, const IngestCancel &cancel);
    static void startFlush(PendingCopy &copy);
    static CopyOutcome finishCopy(PendingCopy copy, CopySync sync);

    // Whether `destination`, a file already at a planned path, is the card file: the same size
    // (the planned `size`), modification times at most 2 s apart, and equal first and last
    // 256 KiB. Any failure gives false. Changes nothing.
    static bool alreadyCopied(const QString &source, const QString &destination, qint64 size);

    // The result of reading a copy back.
    struct ReadBack
    {
        enum class State {
            read,
            unreadable,
            cancelled,
        };
        State state = State::unreadable;
        QByteArray hash;
        qint64 size = 0;
    };
    // Reads `path` back from its disk (its pending writes flushed and its cached pages dropped
    // first, so that what is hashed is what the disk holds) in chunks, adding each chunk's length
    // to `progress`. `cancel`, when given, is asked before every chunk.
    static ReadBack readBack(
        const QString &path, IngestProgressBox &progress, const IngestCancel *cancel = nullptr);

    // Asks the system to drop the file's cached pages (those already on disk).
    static void dropCachedPages(const QString &path);

    // The name of a new temporary copy: ".kavlo-", an upper-case UUID, ".part".
    static QString temporaryName();

    // Makes the system call of `step` fail with the errno the hook returns (0: go on). `offset`
    // is the byte offset of a write, else 0. Only tests set this; an empty hook removes it.
    using FaultHook = std::function<int(CopyStep step, const QString &path, qint64 offset)>;
    static void setFaultForTesting(FaultHook hook);
};
