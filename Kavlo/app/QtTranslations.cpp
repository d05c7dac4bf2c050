#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace {

// The installed translator's object name: a second call finds it.
constexpr char kTranslatorName[] = "qtSpanish";

// Qt's texts that its Spanish catalogue leaves in English: the kind of a folder or a drive in
// the file dialogs' "Tipo" column.
struct MissingText
{
    const char *context;
    const char *source;
    const char *spanish;
};

constexpr MissingText kMissingTexts[] = {
    { "QAbstractFileIconProvider", "Folder", "Carpeta" },
    { "QAbstractFileIconProvider", "Drive", "Unidad" },
    { "QFileIconProvider", "Folder", "Carpeta" },
    { "QFileIconProvider", "Drive", "Unidad" },
};

// Qt's Spanish catalogue with the texts it lacks.
class SpanishQtTranslator final : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
        int n) const override
    {
        if (context && sourceText) {
            for (const MissingText &text : kMissingTexts) {
                if (std::strcmp(text.context, context) == 0
                    && std::strcmp(text.source, sourceText) == 0)
                    return QString::fromUtf8(text.spanish);
            }
        }
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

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
        auto *translator = new SpanishQtTranslator(&application);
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
