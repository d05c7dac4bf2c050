/*
 * Small editing steps on a parsed XMP tree, built on XMPStore::setProperty() and the XMLNodes
 * helpers. A caller that writes prefixed names first asks for the namespace at the receiving
 * element, which may add a declaration there, and serializes the root once the edits are done.
 */
#include "marks/XMPEditing.h"

#include "marks/XMLNodes.h"
#include "marks/XMPStore.h"

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

namespace {

const xmlChar *xml(const QByteArray &bytes)
{
    return reinterpret_cast<const xmlChar *>(bytes.constData());
}

} // namespace

void removeXMPProperty(
    const QList<xmlNode *> &descriptions, const QString &localName, const QString &namespaceURI)
{
    // Without a target or a value, setProperty() stops after its removal pass.
    XMPStore::setProperty(descriptions, nullptr, localName, namespaceURI, QString(), std::nullopt);
}

xmlNs *ensureNamespace(
    xmlNode *element, const QByteArray &namespaceURI, const QByteArray &preferredPrefix)
{
    if (!element)
        return nullptr;
    xmlNs *ns = xmlSearchNsByHref(element->doc, element, xml(namespaceURI));
    if (ns && ns->prefix && *ns->prefix)
        return ns;
    QByteArray prefix = preferredPrefix;
    // A prefix bound to another namespace (or declared without one) gets a suffix. The number
    // of prefixes in scope bounds the loop.
    for (;;) {
        const xmlNs *bound = xmlSearchNs(element->doc, element, xml(prefix));
        if (!bound || XMLNodes::equals(bound->href, namespaceURI))
            break;
        prefix += "_1";
    }
    // The loop can stop on a prefix already bound to the wanted namespace, when the first search
    // met its default declaration. That binding is reused, since libxml2 refuses to declare a
    // prefix twice on one element.
    if (xmlNs *own = xmlSearchNs(element->doc, element, xml(prefix));
        own && XMLNodes::equals(own->href, namespaceURI))
        return own;
    return xmlNewNs(element, xml(namespaceURI), xml(prefix));
}

QString ensureNamespacePrefix(
    xmlNode *element, const QString &namespaceURI, const QString &preferredPrefix)
{
    const xmlNs *ns = ensureNamespace(element, namespaceURI.toUtf8(), preferredPrefix.toUtf8());
    return ns ? XMLNodes::text(ns->prefix) : QString();
}

QByteArray serializeXMPRoot(xmlDoc *document)
{
    return XMLNodes::serialize(document, XML_SAVE_NO_DECL, true);
}
