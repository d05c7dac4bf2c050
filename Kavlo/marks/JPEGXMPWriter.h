#pragma once

#include "marks/JPEGLayout.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// The refusals of the JPEG XMP writer. Each leaves the file as it was.
enum class JPEGXMPError {
    notJPEG, // "no es un JPG válido"
    extended, // "usa XMP extendido (no se modifica por seguridad)"
    tooBig, // "los datos no caben en la cabecera del JPG"
    unsafe, // "estructura poco habitual (no se modifica por seguridad)"
    verify, // "la comprobación de seguridad falló: no se ha tocado el archivo"
};

namespace JPEGXMPErrors {

// The refusal in the user's words.
QString message(JPEGXMPError error);

} // namespace JPEGXMPErrors

// What a JPEG XMP write came to: written, refused, or stopped by the file system.
struct JPEGXMPResult
{
    std::optional<JPEGXMPError> refusal;
    // errno of the file-system step that failed; 0 when none did.
    int systemError = 0;

    bool ok() const { return !refusal && systemError == 0; }
    explicit operator bool() const { return ok(); }
    // The refusal's message, or the system's description of the error.
    QString message() const;
};

// Puts a serialized x:xmpmeta element into the JPEG's own XMP segment, wrapped in a packet.
//
// When the file has a standard XMP segment whose packet area the new packet fills exactly (with
// its padding), only those bytes are overwritten: the file keeps its size and every other byte.
// Otherwise the file is rebuilt into a hidden ".kavlo-<UUID>.tmp" beside it: its segments up to
// the start of scan with the new segment in place of the old one (or after the leading APP0 and
// APP1 segments), then its image data copied from the file a chunk at a time, so that only the
// segments and one chunk are ever in memory, however large the file. The temporary is given the
// file's mode and "user." attributes (the marks attribute among them), checked (segments walked
// again, header read), synced and renamed over the file. The segments may come in
// any order (an ICC profile before the XMP segment, as ImageMagick writes it, among them); only a
// multi-picture index before a segment that changes size refuses the rebuild, as its offsets to
// the later images would no longer hold. Files that cannot be handled safely are refused and
// left untouched, and no temporary file stays behind. In every
// successful case the file keeps its modification time.
//
// Synchronous, on the caller's thread: never the main thread.
JPEGXMPResult writeJPEGXMP(const QByteArray &xmlText, const QString &path);

// The payload of a JPEG's EXIF segment (from "Exif" on) and what it is to become; nothing when it
// cannot be changed safely.
using ExifEdit = std::function<std::optional<QByteArray>(QByteArrayView payload)>;
// The same, with the EXIF segment changed by `exifEdit` in the same rebuild (when the file has
// one and the edit changes it): both are written or neither. A payload the edit cannot handle is
// refused as `unsafe`, one too long for a segment as `tooBig`.
JPEGXMPResult writeJPEGXMP(
    const QByteArray &xmlText, const QString &path, const ExifEdit &exifEdit);

// Given the Photoshop image resources of a JPEG's APP13 segments (joined), the resources to write
// in their place, or nothing to leave them as they are.
using JPEGResourcesEdit = std::function<std::optional<QByteArray>(const QByteArray &resources)>;

// The same, with the file's Photoshop resources rewritten by `resources` in the same write: the
// XMP segment and the APP13 segments are replaced together (a rebuild), or neither is. A file
// without such segments, or whose resources the edit leaves alone, is written as above.
JPEGXMPResult writeJPEGXMP(
    const QByteArray &xmlText, const QString &path, const JPEGResourcesEdit &resources);

// The folders of many rebuilt JPEGs, synced once each rather than after every rename. While a
// Scope is alive on a thread, the rebuilds made on that thread (whose new data are on disk before
// their rename, as always) leave the sync of their folder's entries to this object, which syncs
// every folder recorded when syncAll() is called or when it goes. Until then a crash may undo a
// rename, leaving that photo as it was: a run reports its writes only once its folders are synced.
class FolderSyncs final
{
public:
    FolderSyncs() = default;
    FolderSyncs(const FolderSyncs &) = delete;
    FolderSyncs &operator=(const FolderSyncs &) = delete;
    ~FolderSyncs();

    void add(const QString &folder);
    void syncAll();

    class Scope final
    {
    public:
        explicit Scope(FolderSyncs &syncs);
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        ~Scope();

    private:
        FolderSyncs *m_previous;
    };

private:
    std::mutex m_mutex;
    QSet<QString> m_folders;
};

// The packet for a UTF-8 XML text: the "<?xpacket begin" header, the text, padding (99 spaces and
// a line feed, repeated) and the "<?xpacket end="w"?>" trailer. With a size, padded to exactly
// that many bytes (nothing when header, text and trailer alone are longer); without one, 4096
// bytes of padding.
std::optional<QByteArray> xmpPacketData(
    const QByteArray &xmlText, std::optional<qint64> size = std::nullopt);

// Called in a rebuild with the temporary file's path just before it replaces the JPEG; returning
// false makes the replacement fail as a failed rename would. Only tests set this.
void setBeforeJPEGReplaceHookForTesting(std::function<bool(const QString &tempPath)> hook);
