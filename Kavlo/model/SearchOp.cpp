/*
 * Turns search operators into their stored raw values and Spanish titles, and raw values back into
 * operators. Both directions go through one table indexed by the operator's number, so its rows
 * must keep the order of the enum: a row out of place would give rules another operator's name.
 * Only the title also depends on the field.
 */
#include "model/SearchOp.h"

#include "model/SearchField.h"

#include <array>

namespace {

struct OpInfo
{
    const char *raw;
    const char *title;
};

// One row per operator, in operator order.
constexpr std::array<OpInfo, 17> kOps = { {
    { "contains", "contiene" },
    { "notContains", "no contiene" },
    { "equals", "es exactamente" },
    { "beginsWith", "empieza por" },
    { "isEmpty", "está vacío" },
    { "isNotEmpty", "tiene algo" },
    { "eq", "es" },
    { "gte", "es como mínimo" },
    { "lte", "es como máximo" },
    { "between", "está entre" },
    { "onDay", "es el día" },
    { "before", "es antes del" },
    { "after", "es después del" },
    { "dateBetween", "está entre" },
    { "lastDays", "en los últimos" },
    { "isChoice", "es" },
    { "isNotChoice", "no es" },
} };

} // namespace

namespace SearchOps {

QString rawValue(SearchOp op)
{
    return QString::fromLatin1(kOps[std::size_t(op)].raw);
}

std::optional<SearchOp> fromRaw(const QString &rawValue)
{
    // The row index is the operator's number: "eq" is found at row 6 and gives SearchOp::eq. The
    // comparison is exact, letter case included.
    for (std::size_t i = 0; i < kOps.size(); ++i) {
        if (rawValue == QLatin1String(kOps[i].raw))
            return SearchOp(i);
    }
    return std::nullopt;
}

const QList<SearchOp> &allCases()
{
    static const QList<SearchOp> cases = [] {
        QList<SearchOp> list;
        for (std::size_t i = 0; i < kOps.size(); ++i)
            list.append(SearchOp(i));
        return list;
    }();
    return cases;
}

QString title(SearchOp op, SearchField field)
{
    // The value of the shutter field is a time: a larger one is a slower speed.
    if (field == SearchField::shutter && op == SearchOp::gte)
        return QStringLiteral("es igual o más lenta que");
    if (field == SearchField::shutter && op == SearchOp::lte)
        return QStringLiteral("es igual o más rápida que");
    // Titles hold accented letters and need UTF-8; the raw values are plain ASCII.
    return QString::fromUtf8(kOps[std::size_t(op)].title);
}

} // namespace SearchOps
