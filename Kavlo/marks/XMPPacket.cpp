/*
 * Turns XMP bytes into a tree that has a description element, and reads property values from it.
 * xmpDocument() supplies the tree, xmpDescriptions() lists its description elements, and
 * xmpPropertyValues() searches that list, handing child elements to xmpItemValues() to unfold
 * their containers. The nodes returned belong to the document and are valid only while it lives.
 */
#include "marks/XMPPacket.h"

#include "marks/XMLNodes.h"

#include <libxml/tree.h>

namespace {

const QByteArray &rdfNamespace()
{
    static const QByteArray uri = XMPStore::rdfNamespace().toUtf8();
    return uri;
}

// Walks siblings in the loop and descends by recursion. A description is appended before its
// children are visited, which gives document order.
void collectDescriptions(xmlNode *first, QList<xmlNode *> &found)
{
    for (xmlNode *node = first; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (XMLNodes::equals(node->name, QByteArrayLiteral("Description")))
            found.append(node);
        collectDescriptions(node->children, found);
    }
}

} // namespace

const QByteArray &xmpSkeleton()
{
    static const QByteArray skeleton = QByteArrayLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" "
                                                         "x:xmptk=\"Kavlo\"><rdf:RDF xmlns:rdf=\"")
        + rdfNamespace()
        + QByteArrayLiteral("\"><rdf:Description rdf:about=\"\"/>"
                            "</rdf:RDF></x:xmpmeta>");
    return skeleton;
}

XMLDocument xmpDocument(const std::optional<QByteArray> &bytes)
{
    if (bytes && !bytes->isEmpty() && bytes->size() <= XMPStore::maxBytes && !isUnsafeXML(*bytes)) {
        // Keeps the blank text between elements, so the source's layout survives a later save. A
        // document without descriptions is freed at the end of this block and the skeleton takes
        // its place.
        XMLDocument document = XMPStore::parseDocument(*bytes, XMPStore::Form::preserveAll);
        if (document && !xmpDescriptions(document.get()).isEmpty())
            return document;
    }
    return XMPStore::parseDocument(xmpSkeleton(), XMPStore::Form::plain);
}

QList<xmlNode *> xmpDescriptions(xmlDoc *document)
{
    return XMPStore::descriptions(document);
}

QList<xmlNode *> xmpDescriptions(xmlNode *node)
{
    QList<xmlNode *> found;
    // Starts at the children, so the node itself is never part of the result, even when it is a
    // Description.
    if (node)
        collectDescriptions(node->children, found);
    return found;
}

QList<xmlNode *> xmpChildElements(xmlNode *element)
{
    return XMLNodes::childElements(element);
}

QStringList xmpItemValues(xmlNode *property)
{
    xmlNode *container = nullptr;
    const QList<xmlNode *> children = XMLNodes::childElements(property);
    for (xmlNode *child : children) {
        // A container counts only in the RDF namespace; an element that merely shares the name
        // "Bag" is passed over.
        if (!child->ns || !XMLNodes::equals(child->ns->href, rdfNamespace()))
            continue;
        if (XMLNodes::equals(child->name, "Alt") || XMLNodes::equals(child->name, "Bag")
            || XMLNodes::equals(child->name, "Seq")) {
            container = child;
            break;
        }
    }
    if (!container) {
        // No container means a simple value. A blank one gives an empty list, not a list holding
        // an empty string.
        const QString own = XMLNodes::content(property).trimmed();
        return own.isEmpty() ? QStringList() : QStringList { own };
    }

    QList<xmlNode *> items;
    const QList<xmlNode *> containerChildren = XMLNodes::childElements(container);
    for (xmlNode *child : containerChildren) {
        if (XMLNodes::equals(child->name, "li"))
            items.append(child);
    }
    if (XMLNodes::equals(container->name, "Alt")) {
        for (xmlNode *item : std::as_const(items)) {
            xmlChar *language
                = xmlGetNsProp(item, reinterpret_cast<const xmlChar *>("lang"), XML_XML_NAMESPACE);
            // An item without xml:lang gives null here, which equals() takes as no match. The
            // string is a copy owned by this loop, hence the xmlFree() before the possible return.
            const bool isDefault = XMLNodes::equals(language, "x-default");
            xmlFree(language);
            if (isDefault)
                return QStringList { XMLNodes::content(item) };
        }
    }
    QStringList values;
    for (xmlNode *item : std::as_const(items))
        values.append(XMLNodes::content(item));
    return values;
}

std::optional<QStringList> xmpPropertyValues(
    const QList<xmlNode *> &descriptions, const QString &localName, const QString &namespaceURI)
{
    const QByteArray local = localName.toUtf8();
    const QByteArray uri = namespaceURI.toUtf8();
    for (xmlNode *description : descriptions) {
        // Worked out for each description, since the prefixes in scope may differ between them.
        const QByteArray prefix = XMLNodes::prefixFor(description, uri);
        for (xmlAttr *attribute = description->properties; attribute; attribute = attribute->next) {
            if (!XMLNodes::attributeMatches(attribute, local, uri, prefix))
                continue;
            const QString value = XMLNodes::attributeValue(attribute);
            // An empty attribute does not end the search, whereas a matching child element ends it
            // even when it holds no text.
            if (!value.isEmpty())
                return QStringList { value };
        }
        const QList<xmlNode *> children = XMLNodes::childElements(description);
        for (xmlNode *child : children) {
            if (XMLNodes::elementMatches(child, local, uri))
                return xmpItemValues(child);
        }
    }
    return std::nullopt;
}
