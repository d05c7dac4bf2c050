#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct _xmlAttr;
struct _xmlDoc;
struct _xmlNode;

// Small readings of libxml2 nodes shared by the XMP readers and writers, so that libxml2's
// types stay out of every other header.
namespace XMLNodes {

// The UTF-8 text of a libxml2 string; empty for none.
QString text(const unsigned char *chars);
bool equals(const unsigned char *chars, const QByteArray &bytes);
// The text of a node and all its descendants.
QString content(_xmlNode *node);
// Whether the node has text of its own or below it (an empty element has none).
bool hasContent(_xmlNode *node);
QString attributeValue(_xmlAttr *attribute);
// The attribute's name as written: prefix, ":" and local name, or the local name alone.
QByteArray qualifiedName(const _xmlAttr *attribute);
// The non-empty prefix in scope at the element for a namespace; empty when there is none.
QByteArray prefixFor(_xmlNode *element, const QByteArray &namespaceURI);
// The attribute is the property: same namespace and local name, or written with the prefix the
// element has in scope for the namespace (`prefix`, possibly empty).
bool attributeMatches(_xmlAttr *attribute, const QByteArray &localName,
    const QByteArray &namespaceURI, const QByteArray &prefix);
// An element with this local name in this namespace.
bool elementMatches(
    const _xmlNode *node, const QByteArray &localName, const QByteArray &namespaceURI);
// The element children of a node, in order.
QList<_xmlNode *> childElements(_xmlNode *node);
// Drops the characters XML 1.0 cannot carry (control characters other than tab, line feed and
// carriage return, U+FFFE and U+FFFF, unpaired surrogates), which would make the document
// unreadable.
QString xmlSafe(const QString &value);

// A document, or only its root element when `rootOnly`, written as UTF-8 with libxml2's save
// options (XML_SAVE_FORMAT, XML_SAVE_NO_DECL...); empty when writing fails.
QByteArray serialize(_xmlDoc *document, int options, bool rootOnly);

} // namespace XMLNodes
