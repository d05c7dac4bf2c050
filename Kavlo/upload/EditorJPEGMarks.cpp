#include "upload/EditorJPEGMarks.h"

#include "marks/JPEGLayout.h"
#include "marks/JPEGXMPWriter.h"
#include "marks/XMLNodes.h"
#include "marks/XMPEditing.h"
#include "marks/XMPPacket.h"
#include "marks/XMPStore.h"

#include <libxml/tree.h>

namespace {

const xmlChar *xml(const QByteArray &bytes)
{
    return reinterpret_cast<const xmlChar *>(bytes.constData());
}

// The namespace the property is written with on `first`: the prefix in scope for it, else the
// preferred prefix (or that prefix followed by "morvek" when it is bound to another namespace),
// declared on `first`.
xmlNs *propertyNamespace(
    xmlNode *first, const QByteArray &namespaceURI, const QByteArray &preferredPrefix)
{
    xmlNs *ns = xmlSearchNsByHref(first->doc, first, xml(namespaceURI));
    if (ns && ns->prefix && *ns->prefix)
        return ns;
    QByteArray prefix = preferredPrefix;
    const xmlNs *bound = xmlSearchNs(first->doc, first, xml(prefix));
    if (bound && !XMLNodes::equals(bound->href, namespaceURI))
        prefix += "morvek";
    // The prefix may be declared on `first` already (for this namespace beside a default one, or
    // for another): libxml2 refuses a second declaration of it on the same element.
    if (xmlNs *own = xmlSearchNs(first->doc, first, xml(prefix));
        own && XMLNodes::equals(own->href, namespaceURI))
        return own;
    return xmlNewNs(first, xml(namespaceURI), xml(prefix));
}

} // namespace

bool setXMPProperty(xmlDoc *document, const QString &namespaceURI, const QString &preferredPrefix,
    const QString &name, const std::optional<QString> &value)
{
    const QList<xmlNode *> descriptions = xmpDescriptions(document);
    if (descriptions.isEmpty())
        return false;
    removeXMPProperty(descriptions, name, namespaceURI);
    if (!value)
        return true;
    xmlNode *first = descriptions.first();
    xmlNs *ns = propertyNamespace(first, namespaceURI.toUtf8(), preferredPrefix.toUtf8());
    if (!ns)
        return false;
    return xmlSetNsProp(first, ns, xml(name.toUtf8()), xml(XMLNodes::xmlSafe(*value).toUtf8()));
}

void writeEditorJPEGMarks(
    const QList<EditorJPEGJob> &jobs, const std::function<void(int handled)> &progress)
{
    const QString &basic = XMPStore::xmpNamespace();
    const QString prefix = QStringLiteral("xmp");
    for (qsizetype position = 0; position < jobs.size(); ++position) {
        const EditorJPEGJob &job = jobs.at(position);
        // The file's packet when it is safe, parses and has a description; else a fresh one.
        const XMLDocument document = xmpDocument(readJPEGXMP(job.url));
        if (document
            && setXMPProperty(document.get(), basic, prefix, QStringLiteral("Rating"),
                QString::number(job.rating))
            && setXMPProperty(document.get(), basic, prefix, QStringLiteral("Label"), job.label)) {
            const QByteArray text = serializeXMPRoot(document.get());
            if (!text.isEmpty())
                writeJPEGXMP(text, job.url);
        }
        if (progress)
            progress(int(position + 1));
    }
}
