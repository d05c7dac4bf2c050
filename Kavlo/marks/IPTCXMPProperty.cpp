/*
 * Maps each IPTC field to the XMP property that carries it. The namespace functions each keep one
 * URI for the life of the program, and xmpProperty() builds its list from them on first use, then
 * returns rows by reference. IPTCData::fromXMP() takes the local name and namespace from these
 * rows to find values, so a changed character in either means that existing documents no longer
 * match.
 */
#include "marks/IPTCXMPProperty.h"

#include <QList>

const QString &IPTCNamespaces::photoshop()
{
    // The final slash is part of the name: a namespace URI is an identifier compared as text, not
    // an address to be opened.
    static const QString uri = QStringLiteral("http://ns.adobe.com/photoshop/1.0/");
    return uri;
}

const QString &IPTCNamespaces::dublinCore()
{
    static const QString uri = QStringLiteral("http://purl.org/dc/elements/1.1/");
    return uri;
}

const QString &IPTCNamespaces::xmpRights()
{
    static const QString uri = QStringLiteral("http://ns.adobe.com/xap/1.0/rights/");
    return uri;
}

const QString &IPTCNamespaces::iptcCore()
{
    static const QString uri = QStringLiteral("http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/");
    return uri;
}

const QString &IPTCNamespaces::iptcExtension()
{
    static const QString uri = QStringLiteral("http://iptc.org/std/Iptc4xmpExt/2008-02-29/");
    return uri;
}

const QString &IPTCNamespaces::adobeMeta()
{
    // No row of the map in xmpProperty() uses this one, as it names the wrapper and not a field.
    static const QString uri = QStringLiteral("adobe:ns:meta/");
    return uri;
}

const IPTCXMPProperty &IPTCKeys::xmpProperty(IPTCKey key)
{
    // Initialised on the first call, which the language makes safe when several threads arrive
    // together; later calls only read it.
    static const QList<IPTCXMPProperty> map = [] {
        // Takes the URI as a QString, so that rows of one namespace share its text instead of each
        // holding a copy. Prefix and name are decoded as Latin-1 and must stay ASCII.
        const auto row
            = [](const QString &uri, const char *prefix, const char *name, XMPForm form) {
                  return IPTCXMPProperty { uri, QString::fromLatin1(prefix),
                      QString::fromLatin1(name), form };
              };
        const QString &ps = IPTCNamespaces::photoshop();
        const QString &dc = IPTCNamespaces::dublinCore();
        const QString &rights = IPTCNamespaces::xmpRights();
        // Serves the eight contact fields and also `Location` and `CountryCode`, which are plain
        // properties. The namespace therefore does not tell whether a field belongs to the contact
        // structure; the form does.
        const QString &core = IPTCNamespaces::iptcCore();
        const QString &ext = IPTCNamespaces::iptcExtension();
        const char *psp = "photoshop";
        const char *dcp = "dc";
        const char *rp = "xmpRights";
        const char *cp = "Iptc4xmpCore";
        const char *ep = "Iptc4xmpExt";
        // In declaration order of IPTCKey.
        return QList<IPTCXMPProperty> {
            row(ps, psp, "Headline", XMPForm::simple),
            row(dc, dcp, "title", XMPForm::languageAlternative),
            row(dc, dcp, "description", XMPForm::languageAlternative),
            row(ps, psp, "CaptionWriter", XMPForm::simple),
            row(dc, dcp, "subject", XMPForm::unorderedList),
            row(ext, ep, "PersonInImage", XMPForm::unorderedList),
            row(ext, ep, "Event", XMPForm::languageAlternative),
            row(dc, dcp, "creator", XMPForm::orderedList),
            row(ps, psp, "AuthorsPosition", XMPForm::simple),
            row(ps, psp, "Credit", XMPForm::simple),
            row(ps, psp, "Source", XMPForm::simple),
            row(dc, dcp, "rights", XMPForm::languageAlternative),
            row(rights, rp, "UsageTerms", XMPForm::languageAlternative),
            row(rights, rp, "WebStatement", XMPForm::simple),
            row(core, cp, "CiEmailWork", XMPForm::contactField),
            row(core, cp, "CiTelWork", XMPForm::contactField),
            row(core, cp, "CiUrlWork", XMPForm::contactField),
            row(core, cp, "CiAdrExtadr", XMPForm::contactField),
            row(core, cp, "CiAdrCity", XMPForm::contactField),
            row(core, cp, "CiAdrRegion", XMPForm::contactField),
            row(core, cp, "CiAdrPcode", XMPForm::contactField),
            row(core, cp, "CiAdrCtry", XMPForm::contactField),
            row(core, cp, "Location", XMPForm::simple),
            row(ps, psp, "City", XMPForm::simple),
            row(ps, psp, "State", XMPForm::simple),
            row(ps, psp, "Country", XMPForm::simple),
            row(core, cp, "CountryCode", XMPForm::simple),
            row(ps, psp, "TransmissionReference", XMPForm::simple),
            row(ps, psp, "Instructions", XMPForm::simple),
        };
    }();
    // The key's number is the index, so the rows must follow the enum exactly: `caption` is 2 and
    // gets the third row, "description". A row added or moved without the same change in IPTCKey
    // shifts the fields after it onto wrong properties.
    return map.at(qsizetype(key));
}
