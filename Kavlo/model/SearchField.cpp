/*
 * Describes the fields a search can filter on, from one constant table that holds each field's
 * identifier, display texts, kind and group. Simple lookups index the table by the numeric value
 * of the field, so rows and enumerators must stay in step. The reverse lookup, the list of fields
 * and the groups are derived from the table once, on first use, and then shared. Operators follow
 * from a field's kind, while choices are listed field by field and built anew at each call, since
 * some come from label names and known people.
 */
#include "model/SearchField.h"

#include "model/Appearance.h"
#include "model/PeopleNames.h"

#include <QHash>

#include <array>

namespace {

// The texts are plain literals so that the table can be a compile-time constant; the accessors
// turn them into QString at each call.
struct FieldInfo
{
    SearchField field;
    // Must be unique, since fromRaw maps it back to the field and a repeated text would leave only
    // the later row reachable. Read as Latin-1, so it should stay plain ASCII.
    const char *raw;
    const char *title;
    // Rows of one group must stand next to each other with exactly the same text here, because
    // SearchFieldGroup::all starts a new group wherever the text changes.
    const char *group;
    // Decides the operators that ops() offers. A row of the choice kind also needs a case of its
    // own in choices().
    SearchFieldKind kind;
    const char *placeholder;
    const char *icon;
    // Carries its own leading space, as in " mm", so it can follow a number directly: "200"
    // becomes "200 mm". Empty for a field without a unit.
    const char *unit;
};

using Kind = SearchFieldKind;
using F = SearchField;

// One row per field, in field order.
constexpr std::array<FieldInfo, 35> kFields = { {
    { F::anyText, "anyText", "Cualquier texto", "Texto", Kind::text, "texto", "textformat", "" },
    { F::fileName, "fileName", "Nombre de archivo", "Texto", Kind::text, "DSC_", "textformat", "" },
    { F::folderName, "folderName", "Carpeta (ruta)", "Texto", Kind::text, "Boda", "textformat",
        "" },
    { F::headline, "headline", "Titular", "Descripción (IPTC)", Kind::text, "texto",
        "text.alignleft", "" },
    { F::title, "title", "Título", "Descripción (IPTC)", Kind::text, "texto", "text.alignleft",
        "" },
    { F::caption, "caption", "Pie de imagen", "Descripción (IPTC)", Kind::text, "texto",
        "text.alignleft", "" },
    { F::keywords, "keywords", "Palabras clave", "Descripción (IPTC)", Kind::text, "boda",
        "text.alignleft", "" },
    { F::persons, "persons", "Personas en la imagen", "Descripción (IPTC)", Kind::text, "María",
        "text.alignleft", "" },
    { F::event, "event", "Evento", "Descripción (IPTC)", Kind::text, "texto", "text.alignleft",
        "" },
    { F::city, "city", "Ciudad", "Descripción (IPTC)", Kind::text, "texto", "text.alignleft", "" },
    { F::country, "country", "País", "Descripción (IPTC)", Kind::text, "texto", "text.alignleft",
        "" },
    { F::artist, "artist", "Autor", "Descripción (IPTC)", Kind::text, "texto", "text.alignleft",
        "" },
    { F::copyright, "copyright", "Copyright", "Descripción (IPTC)", Kind::text, "texto",
        "text.alignleft", "" },
    { F::camera, "camera", "Cámara", "Cámara", Kind::text, "Z 9", "camera", "" },
    { F::lens, "lens", "Objetivo", "Cámara", Kind::text, "70-200", "camera", "" },
    { F::serial, "serial", "Nº de serie", "Cámara", Kind::text, "texto", "camera", "" },
    { F::captureDate, "captureDate", "Fecha de disparo", "Fecha", Kind::date, "texto", "calendar",
        "" },
    { F::shutter, "shutter", "Velocidad", "Exposición", Kind::number, "1/1000", "camera.aperture",
        " s" },
    { F::aperture, "aperture", "Diafragma", "Exposición", Kind::number, "2,8", "camera.aperture",
        "" },
    { F::iso, "iso", "ISO", "Exposición", Kind::number, "3200", "camera.aperture", "" },
    { F::focal, "focal", "Distancia focal", "Exposición", Kind::number, "200", "camera.aperture",
        " mm" },
    { F::bias, "bias", "Compensación", "Exposición", Kind::number, "-0,3", "camera.aperture",
        " EV" },
    { F::flash, "flash", "Flash", "Exposición", Kind::choice, "texto", "camera.aperture", "" },
    { F::fileType, "fileType", "Tipo de archivo", "Archivo", Kind::choice, "texto", "doc", "" },
    { F::fileSize, "fileSize", "Peso", "Archivo", Kind::number, "25", "doc", " MB" },
    { F::megapixels, "megapixels", "Megapíxeles", "Archivo", Kind::number, "24", "doc", " MP" },
    { F::width, "width", "Ancho", "Archivo", Kind::number, "4000", "doc", " px" },
    { F::height, "height", "Alto", "Archivo", Kind::number, "4000", "doc", " px" },
    { F::orientation, "orientation", "Orientación", "Archivo", Kind::choice, "texto", "doc", "" },
    { F::gps, "gps", "Coordenadas GPS", "Archivo", Kind::choice, "texto", "doc", "" },
    { F::color, "color", "Color", "Marcas y análisis de Kavlo", Kind::choice, "texto",
        "circle.lefthalf.filled", "" },
    { F::rating, "rating", "Estrellas", "Marcas y análisis de Kavlo", Kind::number, "3", "star",
        " ★" },
    { F::sharpness, "sharpness", "Nitidez", "Marcas y análisis de Kavlo", Kind::choice, "texto",
        "scope", "" },
    { F::burst, "burst", "Ráfaga", "Marcas y análisis de Kavlo", Kind::choice, "texto",
        "square.stack.3d.down.right", "" },
    { F::person, "person", "Persona reconocida", "Marcas y análisis de Kavlo", Kind::choice,
        "texto", "person.crop.circle", "" },
} };

// The index is not checked, so the field must be one of the 35 enumerators, 0 to 34. A new
// enumerator needs its row at the same position and a larger array size; a row out of place would
// give one field the texts and kind of another.
const FieldInfo &info(SearchField field)
{
    return kFields[std::size_t(field)];
}

// Keeps the order of the literals, which is the order in which the choices are returned.
QList<SearchChoice> fixedChoices(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QList<SearchChoice> choices;
    for (const auto &[id, title] : list)
        choices.append({ QString::fromUtf8(id), QString::fromUtf8(title) });
    return choices;
}

} // namespace

namespace SearchFields {

QString rawValue(SearchField field)
{
    return QString::fromLatin1(info(field).raw);
}

// The match is exact, letter case included: "iso" gives a field, "ISO" gives nothing.
std::optional<SearchField> fromRaw(const QString &rawValue)
{
    // Built on the first call and only read afterwards; the language makes the initialization of a
    // local static safe when several threads arrive at once.
    static const QHash<QString, SearchField> byRaw = [] {
        QHash<QString, SearchField> map;
        for (const FieldInfo &row : kFields)
            map.insert(QString::fromLatin1(row.raw), row.field);
        return map;
    }();
    // Searched by iterator because a plain value lookup would answer an unknown text with the
    // enumerator of value 0, which is a real field.
    const auto found = byRaw.constFind(rawValue);
    if (found == byRaw.cend())
        return std::nullopt;
    return *found;
}

// The list lives until the program ends, so the returned reference may be kept.
const QList<SearchField> &allCases()
{
    static const QList<SearchField> cases = [] {
        QList<SearchField> list;
        for (const FieldInfo &row : kFields)
            list.append(row.field);
        return list;
    }();
    return cases;
}

QString title(SearchField field)
{
    return QString::fromUtf8(info(field).title);
}

QString placeholder(SearchField field)
{
    return QString::fromUtf8(info(field).placeholder);
}

QString icon(SearchField field)
{
    return QString::fromLatin1(info(field).icon);
}

SearchFieldKind kind(SearchField field)
{
    return info(field).kind;
}

QString unit(SearchField field)
{
    return QString::fromUtf8(info(field).unit);
}

// Depends on the kind alone, so fields of one kind share their operators: rating and fileSize both
// get equal, at least, at most and between.
QList<SearchOp> ops(SearchField field)
{
    switch (kind(field)) {
    case Kind::text:
        return { SearchOp::contains, SearchOp::notContains, SearchOp::equals, SearchOp::beginsWith,
            SearchOp::isEmpty, SearchOp::isNotEmpty };
    case Kind::date:
        return { SearchOp::onDay, SearchOp::before, SearchOp::after, SearchOp::dateBetween,
            SearchOp::lastDays };
    case Kind::number:
        return { SearchOp::eq, SearchOp::gte, SearchOp::lte, SearchOp::between };
    case Kind::choice:
        return { SearchOp::isChoice, SearchOp::isNotChoice };
    }
    // Each kind returns above; this covers only a value outside the enumerators.
    return {};
}

// Each choice pairs an id with a title to show. The ids are what tells choices apart, so a title
// can be reworded freely, while changing an id also affects whatever compares against it.
QList<SearchChoice> choices(SearchField field)
{
    switch (field) {
    case F::flash:
        return fixedChoices({ { "on", "Con flash" }, { "off", "Sin flash" } });
    case F::fileType:
        return fixedChoices(
            { { "raw", "RAW (con o sin JPG)" }, { "rawjpg", "RAW + JPG" }, { "jpg", "Solo JPG" },
                { "dng", "DNG" }, { "heic", "HEIC" }, { "tiff", "TIFF" }, { "png", "PNG" },
                { "webp", "WebP" }, { "avif", "AVIF" }, { "jxl", "JPEG XL" }, { "psd", "PSD" } });
    case F::orientation:
        return fixedChoices({ { "h", "Horizontal" }, { "v", "Vertical" }, { "sq", "Cuadrada" } });
    case F::gps:
        return fixedChoices({ { "yes", "Con coordenadas" }, { "no", "Sin coordenadas" } });
    case F::color: {
        // The id "0" stands for having no color, so it comes first and is not among the labels
        // that the loop below adds.
        QList<SearchChoice> list { { QStringLiteral("0"), QStringLiteral("Sin color") } };
        for (int label = 1; label <= 8; ++label) {
            // The id is the bare number and the title puts the label's name after it: label 3
            // gives the id "3" and a title starting with "3 · ". The name is asked for at each
            // call, so the list is not cached here.
            list.append({ QString::number(label),
                QString::number(label) + QStringLiteral(" · ")
                    + Appearance::shared().labelName(label) });
        }
        return list;
    }
    case F::sharpness:
        return fixedChoices({ { "sharp", "Nítida" }, { "blurry", "Desenfocada o movida" },
            { "eyes", "Con ojos cerrados" }, { "pending", "Sin analizar" } });
    case F::burst:
        return fixedChoices({ { "best", "La mejor de su ráfaga" }, { "in", "Dentro de una ráfaga" },
            { "single", "Suelta (sin ráfaga)" } });
    case F::person: {
        QList<SearchChoice> list;
        const QList<PeopleNames::Entry> people = PeopleNames::shared().list();
        // The id is the person's UUID in upper case without braces, so two people of the same name
        // remain separate choices. Code that compares with it must write the UUID in the same
        // form. With no people listed, the result is empty.
        for (const PeopleNames::Entry &entry : people)
            list.append({ entry.id.toString(QUuid::WithoutBraces).toUpper(), entry.name });
        return list;
    }
    // Text, number and date fields have nothing to pick from. A new field of the choice kind that
    // is not given a case above also ends here, with an empty list and no compiler warning about
    // the switch.
    default:
        return {};
    }
}

} // namespace SearchFields

// Turns the flat table into groups in one pass, keeping the order of the rows. The three "Texto"
// rows form the first group, the headline row opens the next one, and so on to seven groups that
// together hold all 35 fields.
const QList<SearchFieldGroup> &SearchFieldGroup::all()
{
    static const QList<SearchFieldGroup> groups = [] {
        QList<SearchFieldGroup> list;
        for (const FieldInfo &row : kFields) {
            const QString group = QString::fromUtf8(row.group);
            // The test for an empty list must come first, since last() may not be called on an
            // empty list.
            if (list.isEmpty() || list.last().title != group)
                list.append({ group, {} });
            // After the step above the last group is the one this row belongs to, whether it was
            // just added or already there.
            list.last().fields.append(row.field);
        }
        return list;
    }();
    return groups;
}
