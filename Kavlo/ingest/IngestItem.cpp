#include "ingest/IngestItem.h"

#include <charconv>

namespace {

// Appends a number in decimal without a temporary string: the plan makes a key for every file
// on every redraw.
void appendNumber(QString &text, qint64 number)
{
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
    text += QLatin1StringView(digits, end.ptr - digits);
}

} // namespace

QString IngestItem::fileName() const
{
    return url.sliced(url.lastIndexOf(QLatin1Char('/')) + 1);
}

QString IngestItem::extension() const
{
    const QString name = fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString IngestItem::historyKey() const
{
    const QStringView name = QStringView(url).sliced(url.lastIndexOf(QLatin1Char('/')) + 1);
    QString key;
    key.reserve(name.size() + 44);
    key += name;
    key += QLatin1Char('|');
    appendNumber(key, size);
    key += QLatin1Char('|');
    // Integer division truncates towards zero, before 1970 too.
    appendNumber(key, date.toMSecsSinceEpoch() / 1000);
    return key;
}
