#pragma once

#include "ingest/ImportTemplate.h"
#include "ingest/IngestPlan.h"
#include "ingest/IngestRunRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// What one import is asked to do.
struct CopyRunInput
{
    // The work disk's folder, then the backup disk's when there is one.
    QStringList destinations;
    QList<PlannedFile> plan;
    std::shared_ptr<IngestCancel> cancel;
    std::shared_ptr<IngestProgressBox> progress;
    // Read every copy back and flush the folders too.
    bool fullVerify = false;
    std::optional<ImportTemplate> iptcTemplate;
    // Card bytes whose copies are flushed together, while the next batch is read and written:
    // the run waits for a flush once a batch, not once a file, and a batch's flushes share the
    // file system's journal commits.
    qint64 flushBatch = 256 * 1024 * 1024;
};

// What an import did.
struct CopyRunOutcome
{
    QList<DestResult> dests;
    QStringList errors;
    int copied = 0;
    int skipped = 0;
    QList<CopyRecord> records;
    // Absent when no check ran to its end.
    std::optional<bool> verified;
    int badCount = 0;
    bool cancelled = false;
};

// The background work of one import: every planned file read once and copied to every
// destination that lacks it (an identical file already there is skipped; a different one makes
// its whole RAW+JPEG group take a new "-2", "-3"... name free for every file of the group, on
// that destination and on every other that receives the whole group, so that the disks name
// it alike), the
// copies read back when asked, the IPTC template written, and the card files that reached every
// destination added to the import history (a history that cannot be changed gives an error
// line). Each folder the run writes to is first cleared of the temporary copies that an earlier
// run, cut short, left there (AtomicFile::removeStaleTemporaries). `turnToVerifying`, when
// given, is called (on this thread) with the totals so far just before the copies are read back,
// the progress box emptied for that phase. Never the main thread.
CopyRunOutcome runCopy(const CopyRunInput &input,
    const std::function<void(const CopyRunOutcome &copiedSoFar)> &turnToVerifying = {});
