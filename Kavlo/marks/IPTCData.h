#pragma once

#include "marks/IPTCKey.h"
#include "platform/imageio/ImagePropertyKeys.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct IPTCTarget;
struct PlaceName;
struct _xmlDoc;

// One set of IPTC values: the text fields and the list fields (`keywords`, `persons`), each
// under its key's raw value. The record holds nothing else; the empty record means "no IPTC".
//
// The setters keep three rules: a field without a value has no entry; a stored text is not
// blank and is kept exactly as given (never trimmed); a stored list has trimmed, non-blank items
// without duplicates that differ only in letter case, in the order they first came. A decoded
// record holds whatever its JSON held.
//
// "Blank" is empty after trimming white space and line breaks; "space-blank" is empty after
// trimming spaces and tabs only. hasValue() uses the second, so a text of line breaks counts.
struct IPTCData
{
    QHash<QString, QString> text;
    QHash<QString, QStringList> lists;

    // The stored text, or the empty text.
    QString textValue(IPTCKey key) const;
    // The stored list, or the empty list.
    QStringList listValue(IPTCKey key) const;
    // Stores the text unchanged, or removes the field when the text is blank.
    void setText(IPTCKey key, const QString &value);
    // Stores the items trimmed, without blank items and case-insensitive duplicates; removes the
    // field when nothing is left.
    void setList(IPTCKey key, const QStringList &items);
    // A list field with at least one item; a text field whose text is not space-blank.
    bool hasValue(IPTCKey key) const;
    bool isEmpty() const;
    // The keys with a value, in declaration order.
    QList<IPTCKey> filledKeys() const;
    // A copy whose fields without a value are taken from `other` (through the setters); the
    // receiver's values always win.
    IPTCData fillingEmpty(const IPTCData &other) const;

    // {"text": {...}, "lists": {...}}; both keys are required when reading, and every value must
    // be a text (a list of texts under "lists").
    QJsonObject toJson() const;
    static std::optional<IPTCData> fromJson(const QJsonObject &object);

    // ---- XMP and image properties ---------------------------------------------------------

    // Every IPTC field found in an XMP document (sidecar or packet), whatever XMP form it has.
    static IPTCData fromXMP(_xmlDoc *document);
    // The five place fields of a reverse-geocoded place (a missing part is an empty field).
    static IPTCData fromPlace(const PlaceName &place);
    // A photo's current values: the sidecar named after the primary file first, then the XMP
    // packet of its first JPEG file, then the IPTC block the image reader finds (in that JPEG,
    // else in the primary file), each only filling what the earlier ones left empty. Never
    // fails: what cannot be read is missing. Reads files: never on the main thread.
    static IPTCData load(const IPTCTarget &target);
    // The values that have an IPTC key in an image's property dictionary, ready to go under
    // "{IPTC}" of an image written out.
    ImagePropertyDictionary imageIOProperties() const;
    // The field's key in an image's "{IPTC}" dictionary; nothing for a field without one.
    static std::optional<QLatin1String> imageIOKey(IPTCKey key);

    // Writes the fields of `keys` into the photo's files: the sidecar (named after the primary
    // file, merged on the XMP queue) when the photo has a file that is not a JPEG, and the XMP
    // packet inside every JPEG file. A key whose value is missing or blank is removed; a key
    // outside the set is not touched, nor is any other XMP property. Returns one line per failed
    // file ("IMG_1.xmp: no se pudo guardar", "IMG_1.JPG: no es un JPG válido"); empty when every
    // file was written. Synchronous; never on the main thread nor on the XMP queue.
    QStringList save(const QSet<IPTCKey> &keys, const IPTCTarget &target) const;
    // Merges the fields of `keys` into an XMP document: old values go from every description
    // element, new ones are added to the first. False (and nothing changed) when the document
    // has no description element.
    bool mergeIntoXMP(const QSet<IPTCKey> &keys, _xmlDoc *document) const;

    friend bool operator==(const IPTCData &, const IPTCData &) = default;
};

// The items without the later ones whose lower-cased form equals an earlier one's; order kept.
QStringList uniquedIgnoringCase(const QStringList &items);

// Empty after trimming white space and line breaks.
bool isBlankText(const QString &text);
// Empty after trimming spaces and tabs (not line breaks).
bool isSpaceBlankText(const QString &text);
// The text without its leading and trailing spaces and tabs.
QString trimmingSpaces(const QString &text);
