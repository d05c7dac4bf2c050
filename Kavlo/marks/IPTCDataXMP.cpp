// Reading IPTC values out of XMP documents.

#include "marks/IPTCData.h"

#include "marks/IPTCXMPProperty.h"
#include "marks/XMLNodes.h"
#include "marks/XMPPacket.h"

#include <QRegularExpression>

#include <libxml/tree.h>

// Fills an IPTCData in two passes over the document's description elements. The first asks
// xmpPropertyValues() for each key outside the contact structure. The second finds the contact
// element and looks the contact keys up inside it. A property that is not found is skipped, so its
// field stays as the fresh IPTCData had it; without a contact element the result of the first pass
// is returned.
IPTCData IPTCData::fromXMP(_xmlDoc *document)
{
    IPTCData data;
    const QList<xmlNode *> descriptions = xmpDescriptions(document);
    for (const IPTCKey key : IPTCKeys::allCases()) {
        if (IPTCKeys::isContact(key))
            continue;
        const IPTCXMPProperty &property = IPTCKeys::xmpProperty(key);
        const std::optional<QStringList> values
            = xmpPropertyValues(descriptions, property.localName, property.namespaceURI);
        if (!values)
            continue;
        // A lone item may hold a whole list in one text, so it is split: "a;b,,c" gives a, b and
        // c. With several items each is kept whole, so a comma inside one survives.
        if (IPTCKeys::isList(key)) {
            static const QRegularExpression separators(QStringLiteral("[,;]"));
            if (values->size() == 1)
                data.setList(key, values->first().split(separators, Qt::SkipEmptyParts));
            else
                data.setList(key, *values);
            continue;
        }
        // Creators are joined, "A" and "B" giving "A; B"; the other texts keep the first value.
        // The empty check matters because first() needs a non-empty list.
        const QString value = key == IPTCKey::creator
            ? values->join(QStringLiteral("; "))
            : (values->isEmpty() ? QString() : values->first());
        data.setText(key, value);
    }

    // The creator's contact structure: the first CreatorContactInfo, its fields as children or
    // attributes of it, or of a description element nested in it.
    const QByteArray core = IPTCNamespaces::iptcCore().toUtf8();
    xmlNode *contact = nullptr;
    for (xmlNode *description : descriptions) {
        const QList<xmlNode *> children = XMLNodes::childElements(description);
        for (xmlNode *child : children) {
            if (XMLNodes::elementMatches(child, "CreatorContactInfo", core)) {
                contact = child;
                break;
            }
        }
        if (contact)
            break;
    }
    if (!contact)
        return data;
    // The contact element comes first, so its own fields win over those of a nested description.
    QList<xmlNode *> holders { contact };
    const QList<xmlNode *> children = XMLNodes::childElements(contact);
    for (xmlNode *child : children) {
        if (XMLNodes::equals(child->name, "Description"))
            holders.append(child);
    }
    for (const IPTCKey key : IPTCKeys::contactKeys()) {
        const QByteArray local = IPTCKeys::xmpProperty(key).localName.toUtf8();
        std::optional<QString> found;
        for (xmlNode *holder : std::as_const(holders)) {
            // Attributes are tried before child elements, by local name alone; an empty attribute
            // does not count and the search goes on.
            for (xmlAttr *attribute = holder->properties; attribute && !found;
                 attribute = attribute->next) {
                if (!XMLNodes::equals(attribute->name, local))
                    continue;
                const QString value = XMLNodes::attributeValue(attribute);
                if (!value.isEmpty())
                    found = value;
            }
            if (found)
                break;
            const QList<xmlNode *> children = XMLNodes::childElements(holder);
            for (xmlNode *child : children) {
                if (!XMLNodes::equals(child->name, local))
                    continue;
                if (XMLNodes::hasContent(child))
                    found = XMLNodes::content(child).trimmed();
                // The first child of that name decides for this holder: if it has no content, the
                // next holder is tried.
                break;
            }
            if (found)
                break;
        }
        if (found)
            data.setText(key, *found);
    }
    return data;
}
