// Merging IPTC values into XMP documents.

#include "marks/IPTCData.h"

#include "marks/IPTCXMPProperty.h"
#include "marks/XMLNodes.h"
#include "marks/XMPEditing.h"
#include "marks/XMPPacket.h"

#include <libxml/tree.h>

namespace {

// The pointer is borrowed from `bytes`. A temporary passed here lasts until the end of the full
// expression, long enough for libxml2 to copy the text within the same call.
const xmlChar *xml(const QByteArray &bytes)
{
    return reinterpret_cast<const xmlChar *>(bytes.constData());
}

// An element named with the namespace's prefix, appended to `parent`.
xmlNode *appendElement(xmlNode *parent, xmlNs *ns, const char *localName)
{
    return xmlNewChild(parent, ns, reinterpret_cast<const xmlChar *>(localName), nullptr);
}

// An element holding one text, appended to `parent`; the text is taken literally.
xmlNode *appendText(xmlNode *parent, xmlNs *ns, const QByteArray &localName, const QString &text)
{
    // xmlNewTextChild() escapes "&" and "<" itself, whereas xmlNewChild() would read the content
    // as markup with entity references; "Ruiz & Hijos" therefore needs this one.
    return xmlNewTextChild(parent, ns, xml(localName), xml(XMLNodes::xmlSafe(text).toUtf8()));
}

// The items of the creator text: cut at ";", each trimmed of spaces and tabs, empty ones dropped.
QStringList creatorItems(const QString &text)
{
    QStringList items;
    const QStringList pieces = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const QString item = trimmingSpaces(piece);
        // Skipping empty parts in split() is not enough: in "Ana; ;Luis" the middle piece is a
        // space and becomes empty only once trimmed.
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

} // namespace

// Works in two passes: ordinary properties are removed and written one by one, then the contact
// fields are rebuilt together, because they share one structure. In both, removal comes first and
// a value is added only if there is one, which is how a blank value clears a field.
bool IPTCData::mergeIntoXMP(const QSet<IPTCKey> &keys, _xmlDoc *document) const
{
    const QList<xmlNode *> found = xmpDescriptions(document);
    if (found.isEmpty())
        return false;
    xmlNode *target = found.first();
    xmlNs *rdf = ensureNamespace(target, XMPStore::rdfNamespace().toUtf8(), "rdf");
    if (!rdf)
        return false;

    // Walking allCases() rather than `keys` gives the new properties a fixed order, since a QSet
    // has none.
    for (const IPTCKey key : IPTCKeys::allCases()) {
        if (!keys.contains(key) || IPTCKeys::isContact(key))
            continue;
        const IPTCXMPProperty &property = IPTCKeys::xmpProperty(key);
        // Found again for every property: a removal may take nested descriptions with it.
        removeXMPProperty(xmpDescriptions(document), property.localName, property.namespaceURI);
        const QByteArray localName = property.localName.toUtf8();
        xmlNs *ns
            = ensureNamespace(target, property.namespaceURI.toUtf8(), property.prefix.toUtf8());
        // Earlier keys may already have been merged at this point, so a document that got false
        // must not be written; editJPEG() returns before serializing it.
        if (!ns)
            return false;

        switch (property.form) {
        case XMPForm::simple: {
            const QString value = textValue(key);
            // A simple value becomes an attribute of the description element, not a child element.
            if (!isBlankText(value))
                xmlSetNsProp(target, ns, xml(localName), xml(XMLNodes::xmlSafe(value).toUtf8()));
            break;
        }
        case XMPForm::languageAlternative: {
            const QString value = textValue(key);
            if (isBlankText(value))
                break;
            // Builds the property element, an rdf:Alt in it and one rdf:li marked as the default
            // language. Alternatives in other languages went with the removal above.
            xmlNode *element = xmlNewChild(target, ns, xml(localName), nullptr);
            xmlNode *alternative = appendElement(element, rdf, "Alt");
            xmlNode *item = appendText(alternative, rdf, "li", value);
            // The "xml" prefix is predefined in XML, so libxml2 finds its namespace without any
            // declaration in the document.
            xmlNs *xmlNamespace
                = xmlSearchNs(document, item, reinterpret_cast<const xmlChar *>("xml"));
            xmlSetNsProp(item, xmlNamespace, reinterpret_cast<const xmlChar *>("lang"),
                reinterpret_cast<const xmlChar *>("x-default"));
            break;
        }
        case XMPForm::orderedList:
        case XMPForm::unorderedList: {
            // The creator is the one list-form property that the record may hold as text, so it is
            // cut into items here.
            const QStringList items
                = key == IPTCKey::creator ? creatorItems(textValue(key)) : listValue(key);
            if (items.isEmpty())
                break;
            xmlNode *element = xmlNewChild(target, ns, xml(localName), nullptr);
            xmlNode *container = appendElement(
                element, rdf, property.form == XMPForm::orderedList ? "Seq" : "Bag");
            for (const QString &item : items)
                appendText(container, rdf, "li", item);
            break;
        }
        case XMPForm::contactField:
            break;
        }
    }

    bool touchesContact = false;
    for (const IPTCKey key : IPTCKeys::contactKeys())
        touchesContact = touchesContact || keys.contains(key);
    if (!touchesContact)
        return true;

    // Read before the structure is removed, because fields outside `keys` exist only there: when
    // just one of two stored contact fields is being changed, the other is carried over from this
    // copy.
    IPTCData contact = fromXMP(document);
    for (const IPTCKey key : IPTCKeys::contactKeys()) {
        if (!keys.contains(key))
            continue;
        const QString value = textValue(key);
        if (isBlankText(value))
            contact.text.remove(IPTCKeys::rawValue(key));
        else
            contact.text.insert(IPTCKeys::rawValue(key), value);
    }
    const QString &core = IPTCNamespaces::iptcCore();
    removeXMPProperty(xmpDescriptions(document), QStringLiteral("CreatorContactInfo"), core);
    QList<IPTCKey> kept;
    for (const IPTCKey key : IPTCKeys::contactKeys()) {
        if (!isSpaceBlankText(contact.textValue(key)))
            kept.append(key);
    }
    // With no contact field left, the removal was the whole change, and the document gets no empty
    // structure.
    if (kept.isEmpty())
        return true;
    xmlNs *ns = ensureNamespace(target, core.toUtf8(), "Iptc4xmpCore");
    if (!ns)
        return false;
    xmlNode *structure = appendElement(target, ns, "CreatorContactInfo");
    // parseType="Resource" lets the fields stand directly inside the structure, without an
    // rdf:Description element around them.
    xmlSetNsProp(structure, rdf, reinterpret_cast<const xmlChar *>("parseType"),
        reinterpret_cast<const xmlChar *>("Resource"));
    for (const IPTCKey key : std::as_const(kept))
        appendText(
            structure, ns, IPTCKeys::xmpProperty(key).localName.toUtf8(), contact.textValue(key));
    return true;
}
