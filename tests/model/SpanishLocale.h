#pragma once

#include <QByteArray>
#include <QLocale>

#include <clocale>

// Puts the process in a Spanish locale for one test, as Qt does at start-up for a Spanish user:
// the default QLocale and the C library's locale (decimal comma for printf and strtod). Both are
// restored when it goes. cLocaleSet() tells whether the C library had a Spanish locale to offer.
class SpanishLocale final
{
public:
    SpanishLocale()
        : m_qtLocale(QLocale())
    {
        if (const char *current = std::setlocale(LC_ALL, nullptr))
            m_cLocale = current;
        for (const char *name : {"es_ES.UTF-8", "es_ES.utf8", "es_ES"}) {
            if (std::setlocale(LC_ALL, name)) {
                m_cSet = true;
                break;
            }
        }
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    }
    ~SpanishLocale()
    {
        std::setlocale(LC_ALL, m_cLocale.isEmpty() ? "C" : m_cLocale.constData());
        QLocale::setDefault(m_qtLocale);
    }
    SpanishLocale(const SpanishLocale &) = delete;
    SpanishLocale &operator=(const SpanishLocale &) = delete;

    bool cLocaleSet() const { return m_cSet; }

private:
    QLocale m_qtLocale;
    QByteArray m_cLocale;
    bool m_cSet = false;
};
