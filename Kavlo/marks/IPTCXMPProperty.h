#pragma once

#include "marks/IPTCKey.h"

#include <QString>

// How an XMP property carries its value.
enum class XMPForm {
    simple, // one text, an attribute of a description element
    languageAlternative, // an rdf:Alt whose "x-default" item is the value
    orderedList, // an rdf:Seq of items
    unorderedList, // an rdf:Bag of items
    contactField, // a field of Iptc4xmpCore:CreatorContactInfo
};

// Where an IPTC field lives in XMP: the namespace, the prefix declared when the writers declare
// the namespace (readers match the namespace, never the prefix), the property's name and form.
struct IPTCXMPProperty
{
    QString namespaceURI;
    QString prefix;
    QString localName;
    XMPForm form = XMPForm::simple;
};

// The namespaces of the IPTC fields in XMP.
namespace IPTCNamespaces {

const QString &photoshop();
const QString &dublinCore();
const QString &xmpRights();
const QString &iptcCore();
const QString &iptcExtension();
// "adobe:ns:meta/", of the x:xmpmeta root.
const QString &adobeMeta();

} // namespace IPTCNamespaces

namespace IPTCKeys {

// The XMP property of a field.
const IPTCXMPProperty &xmpProperty(IPTCKey key);

} // namespace IPTCKeys
