/*
 * Turns a run's per-destination results and its copy records into JSON objects and back, each pair
 * of methods sharing literal key names that must stay equal on both sides. Reading never fails: a
 * missing key or a value of the wrong type gives 0, false or empty text.
 */
#include "ingest/IngestRunRecords.h"

#include <QJsonArray>

QJsonObject DestResult::toJson() const
{
    // `id` is left out as well as `volume`, so a result read back has id 0 until its caller sets
    // it, and compares unequal to one that had another id.
    return QJsonObject { { QStringLiteral("root"), root }, { QStringLiteral("copied"), copied },
        { QStringLiteral("skipped"), skipped }, { QStringLiteral("failed"), failed },
        { QStringLiteral("verifiedOK"), verifiedOK }, { QStringLiteral("verifyBad"), verifyBad },
        { QStringLiteral("verifiedDone"), verifiedDone },
        { QStringLiteral("errors"), QJsonArray::fromStringList(errors) } };
}

DestResult DestResult::fromJson(const QJsonObject &object)
{
    DestResult result;
    result.root = object.value(QStringLiteral("root")).toString();
    result.copied = object.value(QStringLiteral("copied")).toInt();
    result.skipped = object.value(QStringLiteral("skipped")).toInt();
    result.failed = object.value(QStringLiteral("failed")).toInt();
    result.verifiedOK = object.value(QStringLiteral("verifiedOK")).toInt();
    result.verifyBad = object.value(QStringLiteral("verifyBad")).toInt();
    result.verifiedDone = object.value(QStringLiteral("verifiedDone")).toBool();
    const QJsonArray errors = object.value(QStringLiteral("errors")).toArray();
    // An entry that is not a string becomes an empty line, so the number of errors is kept.
    for (const QJsonValue &line : errors)
        result.errors.append(line.toString());
    return result;
}

QJsonObject CopyRecord::toJson() const
{
    return QJsonObject { { QStringLiteral("rootIndex"), rootIndex }, { QStringLiteral("dst"), dst },
        { QStringLiteral("hash"), QString::fromLatin1(hash.toHex()) },
        { QStringLiteral("size"), size }, { QStringLiteral("srcName"), srcName },
        { QStringLiteral("historyKey"), historyKey } };
}

CopyRecord CopyRecord::fromJson(const QJsonObject &object)
{
    CopyRecord record;
    record.rootIndex = object.value(QStringLiteral("rootIndex")).toInt();
    record.dst = object.value(QStringLiteral("dst")).toString();
    // fromHex skips characters that are not hexadecimal digits, so damaged text gives a shorter
    // digest, not an error.
    record.hash = QByteArray::fromHex(object.value(QStringLiteral("hash")).toString().toLatin1());
    // Read as 64 bits: toInt would give 0 for a size of 2147483648 bytes or more.
    record.size = object.value(QStringLiteral("size")).toInteger();
    record.srcName = object.value(QStringLiteral("srcName")).toString();
    record.historyKey = object.value(QStringLiteral("historyKey")).toString();
    return record;
}
