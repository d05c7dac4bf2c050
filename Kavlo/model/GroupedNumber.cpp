#include "model/GroupedNumber.h"

QString groupedNumber(qint64 number)
{
    // The magnitude as unsigned, so that the smallest qint64 has one too.
    const quint64 magnitude = number < 0 ? quint64(-(number + 1)) + 1 : quint64(number);
    const QString digits = QString::number(magnitude);
    QString text;
    text.reserve(digits.size() + digits.size() / 3 + 1);
    if (number < 0)
        text.append(QLatin1Char('-'));
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text.append(QLatin1Char('.'));
        text.append(digits.at(i));
    }
    return text;
}
