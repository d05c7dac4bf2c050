#include "ingest/IngestItem.h"

QString IngestItem::fileName() const
{
    return url.section(QLatin1Char('/'), -1);
}

QString IngestItem::extension() const
{
    const QString name = fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString IngestItem::historyKey() const
{
    // Integer division truncates towards zero, before 1970 too.
    const qint64 seconds = date.toMSecsSinceEpoch() / 1000;
    return fileName() + QLatin1Char('|') + QString::number(size) + QLatin1Char('|')
        + QString::number(seconds);
}
