#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// The installed translator's object name: a second call finds it.
constexpr char kTranslatorName[] = "qtSpanish";

} // namespace

namespace QtTranslations {

bool install(QCoreApplication &application)
{
    if (application.findChild<QTranslator *>(
            QLatin1String(kTranslatorName), Qt::FindDirectChildrenOnly))
        return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    // "qt_es" gathers the catalogues of every Qt module; "qtbase_es" alone covers the widgets.
    for (const QString &catalogue : { QStringLiteral("qt"), QStringLiteral("qtbase") }) {
        auto *translator = new QTranslator(&application);
        if (!translator->load(spanish, catalogue, QStringLiteral("_"), folder)) {
            delete translator;
            continue;
        }
        translator->setObjectName(QLatin1String(kTranslatorName));
        QCoreApplication::installTranslator(translator);
        return true;
    }
    return false;
}

} // namespace QtTranslations
