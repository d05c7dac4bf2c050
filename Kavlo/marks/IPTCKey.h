#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// The 29 IPTC fields the application reads, edits and writes, in the order of every walk over
// all of them. Each case's raw value is its own name ("headline", "contactCity"...). `keywords`
// and `persons` hold lists, every other field one text; the eight fields from `email` to
// `contactCountry` make the creator's contact structure in XMP.
enum class IPTCKey : int {
    headline,
    title,
    caption,
    captionWriter,
    keywords,
    persons,
    event,
    creator,
    creatorTitle,
    credit,
    source,
    copyright,
    usageTerms,
    webStatement,
    email,
    phone,
    url,
    address,
    contactCity,
    contactRegion,
    postalCode,
    contactCountry,
    sublocation,
    city,
    state,
    country,
    countryCode,
    jobId,
    instructions,
};

inline size_t qHash(IPTCKey key, size_t seed = 0)
{
    return ::qHash(int(key), seed);
}

namespace IPTCKeys {

// Every case in declaration order.
const QList<IPTCKey> &allCases();
// The eight contact keys, `email` to `contactCountry`, in declaration order.
const QList<IPTCKey> &contactKeys();
bool isContact(IPTCKey key);
// `keywords` and `persons`.
bool isList(IPTCKey key);

QString rawValue(IPTCKey key);
// Exactly one of the 29 raw values, letter case included; nothing for any other text.
std::optional<IPTCKey> fromRaw(const QString &rawValue);

// The field's name in the IPTC editor.
QString label(IPTCKey key);
// The grey hint of its empty input.
QString placeholder(IPTCKey key);
// Edited in a multi-line text area: `caption`, `usageTerms` and `instructions`.
bool isMultiline(IPTCKey key);
// Whether person codes ("#" and a code) typed into the field are replaced from the code lists:
// every field but `webStatement`, the contact fields and `countryCode`.
bool expandsCodes(IPTCKey key);

} // namespace IPTCKeys
