/*
 * Keeps the fixed facts about each IPTC field in one static table and answers the IPTCKeys queries
 * from it. info() uses a key's numeric value as its row index, so the rows must stand in the order
 * of the enum. allCases() and the lookup in fromRaw() are derived from the table on first use and
 * then kept, while isContact(), contactKeys() and isList() name their keys by hand and must be
 * kept in step with the enum.
 */
#include "marks/IPTCKey.h"

#include <QHash>

#include <array>

namespace {

// The texts point to string literals, so rows can be copied freely and nothing has to be released.
struct KeyInfo
{
    IPTCKey key;
    // Decoded as Latin-1 by both rawValue() and fromRaw(), so it must stay plain ASCII; the label
    // and placeholder are decoded as UTF-8 and may hold accents.
    const char *raw;
    const char *label;
    const char *placeholder;
    bool multiline;
    bool expandsCodes;
};

// Named values for the two flags that end each row, which as bare true and false would be easy to
// swap.
constexpr bool kMulti = true;
constexpr bool kSingle = false;
constexpr bool kCodes = true;
constexpr bool kNoCodes = false;

// One row per field, in declaration order.
const std::array<KeyInfo, 29> &table()
{
    // The size is fixed by hand. An extra row fails to compile, but a missing one does not: the
    // last row would be zeroed, with null texts and `headline` as its key, and allCases() would
    // then list `headline` twice.
    static const std::array<KeyInfo, 29> rows { {
        { IPTCKey::headline, "headline", "Titular", "Resumen corto, p. ej. «Deportivo – Celta»",
            kSingle, kCodes },
        { IPTCKey::title, "title", "Título", "Nombre corto de la imagen", kSingle, kCodes },
        { IPTCKey::caption, "caption", "Pie de imagen",
            "Qué, quién, dónde y cuándo. Usa #código para los nombres", kMulti, kCodes },
        { IPTCKey::captionWriter, "captionWriter", "Redactor del pie", "Iniciales o nombre",
            kSingle, kCodes },
        { IPTCKey::keywords, "keywords", "Palabras clave", "Escribe y pulsa Intro o coma", kSingle,
            kCodes },
        { IPTCKey::persons, "persons", "Personas en la imagen", "Nombres de las personas", kSingle,
            kCodes },
        { IPTCKey::event, "event", "Evento", "p. ej. Liga Gallega · Jornada 3", kSingle, kCodes },
        { IPTCKey::creator, "creator", "Autor", "Nombre del fotógrafo", kSingle, kCodes },
        { IPTCKey::creatorTitle, "creatorTitle", "Cargo del autor", "p. ej. Fotógrafo", kSingle,
            kCodes },
        { IPTCKey::credit, "credit", "Crédito", "Cómo debe firmarse la imagen", kSingle, kCodes },
        { IPTCKey::source, "source", "Fuente", "Propietario original", kSingle, kCodes },
        { IPTCKey::copyright, "copyright", "Copyright", "© {año} Nombre", kSingle, kCodes },
        { IPTCKey::usageTerms, "usageTerms", "Condiciones de uso",
            "p. ej. Prohibido su uso sin autorización", kMulti, kCodes },
        { IPTCKey::webStatement, "webStatement", "Web del copyright", "https://", kSingle,
            kNoCodes },
        { IPTCKey::email, "email", "Correo", "nombre@ejemplo.com", kSingle, kNoCodes },
        { IPTCKey::phone, "phone", "Teléfono", "+34 …", kSingle, kNoCodes },
        { IPTCKey::url, "url", "Web", "https://", kSingle, kNoCodes },
        { IPTCKey::address, "address", "Dirección", "Calle y número", kSingle, kNoCodes },
        { IPTCKey::contactCity, "contactCity", "Ciudad", "p. ej. A Coruña", kSingle, kNoCodes },
        { IPTCKey::contactRegion, "contactRegion", "Provincia", "p. ej. Galicia", kSingle,
            kNoCodes },
        { IPTCKey::postalCode, "postalCode", "Código postal", "", kSingle, kNoCodes },
        { IPTCKey::contactCountry, "contactCountry", "País", "p. ej. España", kSingle, kNoCodes },
        { IPTCKey::sublocation, "sublocation", "Lugar", "p. ej. Pabellón de Riazor", kSingle,
            kCodes },
        { IPTCKey::city, "city", "Ciudad", "p. ej. A Coruña", kSingle, kCodes },
        { IPTCKey::state, "state", "Provincia o región", "p. ej. Galicia", kSingle, kCodes },
        { IPTCKey::country, "country", "País", "p. ej. España", kSingle, kCodes },
        { IPTCKey::countryCode, "countryCode", "Código de país", "ESP", kSingle, kNoCodes },
        { IPTCKey::jobId, "jobId", "Referencia del trabajo", "Nº de encargo o pedido", kSingle,
            kCodes },
        { IPTCKey::instructions, "instructions", "Instrucciones", "Embargos, restricciones…",
            kMulti, kCodes },
    } };
    return rows;
}

const KeyInfo &info(IPTCKey key)
{
    // The row's own `key` is not compared here, so a row out of place would silently give another
    // field's texts. A value past the last row makes at() throw std::out_of_range.
    return table().at(size_t(key));
}

} // namespace

const QList<IPTCKey> &IPTCKeys::allCases()
{
    // Built once and returned by reference, so callers can loop over it without a copy and keep
    // the reference.
    static const QList<IPTCKey> cases = [] {
        QList<IPTCKey> all;
        for (const KeyInfo &row : table())
            all.append(row.key);
        return all;
    }();
    return cases;
}

const QList<IPTCKey> &IPTCKeys::contactKeys()
{
    // Must hold the same keys as the range in isContact(). IPTCData::fromXMP() skips a key when
    // isContact() is true and reads it later from this list, so a key in the range but not here
    // would not be read at all.
    static const QList<IPTCKey> keys { IPTCKey::email, IPTCKey::phone, IPTCKey::url,
        IPTCKey::address, IPTCKey::contactCity, IPTCKey::contactRegion, IPTCKey::postalCode,
        IPTCKey::contactCountry };
    return keys;
}

bool IPTCKeys::isContact(IPTCKey key)
{
    // Relies on the contact keys being neighbours in the enum, values 14 to 21. A case inserted
    // between `email` and `contactCountry` becomes a contact key by its position alone.
    return key >= IPTCKey::email && key <= IPTCKey::contactCountry;
}

bool IPTCKeys::isList(IPTCKey key)
{
    return key == IPTCKey::keywords || key == IPTCKey::persons;
}

QString IPTCKeys::rawValue(IPTCKey key)
{
    return QString::fromLatin1(info(key).raw);
}

std::optional<IPTCKey> IPTCKeys::fromRaw(const QString &rawValue)
{
    static const QHash<QString, IPTCKey> byRaw = [] {
        QHash<QString, IPTCKey> keys;
        for (const KeyInfo &row : table())
            keys.insert(QString::fromLatin1(row.raw), row.key);
        return keys;
    }();
    const auto it = byRaw.constFind(rawValue);
    // A missing text has to be told apart from a found key: QHash::value() would return a default
    // key here, which is `headline`.
    if (it == byRaw.cend())
        return std::nullopt;
    return *it;
}

QString IPTCKeys::label(IPTCKey key)
{
    return QString::fromUtf8(info(key).label);
}

QString IPTCKeys::placeholder(IPTCKey key)
{
    return QString::fromUtf8(info(key).placeholder);
}

bool IPTCKeys::isMultiline(IPTCKey key)
{
    return info(key).multiline;
}

bool IPTCKeys::expandsCodes(IPTCKey key)
{
    return info(key).expandsCodes;
}
