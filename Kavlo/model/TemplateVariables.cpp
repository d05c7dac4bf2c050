/*
 * Fills the variables of a template with the values of one photo. A table from each variable,
 * braces included, to its value is built first; then one left-to-right scan copies the plain text
 * and looks up each braced piece. Values bound for a file name are cleaned as they are inserted,
 * while the template's own text is copied unchanged in both uses.
 */
#include "model/TemplateVariables.h"

#include "marks/IPTCData.h"
#include "marks/UnsafeScalars.h"
#include "model/FacetFormat.h"
#include "model/PhotoMeta.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <cmath>

namespace {

// A fixed locale keeps month names in Spanish whatever the system language is.
const QLocale &spanish()
{
    static const QLocale locale(QLocale::Spanish, QLocale::Spain);
    return locale;
}

// The name without its last extension ("IMG_1.CR2" gives "IMG_1"; ".hidden" stays).
QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// Cleans one inserted value so that it cannot add a folder level: "05/03/2025" becomes
// "05-03-2025" and "17:40" becomes "17-40".
QString safeForFileName(const QString &value)
{
    if (value.isEmpty())
        return value;
    QString cleaned = replacingUnsafeScalars(value);
    cleaned.replace(QLatin1Char('/'), QLatin1Char('-'));
    cleaned.replace(QLatin1Char('\\'), QLatin1Char('-'));
    cleaned.replace(QLatin1Char(':'), QLatin1Char('-'));
    cleaned = trimmingSpaces(cleaned);
    // Tested after trimming, since " .. " only becomes ".." there. A value of nothing but spaces
    // ends up empty and is returned so.
    if (cleaned == QLatin1String(".") || cleaned == QLatin1String(".."))
        return QStringLiteral("_");
    return cleaned;
}

} // namespace

QString expandTemplateVariables(const QString &text, const std::optional<PhotoMeta> &meta,
    const QString &file, const IPTCData &iptc, TemplateUse use)
{
    // Without an opening brace there is nothing to replace, so the table is not built.
    if (!text.contains(QLatin1Char('{')))
        return text;

    // The moment is read once, so all date variables of a call agree even when the clock stands in
    // for a missing capture date.
    const QDateTime date
        = (meta && meta->date ? *meta->date : QDateTime::currentDateTime()).toLocalTime();
    const QLocale &locale = spanish();
    const QString year = locale.toString(date, QStringLiteral("yyyy"));
    const QString fileName = QFileInfo(file).fileName();
    const QString camera = meta ? meta->cameraName().value_or(QString()) : QString();
    const QString country = iptc.textValue(IPTCKey::country);

    // The whole table is filled on each call, used or not. Missing metadata gives an empty string,
    // so a known variable without a value disappears from the text instead of staying in braces.
    const QHash<QString, QString> values {
        { QStringLiteral("{fecha}"), locale.toString(date, QStringLiteral("dd/MM/yyyy")) },
        { QStringLiteral("{fecha_larga}"),
            locale.toString(date, QStringLiteral("d 'de' MMMM 'de' yyyy")) },
        { QStringLiteral("{dia}"), locale.toString(date, QStringLiteral("dd")) },
        { QStringLiteral("{mes}"), locale.toString(date, QStringLiteral("MM")) },
        { QStringLiteral("{mes_nombre}"), locale.toString(date, QStringLiteral("MMMM")) },
        { QStringLiteral("{año}"), year },
        { QStringLiteral("{ano}"), year },
        { QStringLiteral("{hora}"), locale.toString(date, QStringLiteral("HH:mm")) },
        { QStringLiteral("{archivo}"), fileName },
        { QStringLiteral("{nombre}"), withoutExtension(fileName) },
        { QStringLiteral("{camara}"), camera },
        { QStringLiteral("{cámara}"), camera },
        { QStringLiteral("{objetivo}"), meta ? meta->lens.value_or(QString()) : QString() },
        { QStringLiteral("{focal}"), meta && meta->focal ? formatFocal(*meta->focal) : QString() },
        { QStringLiteral("{autor}"), iptc.textValue(IPTCKey::creator) },
        { QStringLiteral("{ciudad}"), iptc.textValue(IPTCKey::city) },
        { QStringLiteral("{pais}"), country },
        { QStringLiteral("{país}"), country },
        { QStringLiteral("{evento}"), iptc.textValue(IPTCKey::event) },
    };

    // One pass over the text: what is inserted is never read again as a variable.
    QString result;
    // Only a first estimate: inserted values can make the result longer than the template.
    result.reserve(text.size());
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), position);
        if (open < 0)
            break;
        result.append(QStringView(text).mid(position, open - position));
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        const qsizetype nextOpen = text.indexOf(QLatin1Char('{'), open + 1);
        // The closing brace counts only if no other brace opens before it. In "{x{dia}" the first
        // brace is kept as text, and the scan goes on to find "{dia}".
        if (close >= 0 && (nextOpen < 0 || close < nextOpen)) {
            const QString variable = text.mid(open, close - open + 1);
            const auto it = values.constFind(variable);
            if (it != values.cend()) {
                result.append(use == TemplateUse::fileName ? safeForFileName(*it) : *it);
                position = close + 1;
                continue;
            }
        }
        // Only the brace itself is copied, and the scan resumes right after it. For an unknown
        // "{foo}", the rest, "foo}", is copied as plain text by the next round or by the final
        // append.
        result.append(QLatin1Char('{'));
        position = open + 1;
    }
    // Copies what follows the last brace handled; when a variable ends the text, this part is
    // empty.
    result.append(QStringView(text).mid(position));
    return result;
}
