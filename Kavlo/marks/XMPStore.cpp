/*
 * Reads and writes photo marks in XMP sidecar files. Bytes pass through readFile(), which checks
 * the kind and size of file, then parseDocument(), which refuses some input before libxml2 sees
 * it; the marks are then looked up over the list of description elements. Edits start at
 * openForEdit(), which gives either a document with its path and layout or the reason to leave the
 * file alone. setProperty() then changes the tree, and the serialized result goes to AtomicFile.
 * Nodes removed on the way stay parked in the document until XMLDocumentFree runs.
 */
#include "marks/XMPStore.h"

#include "marks/XMLLimits.h"
#include "marks/XMLNodes.h"
#include "marks/XMPLabels.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/FolderNameIndex.h"
#include "platform/files/SystemErrorText.h"
#include "platform/log/ArchivosLog.h"
#include "platform/queue/SerialQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const xmlChar *xml(const QByteArray &bytes)
{
    return reinterpret_cast<const xmlChar *>(bytes.constData());
}

QString text(const xmlChar *chars)
{
    return chars ? QString::fromUtf8(reinterpret_cast<const char *>(chars)) : QString();
}

bool equals(const xmlChar *chars, const QByteArray &bytes)
{
    return chars && std::strcmp(reinterpret_cast<const char *>(chars), bytes.constData()) == 0;
}

// The text of a node and its descendants.
QString contentOf(xmlNode *node)
{
    xmlChar *content = xmlNodeGetContent(node);
    const QString result = text(content);
    xmlFree(content);
    return result;
}

QString attributeValue(xmlAttr *attribute)
{
    xmlChar *value = xmlNodeListGetString(attribute->doc, attribute->children, 1);
    const QString result = text(value);
    xmlFree(value);
    return result;
}

// The non-empty prefix the element has in scope for a namespace; empty when there is none.
QByteArray prefixFor(xmlNode *element, const QByteArray &namespaceURI)
{
    const xmlNs *ns = xmlSearchNsByHref(element->doc, element, xml(namespaceURI));
    // A default declaration is no use here, because an unprefixed attribute belongs to no
    // namespace.
    if (!ns || !ns->prefix || !*ns->prefix)
        return {};
    return QByteArray(reinterpret_cast<const char *>(ns->prefix));
}

QByteArray qualifiedName(const xmlAttr *attribute)
{
    QByteArray name;
    if (attribute->ns && attribute->ns->prefix) {
        name = reinterpret_cast<const char *>(attribute->ns->prefix);
        name += ':';
    }
    name += reinterpret_cast<const char *>(attribute->name);
    return name;
}

bool attributeMatches(xmlAttr *attribute, const QByteArray &name, const QByteArray &namespaceURI,
    const QByteArray &prefix)
{
    if (attribute->ns && equals(attribute->ns->href, namespaceURI) && equals(attribute->name, name))
        return true;
    // Second chance by written name: with prefix "xmp" and name "Rating" it accepts an attribute
    // whose qualified name is "xmp:Rating".
    return !prefix.isEmpty() && qualifiedName(attribute) == prefix + ':' + name;
}

bool elementMatches(const xmlNode *node, const QByteArray &name, const QByteArray &namespaceURI)
{
    return node->type == XML_ELEMENT_NODE && node->ns && equals(node->ns->href, namespaceURI)
        && equals(node->name, name);
}

// Appends a description before descending into it, so the list is in document order. writeMarks()
// relies on that when it puts new properties on the first entry.
void collectDescriptions(xmlNode *node, QList<xmlNode *> &found)
{
    for (xmlNode *child = node; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (equals(child->name, QByteArrayLiteral("Description")))
            found.append(child);
        collectDescriptions(child->children, found);
    }
}

// A whole decimal integer with an optional sign and nothing else around it.
std::optional<qint64> strictInteger(const std::optional<QString> &value)
{
    if (!value || value->isEmpty())
        return std::nullopt;
    qsizetype start = 0;
    if (value->at(0) == QLatin1Char('+') || value->at(0) == QLatin1Char('-'))
        start = 1;
    // A lone sign is not a number. The loop below also rejects "3.0" and " 3", while "-1" and "+4"
    // pass.
    if (start == value->size())
        return std::nullopt;
    for (qsizetype i = start; i < value->size(); ++i) {
        if (value->at(i) < QLatin1Char('0') || value->at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = QLocale::c().toLongLong(*value, &ok);
    // Digits alone can still overflow 64 bits; such a value counts as absent.
    if (!ok)
        return std::nullopt;
    return number;
}

int clamped(qint64 value, int low, int high)
{
    // Clamps before narrowing: 4294967297 with limits 0 and 5 becomes 5, whereas converting to int
    // first would turn it into 1.
    return int(std::clamp<qint64>(value, low, high));
}

bool startsWithDeclaration(const QByteArray &bytes)
{
    qsizetype start = 0;
    // Steps over a UTF-8 byte order mark. The comparison is bytewise, so a declaration in UTF-16
    // is not recognised.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        start = 3;
    return bytes.mid(start, 5) == "<?xml";
}

QString decimal(qint64 value)
{
    return QString::number(value);
}

// The percentage Windows stores for a number of stars (what it writes itself for one to five);
// nothing for no stars.
std::optional<QString> ratingPercent(int stars)
{
    static const int percents[] = { 1, 25, 50, 75, 99 };
    if (stars < 1 || stars > 5)
        return std::nullopt;
    // Four stars read index 3 and give "75". The range test above keeps the index within the
    // table.
    return decimal(percents[stars - 1]);
}

// Takes a node out of its document but keeps it alive until the document is freed: callers may
// still hold description elements found inside it (a property element can hold a nested
// rdf:Description), and those must stay valid, if detached, for the rest of the edit.
void retire(xmlNode *node)
{
    // Unlinking leaves node->doc in place, which is how the document is still reached on the next
    // line.
    xmlUnlinkNode(node);
    xmlDoc *document = node->doc;
    if (!document) {
        xmlFreeNode(node);
        return;
    }
    // The document's _private field belongs to this mechanism: it points to an element that is
    // never linked into the tree, so its contents are not saved. Other code must not store
    // anything there.
    auto *holder = static_cast<xmlNode *>(document->_private);
    if (!holder) {
        holder = xmlNewDocNode(
            document, nullptr, reinterpret_cast<const xmlChar *>("retired"), nullptr);
        document->_private = holder;
    }
    // Without a holder there is nowhere to park the node, so it is freed at once.
    if (!holder || !xmlAddChild(holder, node))
        xmlFreeNode(node);
}

// libxml2 sets up its global state once, before any thread parses.
void initialiseParser()
{
    // Shared by the constructor and parseDocument(), because the latter can run without the store
    // ever being created.
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
}

// These short texts go to the log. The message for the user on a refusal is built separately by
// refusalMessage(); only the text for a failed write serves both.
const QString kUnreadable = QStringLiteral("no se pudo leer un .xmp — no se modifica");
const QString kNoDescription = QStringLiteral("un .xmp no tiene rdf:Description — no se modifica");
const QString kWriteFailed = QStringLiteral("error guardando un .xmp: ");
const QString kNotExactName
    = QStringLiteral("el nombre de un .xmp no se puede escribir tal cual — no se escribe");

} // namespace

void XMLDocumentFree::operator()(_xmlDoc *document) const
{
    // xmlFreeDoc() does not follow _private, so the nodes that retire() parked there would leak
    // without this step.
    if (document && document->_private) {
        // The nodes taken out during edits, freed while the document's names are still there.
        xmlFreeNode(static_cast<xmlNode *>(document->_private));
        document->_private = nullptr;
    }
    xmlFreeDoc(document);
}

// Judges the raw bytes before any parse, in stages: declarations in single-byte text, the named
// encoding, "<!" in UTF-16, signatures of other encodings, and last the element and attribute
// counts. True means the document is not to be parsed.
bool isUnsafeXML(const QByteArray &bytes)
{
    static const char *const declarations[]
        = { "<!DOCTYPE", "<!doctype", "<!Doctype", "<!ENTITY", "<!entity", "<!Entity" };
    // A plain byte search that ignores context, so one of these words inside a comment or a CDATA
    // section also refuses the document.
    for (const char *declaration : declarations) {
        if (bytes.contains(declaration))
            return true;
    }

    // Latin-1 maps one byte to one character, so the search works whatever the bytes are. Only the
    // first 200 are considered.
    const QString head = QString::fromLatin1(bytes.left(200)).toLower();
    const qsizetype at = head.indexOf(QLatin1String("encoding="));
    if (at >= 0) {
        // Skips the 9 characters of "encoding=" and the opening quote, so encoding="UTF-8" yields
        // "utf-8". The name runs to the next quote of either kind or to the end of the head.
        const qsizetype start = at + 9 + 1;
        qsizetype end = start;
        while (end < head.size() && head.at(end) != QLatin1Char('"')
            && head.at(end) != QLatin1Char('\''))
            ++end;
        const QString name = head.mid(start, end - start);
        static const QStringList allowed { QStringLiteral("utf-8"), QStringLiteral("utf8"),
            QStringLiteral("utf-16"), QStringLiteral("utf-16le"), QStringLiteral("utf-16be") };
        // The search for declarations depends on the encoding, so a named one outside this list,
        // such as iso-8859-1, is refused.
        if (!allowed.contains(name))
            return true;
    }

    // In UTF-16 any "<!" refuses the document, comments and CDATA sections included, in both byte
    // orders. The explicit length of 4 matters because the patterns contain zero bytes, which
    // would end a C string early.
    if (bytes.contains(QByteArray("\x3C\x00\x21\x00", 4))
        || bytes.contains(QByteArray("\x00\x3C\x00\x21", 4)))
        return true;

    // Encodings the checks above cannot read through: UTF-32 in either order and EBCDIC, which
    // the parser would recognise from the first bytes.
    static const QByteArray wide[] = { QByteArray("\x00\x00\x00\x3C", 4),
        QByteArray("\x3C\x00\x00\x00", 4), QByteArray("\x00\x00\xFE\xFF", 4),
        QByteArray("\xFF\xFE\x00\x00", 4), QByteArray("\x4C\x6F\xA7\x94", 4) };
    for (const QByteArray &signature : wide) {
        if (bytes.startsWith(signature))
            return true;
    }
    return XMLLimits::exceeded(bytes);
}

void logFileError(const QString &message, const QString &path)
{
    ArchivosLog::error(message, path);
}

struct XMPStore::Private
{
    SerialQueue queue { QStringLiteral("com.morvek.kavlo.xmp") };
};

XMPStore &XMPStore::shared()
{
    static XMPStore store;
    return store;
}

XMPStore::XMPStore()
    : d(std::make_unique<Private>())
{
    initialiseParser();
}

XMPStore::~XMPStore() = default;

SerialQueue &XMPStore::queue()
{
    return d->queue;
}

// The namespace strings are compared character for character with those in the files, so changing
// one would make properties already stored under it impossible to find.
const QString &XMPStore::xmpNamespace()
{
    static const QString uri = QStringLiteral("http://ns.adobe.com/xap/1.0/");
    return uri;
}

const QString &XMPStore::photoMechanicNamespace()
{
    static const QString uri = QStringLiteral("http://ns.camerabits.com/photomechanic/1.0/");
    return uri;
}

const QString &XMPStore::kavloNamespace()
{
    static const QString uri = QStringLiteral("http://ns.morvek.com/kavlo/1.0/");
    return uri;
}

const QString &XMPStore::tiffNamespace()
{
    static const QString uri = QStringLiteral("http://ns.adobe.com/tiff/1.0/");
    return uri;
}

const QString &XMPStore::microsoftPhotoNamespace()
{
    static const QString uri = QStringLiteral("http://ns.microsoft.com/photo/1.0/");
    return uri;
}

const QString &XMPStore::rdfNamespace()
{
    static const QString uri = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
    return uri;
}

// Declares the xmp and photomechanic prefixes up front, so setProperty() finds them in scope. The
// other namespaces are declared only when a property needs them. The property-free description is
// the target for the first marks.
QByteArray XMPStore::newSidecarPacket()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Kavlo\">\n"
                             " <rdf:RDF xmlns:rdf=\"")
        + rdfNamespace().toUtf8()
        + QByteArrayLiteral("\">\n"
                            "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"")
        + xmpNamespace().toUtf8() + QByteArrayLiteral("\" xmlns:photomechanic=\"")
        + photoMechanicNamespace().toUtf8()
        + QByteArrayLiteral("\"/>\n"
                            " </rdf:RDF>\n"
                            "</x:xmpmeta>");
}

std::optional<QString> XMPStore::existingSidecar(const QString &path, FolderNameIndex *names)
{
    // A caller going through many sidecars can pass an index to reuse; without one, a single
    // lookup is made for this path.
    if (names)
        return names->find(path);
    return FolderNameIndex::findOnce(path);
}

// Reads a regular file of at most maxBytes whole, or gives nothing and the reason. Both out
// parameters are optional and are reset first, so they never keep a value from an earlier call;
// `error` is set only when a system call failed.
std::optional<QByteArray> XMPStore::readFile(const QString &path, Refusal *refusal, int *error)
{
    Refusal ignoredRefusal = Refusal::none;
    int ignoredError = 0;
    Refusal &why = refusal ? *refusal : ignoredRefusal;
    int &code = error ? *error : ignoredError;
    why = Refusal::none;
    code = 0;

    const QByteArray name = FileNames::encode(path);
    struct stat status
    {
    };
    // A pipe or a device is not even opened (opening some has effects); the descriptor is
    // checked again in case the entry changes in between.
    if (::lstat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        why = Refusal::notRegularFile;
        return std::nullopt;
    }
    // If lstat() failed, for instance on a missing file, this call meets the problem again and
    // supplies errno. O_NOFOLLOW makes a link in the last path component fail with ELOOP, and
    // O_NONBLOCK keeps a pipe that appeared meanwhile from blocking the open.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        code = errno;
        why = code == ELOOP ? Refusal::notRegularFile : Refusal::unreadable;
        return std::nullopt;
    }
    QByteArray bytes;
    // Asks about the open descriptor, not the name, so the answer holds for the very file that
    // will be read.
    if (::fstat(fd, &status) != 0) {
        code = errno;
        why = Refusal::unreadable;
    } else if (!S_ISREG(status.st_mode)) {
        why = Refusal::notRegularFile;
    } else if (status.st_size > maxBytes) {
        why = Refusal::tooLarge;
    } else {
        // One byte more than allowed tells a file that grew meanwhile.
        bytes.resize(qsizetype(status.st_size) + 1);
        qsizetype filled = 0;
        for (;;) {
            // A full buffer means the file may have more. A 100-byte file gets 101 bytes of room,
            // so normally one read fills 100 and the next returns 0 without growing. If the file
            // grew past that, the buffer doubles to 202, capped at maxBytes + 1.
            if (filled == bytes.size()) {
                // Only a completely filled buffer of maxBytes + 1 proves that the file exceeds the
                // limit.
                if (bytes.size() > maxBytes) {
                    why = Refusal::tooLarge;
                    break;
                }
                bytes.resize(std::min<qsizetype>(bytes.size() * 2, maxBytes + 1));
            }
            const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            // A read interrupted by a signal is repeated; it is not an error.
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0) {
                code = errno;
                why = Refusal::unreadable;
                break;
            }
            if (count == 0)
                break;
            filled += count;
        }
        bytes.truncate(filled);
    }
    ::close(fd);
    // Bytes read before an error are discarded, so a caller never gets part of a file as if it
    // were whole.
    if (why != Refusal::none)
        return std::nullopt;
    return bytes;
}

// `error` is used only for Refusal::unreadable. Most reasons are fitted into one closing sentence
// that says the file was kept, while notExactName returns its own, since there was no file to
// keep.
QString XMPStore::refusalMessage(const QString &path, Refusal refusal, int error)
{
    QString reason;
    switch (refusal) {
    case Refusal::none: // not a refusal; worded as the most general one
    case Refusal::notXML:
        reason = QStringLiteral("no es un XML válido");
        break;
    case Refusal::notRegularFile:
        reason = QStringLiteral("no es un archivo normal (es un enlace, una carpeta, una "
                                "tubería o un dispositivo)");
        break;
    case Refusal::unreadable:
        reason = QStringLiteral("no se pudo leer (%1)").arg(systemErrorText(error));
        break;
    case Refusal::tooLarge:
        reason = QStringLiteral("ocupa más de 16 MB");
        break;
    case Refusal::unsafe:
        reason = QStringLiteral("su XML no se puede leer con seguridad");
        break;
    case Refusal::noDescription:
        reason = QStringLiteral("no tiene rdf:Description");
        break;
    case Refusal::notExactName:
        // Nothing was there to keep: no file has that name.
        return QStringLiteral("No se pudieron guardar las marcas en «%1»: su nombre no se puede "
                              "escribir tal cual en el disco")
            .arg(QFileInfo(path).fileName());
    }
    return QStringLiteral("No se pudieron guardar las marcas en «%1»: %2; no se ha modificado, "
                          "para no perder lo que guarda")
        .arg(QFileInfo(path).fileName(), reason);
}

XMLDocument XMPStore::loadDocument(const QString &path, Form form, Refusal *refusal)
{
    const std::optional<QByteArray> bytes = readFile(path, refusal);
    if (!bytes)
        return nullptr;
    // Parsing resets `refusal` and sets its own reason, so the caller sees the one from the step
    // that failed.
    return parseDocument(*bytes, form, refusal);
}

// Gives an owned document, or null with the reason in `refusal`. Empty, oversized and refused
// bytes are turned away before libxml2 is called, and the size test also keeps the later
// conversion to int in range.
XMLDocument XMPStore::parseDocument(const QByteArray &bytes, Form form, Refusal *refusal)
{
    Refusal ignored = Refusal::none;
    Refusal &why = refusal ? *refusal : ignored;
    why = Refusal::none;
    if (bytes.isEmpty()) {
        why = Refusal::notXML;
        return nullptr;
    }
    if (bytes.size() > maxBytes) {
        why = Refusal::tooLarge;
        return nullptr;
    }
    if (isUnsafeXML(bytes)) {
        why = Refusal::unsafe;
        return nullptr;
    }
    initialiseParser();
    // Never the network, never a DTD, never an entity replaced: none of XML_PARSE_DTDLOAD,
    // XML_PARSE_NOENT, XML_PARSE_DTDATTR or XML_PARSE_HUGE.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // Dropping blank text nodes lets a save with Layout::pretty indent the tree anew. Other forms
    // keep them, so the file's own line breaks are written back.
    if (form == Form::plain)
        options |= XML_PARSE_NOBLANKS;
    xmlParserCtxt *context = xmlNewParserCtxt();
    if (!context) {
        why = Refusal::notXML;
        return nullptr;
    }
    xmlDoc *document = xmlCtxtReadMemory(
        context, bytes.constData(), int(bytes.size()), nullptr, nullptr, options);
    // A prefix used without a declaration: the element or attribute would change its meaning as
    // soon as an edit declares that prefix, so such a document counts as not XML.
    const bool namespacesWellFormed = context->nsWellFormed;
    // nsWellFormed lives in the context, so it had to be read before this call. The document is
    // separate and stays valid.
    xmlFreeParserCtxt(context);
    // A document with a DTD subset is rejected even though it parsed. It carries no parked nodes
    // yet, so xmlFreeDoc() alone is enough.
    if (document && (document->intSubset || document->extSubset || !namespacesWellFormed)) {
        xmlFreeDoc(document);
        document = nullptr;
    }
    if (!document)
        why = Refusal::notXML;
    return XMLDocument(document);
}

QList<xmlNode *> XMPStore::descriptions(xmlDoc *document)
{
    QList<xmlNode *> found;
    if (document)
        collectDescriptions(document->children, found);
    return found;
}

// The first match in document order wins, with the attributes of a description tried before its
// children. Attribute text is returned as it stands, even when empty, while element text is
// trimmed: " 3" as an attribute therefore fails strictInteger(), but as an element it reads as 3.
std::optional<QString> XMPStore::propertyValue(
    const QList<xmlNode *> &descriptions, const QString &name, const QString &namespaceURI)
{
    const QByteArray local = name.toUtf8();
    const QByteArray uri = namespaceURI.toUtf8();
    for (xmlNode *description : descriptions) {
        const QByteArray prefix = prefixFor(description, uri);
        for (xmlAttr *attribute = description->properties; attribute; attribute = attribute->next) {
            if (attributeMatches(attribute, local, uri, prefix))
                return attributeValue(attribute);
        }
        for (xmlNode *child = description->children; child; child = child->next) {
            if (elementMatches(child, local, uri))
                return contentOf(child).trimmed();
        }
    }
    return std::nullopt;
}

// Removes the property from all the given descriptions, in attribute and element form, then writes
// it once as an attribute of `target`. Duplicates thus collapse into a single value. A null target
// or an absent value leaves just the removal.
void XMPStore::setProperty(const QList<xmlNode *> &descriptions, xmlNode *target,
    const QString &name, const QString &namespaceURI, const QString &preferredPrefix,
    const std::optional<QString> &value)
{
    const QByteArray local = name.toUtf8();
    const QByteArray uri = namespaceURI.toUtf8();
    for (xmlNode *description : descriptions) {
        const QByteArray prefix = prefixFor(description, uri);
        xmlAttr *attribute = description->properties;
        while (attribute) {
            // Taken before the removal, because xmlRemoveProp() frees the attribute.
            xmlAttr *next = attribute->next;
            if (attributeMatches(attribute, local, uri, prefix))
                xmlRemoveProp(attribute);
            attribute = next;
        }
        xmlNode *child = description->children;
        while (child) {
            // Taken first because retire() moves the child under the holder, where its next
            // pointer no longer leads to its old siblings.
            xmlNode *next = child->next;
            if (elementMatches(child, local, uri))
                retire(child);
            child = next;
        }
    }
    if (!value || !target)
        return;

    xmlNs *ns = xmlSearchNsByHref(target->doc, target, xml(uri));
    // An attribute needs a prefix to be in a namespace, so a default declaration of the same URI
    // does not serve and a prefixed one is sought or added.
    if (!ns || !ns->prefix || !*ns->prefix) {
        QByteArray prefix = preferredPrefix.toUtf8();
        // A prefix already bound to another namespace gets a suffix, as often as needed.
        for (;;) {
            const xmlNs *bound = xmlSearchNs(target->doc, target, xml(prefix));
            // Stops on a free prefix or on one that already means this namespace. If "xmp" is
            // bound elsewhere, "xmp_1" is tried next, then "xmp_1_1".
            if (!bound || equals(bound->href, uri))
                break;
            prefix += "_1";
        }
        ns = xmlNewNs(target, xml(uri), xml(prefix));
        if (!ns)
            return;
    }
    // The value goes in as raw text; characters such as & are escaped when the document is saved.
    // libxml2 copies the strings, so the temporary bytes need only last for this call.
    xmlSetNsProp(target, ns, xml(local), xml(value->toUtf8()));
}

// The own layouts add no indentation, which leaves the blanks kept by Form::preserveAll as they
// are. The whole document is written, so comments and processing instructions outside the root
// element are kept too.
QByteArray XMPStore::serialize(xmlDoc *document, Layout layout)
{
    int options = 0;
    if (layout == Layout::pretty)
        options |= XML_SAVE_FORMAT;
    if (layout == Layout::ownWithoutDeclaration)
        options |= XML_SAVE_NO_DECL;
    return XMLNodes::serialize(document, options, false);
}

// Gives nothing when no sidecar is found, when it cannot be read or when it has no description,
// which differs from a sidecar whose marks are all zero. Within a readable one, a missing or
// malformed property just falls back to another source or to its default.
std::optional<XMPMarkValues> XMPStore::readMarks(
    const QString &sidecar, FolderNameIndex *names) const
{
    if (!FileNames::isExact(sidecar))
        return std::nullopt;
    const std::optional<QString> path = existingSidecar(sidecar, names);
    if (!path)
        return std::nullopt;
    const XMLDocument document = loadDocument(*path);
    if (!document)
        return std::nullopt;
    const QList<xmlNode *> found = descriptions(document.get());
    if (found.isEmpty())
        return std::nullopt;

    XMPMarkValues values;
    // Out-of-range numbers are pulled in: "9" reads as 5 and "-1" as 0. writeMarks() looks at the
    // stored number again to tell such a negative rating from plain zero.
    values.rating = clamped(
        strictInteger(propertyValue(found, QStringLiteral("Rating"), xmpNamespace())).value_or(0),
        0, 5);

    QStringList prefs;
    // Prefs packs marks between colons in the order writeMarks() fills them: tagged, colour class,
    // stars. Here its first two pieces are fallbacks for the separate properties.
    if (const std::optional<QString> stored
        = propertyValue(found, QStringLiteral("Prefs"), photoMechanicNamespace()))
        prefs = stored->split(QLatin1Char(':'), Qt::SkipEmptyParts);

    // The colour comes from the first source that yields something: ColorClass, then the second
    // piece of Prefs, then the label text. With no usable ColorClass, Prefs "1:3:4" gives class 3
    // and the label is not consulted.
    if (const std::optional<qint64> colorClass = strictInteger(
            propertyValue(found, QStringLiteral("ColorClass"), photoMechanicNamespace()))) {
        values.colorClass = clamped(*colorClass, 0, 8);
    } else if (const std::optional<qint64> fromPrefs
        = prefs.size() >= 2 ? strictInteger(prefs.at(1)) : std::nullopt) {
        values.colorClass = clamped(*fromPrefs, 0, 8);
    } else if (const std::optional<QString> label
        = propertyValue(found, QStringLiteral("Label"), xmpNamespace())) {
        values.colorClass
            = ColorClasses::rawValue(colorClassForLabel(*label).value_or(ColorClass::none));
    }

    // Brings any integer into 0 to 3. The added 4 is needed because % keeps the sign in C++: -1
    // becomes 3, and 5 becomes 1.
    if (const std::optional<qint64> rotation
        = strictInteger(propertyValue(found, QStringLiteral("Rotation"), kavloNamespace())))
        values.rotation = int(((*rotation % 4) + 4) % 4);

    // A Tagged property settles the matter even when its text means false; Prefs counts only when
    // Tagged is absent.
    if (const std::optional<QString> tagged
        = propertyValue(found, QStringLiteral("Tagged"), photoMechanicNamespace()))
        values.tagged = tagged->toLower() == QLatin1String("true") || *tagged == QLatin1String("1");
    else
        values.tagged = !prefs.isEmpty() && prefs.first() == QLatin1String("1");
    return values;
}

namespace {

// A sidecar ready to be edited (its document, where it is written back and in which layout), or
// the reason it must be left as it is.
struct EditableSidecar
{
    // The path found on disk when there is one, otherwise the one asked for. Errors name it and
    // the result is written to it.
    QString path;
    // Null means the sidecar must not be touched, with `refusal` telling why.
    XMLDocument document;
    // The default serves a new packet; an existing file replaces it with one of the own layouts.
    XMPStore::Layout layout = XMPStore::Layout::pretty;
    XMPStore::Refusal refusal = XMPStore::Refusal::none;
    int error = 0;
};

// An existing sidecar is only ever edited when it is a regular file that reads safely; a link, a
// pipe or a device is neither read nor replaced. Without one, the new-sidecar packet.
EditableSidecar openForEdit(const QString &sidecar)
{
    EditableSidecar result;
    // Its bytes would name another file.
    if (!FileNames::isExact(sidecar)) {
        result.path = sidecar;
        result.refusal = XMPStore::Refusal::notExactName;
        return result;
    }
    const std::optional<QString> existing = XMPStore::existingSidecar(sidecar);
    result.path = existing.value_or(sidecar);
    if (!existing) {
        // Parsed without its blanks, to go with the pretty layout that remains set in the result.
        result.document = XMPStore::parseDocument(
            XMPStore::newSidecarPacket(), XMPStore::Form::plain, &result.refusal);
        return result;
    }
    const std::optional<QByteArray> bytes
        = XMPStore::readFile(result.path, &result.refusal, &result.error);
    if (!bytes)
        return result;
    // Keeps the blanks, so an edit changes little besides the properties it sets.
    result.document = XMPStore::parseDocument(*bytes, XMPStore::Form::preserveAll, &result.refusal);
    // A file that began without an XML declaration is written back without one.
    result.layout = startsWithDeclaration(*bytes) ? XMPStore::Layout::own
                                                  : XMPStore::Layout::ownWithoutDeclaration;
    return result;
}

} // namespace

// Sets the marks in an existing sidecar or in a new one, leaving other properties in place.
// Nothing reaches the disk until the final write, so a refusal or a failed serialization leaves
// the file as it was.
XMPStore::WriteResult XMPStore::writeMarks(
    const XMPMarkValues &values, const QString &sidecar, Turn turn)
{
    WriteResult result;
    const EditableSidecar opened = openForEdit(sidecar);
    const QString &path = opened.path;
    // Logs the short text, puts the longer message in the result and returns it, so each refusal
    // can leave in one statement.
    const auto refuse = [&](Refusal refusal, const QString &logText) {
        logFileError(logText, path);
        result.status = WriteResult::Status::refused;
        result.refusal = refusal;
        result.message = refusalMessage(path, refusal, opened.error);
        return result;
    };
    if (!opened.document)
        return refuse(
            opened.refusal, opened.refusal == Refusal::notExactName ? kNotExactName : kUnreadable);
    const XMLDocument &document = opened.document;
    const Layout layout = opened.layout;

    const QList<xmlNode *> found = descriptions(document.get());
    if (found.isEmpty())
        return refuse(Refusal::noDescription, kNoDescription);
    // New values go on the first description, while setProperty() clears old copies from the whole
    // list.
    xmlNode *target = found.first();
    const QString xmpPrefix = QStringLiteral("xmp");
    const QString pmPrefix = QStringLiteral("photomechanic");

    // A rejection another tool wrote (a rating below zero) is not a mark Kavlo has: it reads as
    // no stars and stays as it is until the user gives the photo stars.
    const std::optional<qint64> storedRating
        = strictInteger(propertyValue(found, QStringLiteral("Rating"), xmpNamespace()));
    // With -1 stored and no stars given, the rating, its percentage and the stars piece of Prefs
    // are left alone. With three stars given, the rejection is overwritten.
    const bool keepsRejection = values.rating == 0 && storedRating && *storedRating < 0;
    if (!keepsRejection) {
        // storedRating was read before this call replaces the property, so the comparison that
        // follows still sees the old stars. RatingPercent is updated only where it already exists:
        // a change to three stars makes it 50.
        setProperty(found, target, QStringLiteral("Rating"), xmpNamespace(), xmpPrefix,
            decimal(values.rating));
        // Windows' percentage beside the stars follows them when they change; with no stars it
        // goes.
        if ((!storedRating || *storedRating != values.rating)
            && propertyValue(found, QStringLiteral("RatingPercent"), microsoftPhotoNamespace()))
            setProperty(found, target, QStringLiteral("RatingPercent"), microsoftPhotoNamespace(),
                QStringLiteral("MicrosoftPhoto"), ratingPercent(values.rating));
    }
    // Class 0 has no label, so the property is removed, while ColorClass below is still written as
    // 0.
    setProperty(found, target, QStringLiteral("Label"), xmpNamespace(), xmpPrefix,
        xmpLabelName(values.colorClass));
    setProperty(found, target, QStringLiteral("ColorClass"), photoMechanicNamespace(), pmPrefix,
        decimal(values.colorClass));
    setProperty(found, target, QStringLiteral("Tagged"), photoMechanicNamespace(), pmPrefix,
        values.tagged ? QStringLiteral("True") : QStringLiteral("False"));

    // Under any other Turn value, Rotation and Orientation stay as the file has them.
    if (turn == Turn::write) {
        const std::optional<QString> orientation = values.orientation
            ? std::optional<QString>(decimal(*values.orientation))
            : std::nullopt;
        // A turned photo gets its Rotation, and an Orientation only when it is known; otherwise
        // one already in the file remains.
        if (values.rotation != 0) {
            setProperty(found, target, QStringLiteral("Rotation"), kavloNamespace(),
                QStringLiteral("kavlo"), decimal(values.rotation));
            if (orientation)
                setProperty(found, target, QStringLiteral("Orientation"), tiffNamespace(),
                    QStringLiteral("tiff"), orientation);
        } else if (propertyValue(found, QStringLiteral("Rotation"), kavloNamespace())) {
            // The turn went back to zero and the file still records one. The Orientation goes with
            // it, being replaced by the known value or removed. A file without Rotation never gets
            // here, so its Orientation is not touched.
            setProperty(found, target, QStringLiteral("Rotation"), kavloNamespace(),
                QStringLiteral("kavlo"), std::nullopt);
            setProperty(found, target, QStringLiteral("Orientation"), tiffNamespace(),
                QStringLiteral("tiff"), orientation);
        }
    }

    if (const std::optional<QString> prefs
        = propertyValue(found, QStringLiteral("Prefs"), photoMechanicNamespace())) {
        // Unlike in readMarks(), empty pieces are kept, so the positions do not shift when the
        // text is joined again.
        QStringList pieces = prefs->split(QLatin1Char(':'));
        // Prefs is refreshed only when present and at least three pieces long, and later pieces
        // are preserved: "0:2:3:7" for a tagged photo of class 4 with five stars becomes
        // "1:4:5:7".
        if (pieces.size() >= 3) {
            pieces[0] = values.tagged ? QStringLiteral("1") : QStringLiteral("0");
            pieces[1] = decimal(values.colorClass);
            if (!keepsRejection)
                pieces[2] = decimal(values.rating);
            setProperty(found, target, QStringLiteral("Prefs"), photoMechanicNamespace(), pmPrefix,
                pieces.join(QLatin1Char(':')));
        }
    }

    const QByteArray bytes = serialize(document.get(), layout);
    // Empty bytes mean that serializing failed. Reporting EIO without calling write() keeps the
    // sidecar from being replaced by an empty file.
    const AtomicFile::Result written = bytes.isEmpty()
        ? AtomicFile::Result { false, EIO, QString() }
        : AtomicFile::write(path, bytes);
    if (!written) {
        result.status = WriteResult::Status::failed;
        result.message = kWriteFailed + systemErrorText(written.error);
        logFileError(result.message, path);
    }
    return result;
}

// Hands the document, or that of a new packet when no sidecar exists, to `edit` and saves it if
// the callback returns true. The document stays owned here, so the callback must neither free it
// nor keep pointers into it. False covers a refused file, a declined edit and a failed write
// alike, without telling them apart.
bool XMPStore::editSidecar(const QString &sidecar, const std::function<bool(xmlDoc *)> &edit)
{
    const EditableSidecar opened = openForEdit(sidecar);
    if (!opened.document || !edit(opened.document.get()))
        return false;
    const QByteArray bytes = serialize(opened.document.get(), opened.layout);
    return !bytes.isEmpty() && AtomicFile::write(opened.path, bytes);
}
