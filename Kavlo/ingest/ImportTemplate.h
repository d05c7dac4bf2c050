#pragma once

#include "ingest/IngestRunRecords.h"
#include "marks/IPTCData.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

struct PhotoMeta;

// The IPTC template an import writes into its copies: the template's values, and how one photo
// gets them (the template's list mode, the code table and the persons switch bound in by whoever
// builds it).
struct ImportTemplate
{
    // What to write into one photo and under which keys.
    struct Applied
    {
        IPTCData fields;
        QSet<IPTCKey> keys;
    };
    // Gets the photo's current values, the template's keys that have a value, the photo's
    // capture metadata and its leading file.
    using Apply = std::function<Applied(const IPTCData &current, const QSet<IPTCKey> &keys,
        const PhotoMeta &meta, const QString &leadingFile)>;

    IPTCData data;
    Apply apply;

    // A template whose values simply replace the photo's, with no variables expanded: for
    // checking the step itself.
    static ImportTemplate replacingWith(const IPTCData &data);

    // Writes the template into the copies of `records`, photo by photo (the copies of one disk
    // whose paths differ only in their extension, in any letter case): into every JPEG, and into
    // a sidecar named after the photo's first RAW (else its first copy) when it has a copy that
    // is not a JPEG. Every JPEG copy is then read back from its disk and its record takes the new
    // digest and size; a copy that cannot be read back loses its record, so that no later check
    // deletes it for a digest it no longer has. Returns the error lines ("IPTC · ..."). Reports
    // its progress through `progress`; does nothing when the template has no value.
    QStringList applyTo(QList<CopyRecord> &records, IngestProgressBox &progress) const;
};
