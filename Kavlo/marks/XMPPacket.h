#pragma once

#include "marks/XMPStore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Reading XMP wherever it comes from (sidecars, JPEG packets): turning bytes into a document,
// finding its description elements and the values of a property in any of its XMP forms.

// The document of an empty XMP: x:xmpmeta, rdf:RDF and one empty rdf:Description.
const QByteArray &xmpSkeleton();

// The document of XMP bytes, or the skeleton when there are no bytes, more than 16 MiB, bytes
// that isUnsafeXML() refuses, bytes that do not parse or a document without a description
// element. Parsed keeping the source's layout, never with the network, a DTD or entities.
// Nothing only when even the skeleton cannot be built.
XMLDocument xmpDocument(const std::optional<QByteArray> &bytes);

// The elements named "Description" (any namespace) of a document, or below a node, in document
// order; those nested in structures come after the description holding them.
QList<_xmlNode *> xmpDescriptions(_xmlDoc *document);
QList<_xmlNode *> xmpDescriptions(_xmlNode *node);

// The element children of an element, in order.
QList<_xmlNode *> xmpChildElements(_xmlNode *element);

// The texts a property element holds: the "x-default" item of an rdf:Alt (else every item), the
// items of an rdf:Bag or rdf:Seq (untrimmed), or the element's own trimmed text.
QStringList xmpItemValues(_xmlNode *property);

// The texts of the first description that has the property, as an attribute (its text, as it
// is) or else as a child element (xmpItemValues()); nothing when none has it.
std::optional<QStringList> xmpPropertyValues(
    const QList<_xmlNode *> &descriptions, const QString &localName, const QString &namespaceURI);
