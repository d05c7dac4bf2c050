#pragma once

#include "ingest/IngestRunRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

// One copy that a check found damaged or could not read; it has been deleted.
struct VerificationFailure
{
    CopyRecord record;
    QString message;

    // "<card name> → <copy name>: <message>", for the run's lines.
    QString runLine() const;
    // "<card name>: <message>", for its destination's lines.
    QString destinationLine() const;
};

// The checks of copies against their records' digests, after a copy run and on request.
class CopyVerification final
{
public:
    CopyVerification() = delete;

    // Reads every copy back from its disk and compares its digest; a copy that differs or cannot
    // be read is deleted and returned. A cancel stops before the next copy or chunk and gives the
    // copy under way no verdict. Adds the bytes read to `progress` and names the copy under way.
    static QList<VerificationFailure> verifyCopies(
        const QList<CopyRecord> &records, IngestProgressBox &progress, const IngestCancel &cancel);

    // `records` without every record whose copy is the copy of a failure.
    static QList<CopyRecord> surviving(
        const QList<CopyRecord> &records, const QList<VerificationFailure> &failures);

    // What a check on request found, for the runner to publish.
    struct Outcome
    {
        QList<VerificationFailure> failures;
        QList<CopyRecord> surviving;
        bool cancelled = false;
    };
    // The background part of a check on request: verifies, takes the keys of the failed copies
    // out of the import history (their card files are then imported again) and keeps the rest.
    static Outcome verifyNow(
        const QList<CopyRecord> &records, IngestProgressBox &progress, const IngestCancel &cancel);
    // Adds a finished check's results to the destinations: nothing when it was cancelled.
    static void publish(const Outcome &outcome, QList<DestResult> &dests);
};
