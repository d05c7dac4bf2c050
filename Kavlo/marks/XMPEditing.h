#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct _xmlDoc;
struct _xmlNode;
struct _xmlNs;

// Editing XMP documents in place: removing a property wherever it is, declaring namespaces on
// the element that receives new properties, and writing out the x:xmpmeta element for a packet.

// Removes the property (attribute or element, whatever its form) from every description element.
void removeXMPProperty(
    const QList<_xmlNode *> &descriptions, const QString &localName, const QString &namespaceURI);

// The prefix under which the namespace is written at the element: the one in scope when it is
// not empty, else `preferredPrefix` (with "_1" appended, as often as needed, while it is bound to
// another namespace), declared on the element.
QString ensureNamespacePrefix(
    _xmlNode *element, const QString &namespaceURI, const QString &preferredPrefix);
// The same, giving the namespace itself; nothing only when libxml2 cannot declare it.
_xmlNs *ensureNamespace(
    _xmlNode *element, const QByteArray &namespaceURI, const QByteArray &preferredPrefix);

// The document's root element alone as UTF-8 XML text: no XML declaration, no packet wrapper,
// empty elements self-closing. Empty when the document has no root element.
QByteArray serializeXMPRoot(_xmlDoc *document);
