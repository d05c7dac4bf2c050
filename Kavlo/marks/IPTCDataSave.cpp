// Writing IPTC values into a photo's files: its sidecar and the XMP packets of its JPEG files.

#include "marks/IPTCData.h"

#include "marks/FileKinds.h"
#include "marks/IPTCTarget.h"
#include "marks/JPEGXMPWriter.h"
#include "marks/XMLNodes.h"
#include "marks/XMPEditing.h"
#include "marks/XMPPacket.h"
#include "platform/files/SystemErrorText.h"
#include "platform/imageio/IptcRecord.h"
#include "platform/queue/SerialQueue.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <libxml/tree.h>

#include <functional>

namespace {

const QString kSidecarFailed = QStringLiteral(": no se pudo guardar");
const QString kInvalidXMP = QStringLiteral("XMP no válido");

bool isJPEG(const QString &path)
{
    return FileKinds::jpegExtensions().contains(FileKinds::lowerExtension(path));
}

// A packet that holds no XMP at all: nothing but its xpacket wrapper, blanks and zero bytes.
bool isEmptyPacket(const QByteArray &packet)
{
    static const QRegularExpression wrapper(QStringLiteral("<\\?xpacket[^>]*\\?>"));
    QString rest = QString::fromUtf8(packet);
    rest.remove(wrapper);
    rest.remove(QChar(0));
    rest.remove(QChar(0xFEFF));
    return rest.trimmed().isEmpty();
}

// A document made of x:xmpmeta and rdf:RDF elements alone, without any property.
bool holdsNothing(xmlDoc *document)
{
    const std::function<bool(xmlNode *)> empty = [&empty](xmlNode *node) {
        for (xmlNode *child = node; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            if (!XMLNodes::equals(child->name, "xmpmeta") && !XMLNodes::equals(child->name, "RDF"))
                return false;
            if (child->properties && !XMLNodes::equals(child->name, "xmpmeta"))
                return false;
            if (!empty(child->children))
                return false;
        }
        return true;
    };
    return empty(document->children);
}

// The document a JPEG's fields are merged into: its own packet, or the empty skeleton when it has
// none. A packet that is there but cannot be read safely gives nothing: writing a fresh packet
// over it would throw away everything else it holds (ratings, labels, positions, other tools'
// data).
std::optional<XMLDocument> jpegDocument(const QByteArray &header, const JPEGLayout &layout)
{
    if (layout.xmpSegment) {
        const qint64 start = layout.xmpSegment->start + 4 + xmpIdentifier().size();
        QByteArray packet = header.mid(qsizetype(start), qsizetype(layout.xmpSegment->end - start));
        while (packet.endsWith('\0'))
            packet.chop(1);
        if (!isEmptyPacket(packet)) {
            XMLDocument document = XMPStore::parseDocument(packet, XMPStore::Form::preserveAll);
            if (!document)
                return std::nullopt;
            if (!xmpDescriptions(document.get()).isEmpty())
                return document;
            if (!holdsNothing(document.get()))
                return std::nullopt;
        }
    }
    XMLDocument skeleton = xmpDocument(std::nullopt);
    if (!skeleton)
        return std::nullopt;
    return skeleton;
}

// Why the JPEG's packet could not be changed; nothing when it was. Its Photoshop resources are
// rewritten by `resources`, or its EXIF segment by `exifEdit`, in the same write (no caller
// changes both).
std::optional<QString> editJPEG(const std::function<bool(_xmlDoc *)> &change, const QString &path,
    const JPEGResourcesEdit &resources, const ExifEdit &exifEdit = {})
{
    int readError = 0;
    const std::optional<QByteArray> header = readJPEGHeader(path, &readError);
    if (!header && readError != 0)
        return systemErrorText(readError);
    const std::optional<JPEGLayout> layout = header ? scanJPEGSegments(*header) : std::nullopt;
    if (!layout)
        return JPEGXMPErrors::message(JPEGXMPError::notJPEG);
    if (layout->hasExtendedXMP)
        return JPEGXMPErrors::message(JPEGXMPError::extended);

    const std::optional<XMLDocument> document = jpegDocument(*header, *layout);
    if (!document || !*document || !change(document->get())
        || !xmlDocGetRootElement(document->get()))
        return kInvalidXMP;
    const QByteArray text = serializeXMPRoot(document->get());
    if (text.isEmpty())
        return kInvalidXMP;
    const JPEGXMPResult written
        = exifEdit ? writeJPEGXMP(text, path, exifEdit) : writeJPEGXMP(text, path, resources);
    if (!written)
        return written.message();
    return std::nullopt;
}

// editTargetXMP(), with each JPEG's Photoshop resources rewritten by `resources`.
QStringList editTargetFiles(const IPTCTarget &target, const std::function<bool(_xmlDoc *)> &change,
    const JPEGResourcesEdit &resources)
{
    QStringList lines;
    QStringList jpegs;
    QString firstOther;
    for (const QString &file : target.files) {
        if (isJPEG(file))
            jpegs.append(file);
        else if (firstOther.isEmpty())
            firstOther = file;
    }

    if (!firstOther.isEmpty()) {
        const QString sidecar
            = IPTCTarget::sidecarPath(target.primary.isEmpty() ? firstOther : target.primary);
        XMPStore &store = XMPStore::shared();
        bool written = false;
        store.queue().sync([&] { written = store.editSidecar(sidecar, change); });
        if (!written) {
            const QString name
                = QFileInfo(XMPStore::existingSidecar(sidecar).value_or(sidecar)).fileName();
            lines.append(name + kSidecarFailed);
        }
    }

    for (const QString &jpeg : std::as_const(jpegs)) {
        if (const std::optional<QString> failure = editJPEG(change, jpeg, resources))
            lines.append(QFileInfo(jpeg).fileName() + QStringLiteral(": ") + *failure);
    }
    return lines;
}

} // namespace

qsizetype targetXMPFileCount(const IPTCTarget &target)
{
    qsizetype count = 0;
    bool sidecar = false;
    for (const QString &file : target.files) {
        if (isJPEG(file))
            ++count;
        else
            sidecar = true;
    }
    return count + (sidecar ? 1 : 0);
}

std::optional<QString> editJPEGXMP(
    const QString &path, const std::function<bool(_xmlDoc *)> &change, const ExifEdit &exifEdit)
{
    return editJPEG(change, path, {}, exifEdit);
}

QStringList editTargetXMP(const IPTCTarget &target, const std::function<bool(_xmlDoc *)> &change)
{
    return editTargetFiles(target, change, {});
}

QStringList IPTCData::save(const QSet<IPTCKey> &keys, const IPTCTarget &target) const
{
    if (keys.isEmpty())
        return {};
    // A JPEG's IPTC record, where it has one, says what its XMP says: readers that look at the
    // record first (or at both, trusting the record when its digest says the XMP may lag) would
    // otherwise show the old values. A file without a record gets none.
    QStringList names;
    for (const IPTCKey key : keys) {
        if (const std::optional<QLatin1String> name = imageIOKey(key))
            names.append(*name);
    }
    JPEGResourcesEdit resources;
    if (!names.isEmpty()) {
        resources = [values = imageIOProperties(), names](const QByteArray &current) {
            return IptcRecord::updatedResources(current, values, names);
        };
    }
    return editTargetFiles(
        target, [this, &keys](_xmlDoc *document) { return mergeIntoXMP(keys, document); },
        resources);
}
