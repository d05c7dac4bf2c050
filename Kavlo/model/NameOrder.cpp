#include "model/NameOrder.h"

#include <QLocale>

QCollator nameCollator()
{
    QLocale locale;
    // Qt's collator ignores numeric mode in the C locale, so fall back to real rules.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Spanish, QLocale::Spain);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(false);
    return collator;
}
