#include "search/ClientTokens.h"

std::optional<int> lastNumber(const QString &name)
{
    qsizetype runStart = -1;
    qsizetype lastStart = -1;
    qsizetype lastEnd = -1;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        const bool digit = i < name.size() && name.at(i) >= u'0' && name.at(i) <= u'9';
        if (digit) {
            if (runStart < 0)
                runStart = i;
        } else if (runStart >= 0) {
            lastStart = runStart;
            lastEnd = i;
            runStart = -1;
        }
    }
    if (lastStart < 0)
        return std::nullopt;
    int value = 0;
    for (qsizetype i = std::max(lastStart, lastEnd - 9); i < lastEnd; ++i)
        value = value * 10 + (name.at(i).unicode() - u'0');
    return value;
}
