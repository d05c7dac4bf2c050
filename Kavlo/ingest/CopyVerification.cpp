/*
 * Reads copies back from disk, deletes those that fail, and carries the result to the import
 * history and the destinations. verifyNow runs the check, takes the failed keys out of the history
 * and gathers an Outcome; publish then folds that Outcome into the destinations' counts and lines.
 * The two treat a cancel differently: failures found before it still leave the history, but the
 * counts stay as they were.
 */
#include "ingest/CopyVerification.h"

#include "ingest/ImportHistory.h"
#include "ingest/VerifiedCopy.h"
#include "platform/files/FileNames.h"

#include <QFileInfo>
#include <QSet>

#include <unistd.h>

namespace {

const char *const mismatch
    = "la copia NO coincide con el original; se ha borrado para volver a copiarla";
const char *const unreadable
    = "no se pudo leer la copia para verificarla; se ha borrado para volver a copiarla";

} // namespace

QString VerificationFailure::runLine() const
{
    return record.srcName + QStringLiteral(" → ") + QFileInfo(record.dst).fileName()
        + QStringLiteral(": ") + message;
}

QString VerificationFailure::destinationLine() const
{
    return record.srcName + QStringLiteral(": ") + message;
}

QList<VerificationFailure> CopyVerification::verifyCopies(
    const QList<CopyRecord> &records, IngestProgressBox &progress, const IngestCancel &cancel)
{
    QList<VerificationFailure> failures;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (cancel.cancelled())
            break;
        const CopyRecord &record = records.at(i);
        progress.setItem(i, QFileInfo(record.dst).fileName());
        const VerifiedCopy::ReadBack read = VerifiedCopy::readBack(record.dst, progress, &cancel);
        // An unreadable result while a cancel is pending is not taken as proof of damage: the copy
        // stays and gets no verdict. A read that reached its end is still judged.
        if (read.state == VerifiedCopy::ReadBack::State::cancelled
            || (read.state == VerifiedCopy::ReadBack::State::unreadable && cancel.cancelled()))
            continue;
        if (read.state == VerifiedCopy::ReadBack::State::read && read.hash == record.hash)
            continue;
        ::unlink(FileNames::encode(record.dst).constData());
        failures.append({ record,
            QString::fromUtf8(
                read.state == VerifiedCopy::ReadBack::State::read ? mismatch : unreadable) });
    }
    progress.setItem(records.size(), QString());
    return failures;
}

QList<CopyRecord> CopyVerification::surviving(
    const QList<CopyRecord> &records, const QList<VerificationFailure> &failures)
{
    QSet<QString> gone;
    for (const VerificationFailure &failure : failures)
        gone.insert(failure.record.dst);
    QList<CopyRecord> kept;
    for (const CopyRecord &record : records) {
        if (!gone.contains(record.dst))
            kept.append(record);
    }
    return kept;
}

CopyVerification::Outcome CopyVerification::verifyNow(
    const QList<CopyRecord> &records, IngestProgressBox &progress, const IngestCancel &cancel)
{
    Outcome outcome;
    outcome.failures = verifyCopies(records, progress, cancel);
    QStringList keys;
    // One bad copy is enough to take out its card file's key, even when the copy on another disk
    // passed.
    for (const VerificationFailure &failure : std::as_const(outcome.failures))
        keys.append(failure.record.historyKey);
    ImportHistory::remove(keys);
    outcome.surviving = surviving(records, outcome.failures);
    outcome.cancelled = cancel.cancelled();
    return outcome;
}

void CopyVerification::publish(const Outcome &outcome, QList<DestResult> &dests)
{
    // After a cancel `surviving` may still hold copies that were never read, and counting them
    // would call them verified.
    if (outcome.cancelled)
        return;
    // Failures add to what the destination already holds, while verifiedOK is set afresh: with ten
    // records on a destination and one failure, verifyBad rises by one and verifiedOK becomes 9.
    for (DestResult &dest : dests) {
        for (const VerificationFailure &failure : outcome.failures) {
            if (failure.record.rootIndex == dest.id) {
                ++dest.verifyBad;
                dest.errors.append(failure.destinationLine());
            }
        }
        dest.verifiedOK = int(std::count_if(outcome.surviving.cbegin(), outcome.surviving.cend(),
            [&dest](const CopyRecord &record) { return record.rootIndex == dest.id; }));
        dest.verifiedDone = true;
    }
}
