#pragma once

#include "marks/XMPMarkValues.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FolderNameIndex;
class SerialQueue;
struct _xmlDoc;
struct _xmlNode;

// An XML document of libxml2, freed with it.
struct XMLDocumentFree
{
    void operator()(_xmlDoc *document) const;
};
using XMLDocument = std::unique_ptr<_xmlDoc, XMLDocumentFree>;

// Whether raw bytes must not be parsed as XML: they hold a document type or entity declaration,
// declare an encoding other than UTF-8 or UTF-16, or hide "<!" in UTF-16 (or in another wide or
// non-ASCII encoding that such a check cannot see through), or have more elements, or an element
// more attributes, than XMP ever needs (XMLLimits). Applied to every XMP document before any
// parse.
bool isUnsafeXML(const QByteArray &bytes);

// Records a file failure in the "archivos" log; the path is withheld.
void logFileError(const QString &message, const QString &path = {});

// The one owner of the application's XMP sidecars: its queue ("com.morvek.kavlo.xmp") carries
// every sidecar write (marks, IPTC fields, positions), one at a time; it reads and writes the
// marks properties and offers the safe loading and editing of sidecars.
//
// Marks live in the properties other tools read: "Rating" and "Label" (XMP basic),
// "ColorClass", "Tagged" and "Prefs" (Photo Mechanic), "Orientation" (TIFF), and the turn in the
// application's own "Rotation". A rating below zero (another tool's rejection) reads as no stars
// and is kept until stars are set; Windows' "RatingPercent", where a sidecar has it, follows a
// changed rating (1, 25, 50, 75, 99 for one to five stars; removed for none). Sidecars are edited
// in place, namespace-aware: everything else in them, and their layout, is kept. Documents are
// parsed only after isUnsafeXML(), without network access, DTD loading or entity substitution, and
// up to 16 MiB.
//
// On Linux a sidecar may be spelled "IMG_1.XMP": the sidecar of a photo is found without regard
// to letter case, and written where it is found; a new one is made only when there is none.
class XMPStore final
{
public:
    static XMPStore &shared();
    ~XMPStore();

    SerialQueue &queue();

    static constexpr qint64 maxBytes = 16777216;

    static const QString &xmpNamespace();
    static const QString &photoMechanicNamespace();
    static const QString &kavloNamespace();
    static const QString &tiffNamespace();
    static const QString &rdfNamespace();
    // Windows' photo properties ("RatingPercent").
    static const QString &microsoftPhotoNamespace();

    // How a document is parsed: `preserveAll` keeps every blank between elements, so that the
    // document is written back with its own layout.
    enum class Form {
        plain,
        preserveAll,
    };

    // Whether a marks write sets the turn ("Rotation" and "Orientation") or leaves it as it is,
    // for a photo that shares its sidecar with another whose image the turn describes.
    enum class Turn {
        write,
        leave,
    };

    // Why a sidecar is not read, or left as it is instead of being written.
    enum class Refusal {
        none,
        // A link, a pipe, a device or a folder: never read nor written through.
        notRegularFile,
        unreadable,
        tooLarge,
        // isUnsafeXML(): a declaration, a foreign encoding, or more elements or attributes
        // than are ever read.
        unsafe,
        // Does not parse (truncated, a prefix used without a declaration...).
        notXML,
        noDescription,
        // The path is text that names no file (FileNames::isExact()): its bytes would reach
        // another one.
        notExactName,
    };

    struct WriteResult
    {
        enum class Status {
            written,
            // The sidecar was left untouched on purpose: a link or special file, unreadable,
            // unsafe, not XML, without a description element or named by text that names no
            // file (logged). The marks were not
            // stored in it: this is a failure too, and `message` says so.
            refused,
            // Writing the file failed (logged); the old sidecar is untouched.
            failed,
        };
        Status status = Status::written;
        Refusal refusal = Refusal::none;
        // For a refused or failed write, what went wrong in the user's words.
        QString message;

        explicit operator bool() const { return status == Status::written; }
    };

    // The marks of a sidecar; nothing when it does not exist, cannot be read safely or has no
    // description element. Any thread. `names`, when given, finds the sidecar (see
    // existingSidecar()).
    std::optional<XMPMarkValues> readMarks(
        const QString &sidecar, FolderNameIndex *names = nullptr) const;
    // Creates or updates the sidecar with the values. Run it on queue().
    WriteResult writeMarks(
        const XMPMarkValues &values, const QString &sidecar, Turn turn = Turn::write);
    // Loads the sidecar (or a new packet), runs `edit` on it and, when that returns true, writes
    // it back. True when the sidecar was written. Run it on queue().
    bool editSidecar(const QString &sidecar, const std::function<bool(_xmlDoc *)> &edit);

    // The parsed document of a file; nothing when it is not a regular file (links are not
    // followed), cannot be read, is empty, larger than maxBytes, unsafe or not XML (a prefix
    // used without a declaration included). `refusal`, when given, receives the reason.
    static XMLDocument loadDocument(
        const QString &path, Form form = Form::plain, Refusal *refusal = nullptr);
    // The same for bytes.
    static XMLDocument parseDocument(
        const QByteArray &bytes, Form form = Form::plain, Refusal *refusal = nullptr);

    // The bytes of a regular file, read without following a link and without waiting on a pipe
    // or a device; nothing when it is anything else, cannot be read or is larger than maxBytes
    // (`refusal` then says which, `error` the system's error number where there is one).
    static std::optional<QByteArray> readFile(
        const QString &path, Refusal *refusal = nullptr, int *error = nullptr);
    // The words for the user when a sidecar was refused: its name, why, and that it was left
    // as it was.
    static QString refusalMessage(const QString &path, Refusal refusal, int error = 0);
    // Its elements named "Description" (in any namespace), in document order.
    static QList<_xmlNode *> descriptions(_xmlDoc *document);
    // The text of a property: an attribute of a description element (as it is), else the
    // trimmed text of a child element; the first description that has it wins.
    static std::optional<QString> propertyValue(
        const QList<_xmlNode *> &descriptions, const QString &name, const QString &namespaceURI);
    // Removes the property from every description element and, given a value, sets it as an
    // attribute of `target`, declaring `preferredPrefix` (with a suffix when that prefix is
    // taken by another namespace) when no prefix is in scope for the namespace.
    static void setProperty(const QList<_xmlNode *> &descriptions, _xmlNode *target,
        const QString &name, const QString &namespaceURI, const QString &preferredPrefix,
        const std::optional<QString> &value);

    // The packet a new sidecar starts from.
    static QByteArray newSidecarPacket();
    // Where the sidecar `path` is: `path` itself when it exists, else an entry of its folder
    // whose name matches without regard to letter case; nothing when there is none. Work over
    // many photos passes its index of folder names, which lists each folder once.
    static std::optional<QString> existingSidecar(
        const QString &path, FolderNameIndex *names = nullptr);
    // How a document is written out: as it was laid out (with or without the XML declaration
    // it started with), or indented, for a new sidecar.
    enum class Layout {
        own,
        ownWithoutDeclaration,
        pretty,
    };
    static QByteArray serialize(_xmlDoc *document, Layout layout);

private:
    XMPStore();
    struct Private;
    std::unique_ptr<Private> d;
};
