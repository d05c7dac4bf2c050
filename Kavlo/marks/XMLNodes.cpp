/*
 * Bridges libxml2 nodes and Qt strings for the XMP code. The reading helpers copy what libxml2
 * hands out into a QString or QByteArray and release libxml2's allocation at once, so a result
 * outlives later changes to the tree. Elements are matched by namespace and local name; attributes
 * also by their written prefix, which the caller first obtains from prefixFor() for the element
 * that holds them. serialize() goes the other way, from tree to bytes, and gives an empty array
 * when it fails.
 */
#include "marks/XMLNodes.h"

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cstring>

namespace {

// The pointer borrows the array's storage, so it holds only while `bytes` lives unchanged.
const xmlChar *xml(const QByteArray &bytes)
{
    return reinterpret_cast<const xmlChar *>(bytes.constData());
}

} // namespace

QString XMLNodes::text(const unsigned char *chars)
{
    return chars ? QString::fromUtf8(reinterpret_cast<const char *>(chars)) : QString();
}

bool XMLNodes::equals(const unsigned char *chars, const QByteArray &bytes)
{
    return chars && std::strcmp(reinterpret_cast<const char *>(chars), bytes.constData()) == 0;
}

QString XMLNodes::content(xmlNode *node)
{
    xmlChar *chars = xmlNodeGetContent(node);
    const QString result = text(chars);
    xmlFree(chars);
    return result;
}

bool XMLNodes::hasContent(xmlNode *node)
{
    xmlChar *chars = xmlNodeGetContent(node);
    // Looks at the first byte without trimming, so text made of blanks alone counts as content.
    const bool has = chars && *chars;
    xmlFree(chars);
    return has;
}

QString XMLNodes::attributeValue(xmlAttr *attribute)
{
    // The 1 has entity references replaced by their text. A null result becomes an empty string in
    // text().
    xmlChar *value = xmlNodeListGetString(attribute->doc, attribute->children, 1);
    const QString result = text(value);
    xmlFree(value);
    return result;
}

QByteArray XMLNodes::qualifiedName(const xmlAttr *attribute)
{
    QByteArray name;
    if (attribute->ns && attribute->ns->prefix) {
        name = reinterpret_cast<const char *>(attribute->ns->prefix);
        name += ':';
    }
    name += reinterpret_cast<const char *>(attribute->name);
    return name;
}

QByteArray XMLNodes::prefixFor(xmlNode *element, const QByteArray &namespaceURI)
{
    const xmlNs *ns = xmlSearchNsByHref(element->doc, element, xml(namespaceURI));
    // A default namespace has no prefix and never applies to attributes, so it counts as none
    // here.
    if (!ns || !ns->prefix || !*ns->prefix)
        return {};
    return QByteArray(reinterpret_cast<const char *>(ns->prefix));
}

bool XMLNodes::attributeMatches(xmlAttr *attribute, const QByteArray &localName,
    const QByteArray &namespaceURI, const QByteArray &prefix)
{
    if (attribute->ns && equals(attribute->ns->href, namespaceURI)
        && equals(attribute->name, localName))
        return true;
    // Reached when the namespace did not match: with prefix "xmp" and local name "Rating", an
    // attribute written "xmp:Rating" still counts, while a bare "Rating" does not.
    return !prefix.isEmpty() && qualifiedName(attribute) == prefix + ':' + localName;
}

bool XMLNodes::elementMatches(
    const xmlNode *node, const QByteArray &localName, const QByteArray &namespaceURI)
{
    return node->type == XML_ELEMENT_NODE && node->ns && equals(node->ns->href, namespaceURI)
        && equals(node->name, localName);
}

QList<xmlNode *> XMLNodes::childElements(xmlNode *node)
{
    QList<xmlNode *> elements;
    if (!node)
        return elements;
    for (xmlNode *child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            elements.append(child);
    }
    return elements;
}

QString XMLNodes::xmlSafe(const QString &value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value.at(i);
        const char16_t code = ch.unicode();
        // A valid pair, such as D83D DE00, is kept whole and the increment steps over its second
        // half. A surrogate that gets past this branch is therefore unpaired and is dropped.
        if (ch.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            result.append(ch);
            result.append(value.at(++i));
            continue;
        }
        if (ch.isSurrogate())
            continue;
        if (code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D)
            continue;
        if (code == 0xFFFE || code == 0xFFFF)
            continue;
        result.append(ch);
    }
    return result;
}

QByteArray XMLNodes::serialize(_xmlDoc *document, int options, bool rootOnly)
{
    xmlNode *root = document ? xmlDocGetRootElement(document) : nullptr;
    if (!document || (rootOnly && !root))
        return {};
    xmlBuffer *buffer = xmlBufferCreate();
    if (!buffer)
        return {};
    xmlSaveCtxt *context = xmlSaveToBuffer(buffer, "UTF-8", options);
    if (!context) {
        xmlBufferFree(buffer);
        return {};
    }
    // libxml2 writes the characters of attribute values beyond ASCII as character references
    // ("M&#xE1;laga") whenever the document itself names no encoding, whatever the save context
    // says; some readers take such a reference for a blank. A whole document is saved under the
    // context's encoding, but a lone element only under the document's: a packet parsed without
    // an XML declaration, or built without one, is given UTF-8 for the time of the save.
    xmlChar *const ownEncoding
        = rootOnly && !document->encoding ? xmlStrdup(BAD_CAST "UTF-8") : nullptr;
    if (ownEncoding)
        document->encoding = ownEncoding;
    const long saved = rootOnly ? xmlSaveTree(context, root) : xmlSaveDoc(context, document);
    // Closing flushes the pending output into the buffer, so it must come before the buffer is
    // read and before the temporary encoding is taken away.
    xmlSaveClose(context);
    // The document gets its missing encoding back, so saving leaves no trace in the tree.
    if (ownEncoding && document->encoding == ownEncoding) {
        document->encoding = nullptr;
        xmlFree(ownEncoding);
    }
    QByteArray bytes;
    if (saved >= 0)
        bytes = QByteArray(
            reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return bytes;
}
