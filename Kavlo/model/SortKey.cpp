/*
 * Converts sort keys to and from their stored text and menu titles by scanning one constant table.
 * A new key needs a row here, and the place of that row is its place in allCases. Changing a raw
 * value makes fromRaw refuse the text stored before.
 */
#include "model/SortKey.h"

namespace {

struct SortKeyRow
{
    SortKey key;
    const char *rawValue;
    const char *title;
};

// One table for the raw values, the titles and the order of the cases.
constexpr SortKeyRow kRows[] = {
    { SortKey::name, "name", "Nombre de archivo" },
    { SortKey::captureDate, "captureDate", "Fecha de disparo" },
    { SortKey::created, "created", "Fecha de creación del archivo" },
    { SortKey::modified, "modified", "Fecha de modificación" },
    { SortKey::size, "size", "Tamaño de archivo" },
    { SortKey::dimensions, "dimensions", "Dimensiones (píxeles)" },
    { SortKey::type, "type", "Tipo de archivo" },
    { SortKey::taste, "taste", "Mi gusto (puntuación)" },
};

const SortKeyRow &row(SortKey key)
{
    for (const SortKeyRow &candidate : kRows) {
        if (candidate.key == key)
            return candidate;
    }
    // A key without a row gets the name row, so the reference returned is valid for any value.
    return kRows[0];
}

} // namespace

QString SortKeys::rawValue(SortKey key)
{
    return QString::fromLatin1(row(key).rawValue);
}

std::optional<SortKey> SortKeys::fromRaw(const QString &rawValue)
{
    for (const SortKeyRow &candidate : kRows) {
        if (rawValue == QLatin1String(candidate.rawValue))
            return candidate.key;
    }
    return std::nullopt;
}

QString SortKeys::title(SortKey key)
{
    // Titles hold accented letters, hence UTF-8; the raw values are plain ASCII.
    return QString::fromUtf8(row(key).title);
}

const QList<SortKey> &SortKeys::allCases()
{
    // Built on the first call and shared afterwards, which is why a reference can be returned.
    static const QList<SortKey> cases = [] {
        QList<SortKey> keys;
        for (const SortKeyRow &candidate : kRows)
            keys.append(candidate.key);
        return keys;
    }();
    return cases;
}
