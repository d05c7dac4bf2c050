/*
 * Writes a set of IPTC values into freshly made copies and keeps the copies' records true to the
 * rewritten files. applyTo groups the records by photo, asks `apply` for each photo's fields,
 * saves them, then reads the JPEGs back for their new digests. `apply` decides the values and
 * applyTo does the file work, so replacingWith only has to supply a simple `apply`. The records
 * are changed in place, and the list is shortened only at the end.
 */
#include "ingest/ImportTemplate.h"

#include "ingest/VerifiedCopy.h"
#include "marks/FileKinds.h"
#include "marks/IPTCTarget.h"
#include "model/PhotoMeta.h"
#include "platform/files/FileNames.h"

#include <QFileInfo>

namespace {

QString prefixed(const QString &line)
{
    return QStringLiteral("IPTC · ") + line;
}

// The records' path without its extension, lower-cased: the copies of one photo on one disk.
QString photoKey(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts a name, not an extension. "/Work/IMG_1.CR2" and
    // "/Work/img_1.jpg" both give "/work/img_1".
    const QString base = dot > 0 ? name.left(dot) : name;
    return FileNames::toLower(QString(info.path() + QLatin1Char('/') + base));
}

bool hasExtensionIn(const QString &path, const QSet<QString> &extensions)
{
    return extensions.contains(FileKinds::lowerExtension(path));
}

} // namespace

ImportTemplate ImportTemplate::replacingWith(const IPTCData &data)
{
    // The values are captured by copy, so the function stays valid after the caller's `data` is
    // gone. Fields outside `keys` keep the photo's current values.
    const Apply apply = [data](const IPTCData &current, const QSet<IPTCKey> &keys,
                            const PhotoMeta &, const QString &) {
        Applied applied { current, keys };
        for (const IPTCKey key : keys) {
            if (IPTCKeys::isList(key))
                applied.fields.setList(key, data.listValue(key));
            else
                applied.fields.setText(key, data.textValue(key));
        }
        return applied;
    };
    return { data, apply };
}

QStringList ImportTemplate::applyTo(QList<CopyRecord> &records, IngestProgressBox &progress) const
{
    const QList<IPTCKey> filled = data.filledKeys();
    if (filled.isEmpty() || !apply)
        return {};
    const QSet<IPTCKey> keys(filled.cbegin(), filled.cend());

    // The hash has no order of its own; this list keeps the photos in the order in which the
    // records first name them.
    QStringList order;
    QHash<QString, QList<qsizetype>> photos;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString key = photoKey(records.at(i).dst);
        if (!photos.contains(key))
            order.append(key);
        photos[key].append(i);
    }

    QStringList lines;
    QList<qsizetype> unreadable;
    for (qsizetype photo = 0; photo < order.size(); ++photo) {
        const QList<qsizetype> &positions = photos.value(order.at(photo));
        // The first RAW leads the photo, wherever it stands among the copies: for a JPEG followed
        // by a RAW, the RAW becomes `primary` and the JPEG is only remembered for its metadata.
        IPTCTarget target;
        QString jpeg;
        for (const qsizetype position : positions) {
            const QString &file = records.at(position).dst;
            target.files.append(file);
            if (target.primary.isEmpty() && hasExtensionIn(file, FileKinds::rawExtensions()))
                target.primary = file;
            if (jpeg.isEmpty() && hasExtensionIn(file, FileKinds::jpegExtensions()))
                jpeg = file;
        }
        if (target.primary.isEmpty())
            target.primary = target.files.constFirst();
        // Progress counts photos here, not records: a RAW+JPEG pair is one step.
        progress.setItem(photo, prefixed(QFileInfo(target.primary).fileName()));

        // The capture metadata comes from the first JPEG when there is one, even though the RAW
        // leads the photo.
        const PhotoMeta meta = PhotoMeta::read(jpeg.isEmpty() ? target.primary : jpeg);
        const Applied applied = apply(IPTCData::load(target), keys, meta, target.primary);
        const QStringList messages = applied.fields.save(applied.keys, target);
        for (const QString &message : messages)
            lines.append(prefixed(message));
        // Reading the metadata brought the photo's files into memory; a large import should not
        // leave them there.
        for (const QString &file : std::as_const(target.files))
            VerifiedCopy::dropCachedPages(file);
        VerifiedCopy::dropCachedPages(IPTCTarget::sidecarPath(target.primary));

        // The rewritten JPEGs get their new digests, so that a later check compares against what
        // the copies now hold.
        for (const qsizetype position : positions) {
            CopyRecord &record = records[position];
            if (!hasExtensionIn(record.dst, FileKinds::jpegExtensions()))
                continue;
            // No cancel is passed: a JPEG that has been rewritten needs its new digest, or its
            // record would keep that of the former contents.
            const VerifiedCopy::ReadBack read = VerifiedCopy::readBack(record.dst, progress);
            if (read.state != VerifiedCopy::ReadBack::State::read) {
                lines.append(prefixed(QFileInfo(record.dst).fileName()
                    + QStringLiteral(": no se pudo releer la copia")));
                // Only noted for now, because `positions` of the photos still to come index into
                // `records` and a removal would shift them.
                unreadable.append(position);
                continue;
            }
            record.hash = read.hash;
            record.size = read.size;
        }
    }
    // Positions were gathered photo by photo, so they may be out of order, such as 2 then 1.
    // Sorted and removed from the back, each removal leaves the remaining positions valid.
    std::sort(unreadable.begin(), unreadable.end());
    for (qsizetype i = unreadable.size(); i-- > 0;)
        records.removeAt(unreadable.at(i));
    return lines;
}
