#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The IPTC-IIM record as image files carry it: datasets of the envelope record (1) and the
// application record (2), each 0x1C, record, dataset, length and bytes, inside Photoshop image
// resource 0x0404 (JPEG APP13 "Photoshop 3.0" segments). The record is written in UTF-8, said by
// the envelope's coded character set (1:90, ESC % G), with the application record version (2:00)
// first, and every text within its dataset's length limits.
namespace IptcRecord {

// A dataset of the application record with its key in the "{IPTC}" dictionary, whether it
// repeats (one dataset per item) and its length limits in bytes.
struct Field
{
    quint16 number;
    QLatin1String key;
    bool list;
    int minBytes;
    int maxBytes;
};

// The datasets the "{IPTC}" dictionary names, by number.
const QList<Field> &fields();
// The field under a dictionary key; nothing for a key without a dataset.
std::optional<Field> field(const QString &key);

// The text as the dataset stores it: UTF-8 cut after the last whole character within the
// dataset's maximum length. Nothing for a blank text or one shorter than the dataset's minimum
// (a country code must have three letters).
std::optional<QByteArray> fittedText(const Field &field, const QString &text);

// The Photoshop image resources with their IPTC record brought in step with `values` ("{IPTC}"
// dictionary keys, a text or a list of texts) for the dictionary keys in `keys`: the old
// datasets of those keys go, their new values (fitted) come in, a key without a value is only
// removed. Every other dataset stays, its text turned into UTF-8 when the record had another
// character set; every other resource stays as it was, in order; the IPTC digest (resource
// 0x0425) is set to the new record's. Nothing when the resources hold no IPTC record or cannot
// be read safely: those are left alone.
std::optional<QByteArray> updatedResources(
    const QByteArray &resources, const QVariantMap &values, const QStringList &keys);

// The IPTC record's bytes inside Photoshop image resources; nothing when there is none.
std::optional<QByteArray> recordOf(const QByteArray &resources);

// The MD5 digest that resource 0x0425 holds for a record.
QByteArray digest(const QByteArray &record);

} // namespace IptcRecord
