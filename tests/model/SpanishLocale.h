#pragma once

#include "support/Tools.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QString>

#include <clocale>

// Puts the process in a Spanish locale for one test, as Qt does at start-up for a Spanish user:
// the default QLocale and the C library's locale (decimal comma for printf and strtod). Both are
// restored when it goes.
//
// The C library's Spanish locale is compiled once per test process with localedef into the
// process's private home (LOCPATH), so the test does not depend on the machine's generated
// locales; cLocaleSet() tells whether that worked.
class SpanishLocale final
{
public:
    static constexpr const char *name = "es_ES.UTF-8";

    // The folder holding the compiled locale, for LOCPATH; empty when it could not be made.
    static QString localePath()
    {
        static const QString path = [] {
            const QString folder = QDir::homePath() + QStringLiteral("/locale");
            QDir().mkpath(folder);
            const ToolResult made = runTool(QStringLiteral("localedef"),
                { QStringLiteral("-i"), QStringLiteral("es_ES"), QStringLiteral("-f"),
                    QStringLiteral("UTF-8"), folder + QLatin1Char('/') + QLatin1String(name) });
            return made.started && made.exitCode == 0 ? folder : QString();
        }();
        return path;
    }

    // The environment that gives a child process the Spanish locale.
    static QStringList environment()
    {
        QStringList variables = { QStringLiteral("LC_ALL=") + QLatin1String(name),
            QStringLiteral("LANG=") + QLatin1String(name) };
        if (localePath().isEmpty())
            return variables;
        variables.append(QStringLiteral("LOCPATH=") + localePath());
        // The C library keeps the list it makes of LOCPATH for the life of the process, which
        // the leak checker of a sanitized child would report.
        const QString suppressions = localePath() + QStringLiteral("/leaks.supp");
        QFile file(suppressions);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write("leak:argz_add_sep\n");
        variables.append(QStringLiteral("LSAN_OPTIONS=suppressions=") + suppressions);
        return variables;
    }

    SpanishLocale()
        : m_qtLocale(QLocale())
    {
        if (const char *current = std::setlocale(LC_ALL, nullptr))
            m_cLocale = current;
        m_locPath = qgetenv("LOCPATH");
        m_hadLocPath = qEnvironmentVariableIsSet("LOCPATH");
        if (!localePath().isEmpty())
            qputenv("LOCPATH", localePath().toLocal8Bit());
        m_cSet = std::setlocale(LC_ALL, name) != nullptr;
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    }
    ~SpanishLocale()
    {
        std::setlocale(LC_ALL, m_cLocale.isEmpty() ? "C" : m_cLocale.constData());
        if (m_hadLocPath)
            qputenv("LOCPATH", m_locPath);
        else
            qunsetenv("LOCPATH");
        QLocale::setDefault(m_qtLocale);
    }
    SpanishLocale(const SpanishLocale &) = delete;
    SpanishLocale &operator=(const SpanishLocale &) = delete;

    bool cLocaleSet() const { return m_cSet; }

private:
    QLocale m_qtLocale;
    QByteArray m_cLocale;
    QByteArray m_locPath;
    bool m_hadLocPath = false;
    bool m_cSet = false;
};
