#pragma once

#include "marks/JPEGLayout.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The refusals of the JPEG XMP writer. Each leaves the file as it was.
enum class JPEGXMPError {
    notJPEG,  // "no es un JPG válido"
    extended, // "usa XMP extendido (no se modifica por seguridad)"
    tooBig,   // "los datos no caben en la cabecera del JPG"
    unsafe,   // "estructura poco habitual (no se modifica por seguridad)"
    verify,   // "la comprobación de seguridad falló: no se ha tocado el archivo"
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
// Otherwise the file is rebuilt in memory with the new segment in place of the old one (or after
// the leading APP0 and APP1 segments), checked (segments walked again, image data byte for byte,
// decoded), written to a hidden ".kavlo-<UUID>.tmp" beside it with the file's mode and "user."
// attributes (the marks attribute among them), and renamed over the file. Files that cannot be
// handled safely are refused and left untouched, and no temporary file stays behind. In every
// successful case the file keeps its modification time.
//
// Synchronous, on the caller's thread: never the main thread.
JPEGXMPResult writeJPEGXMP(const QByteArray &xmlText, const QString &path);

// The packet for a UTF-8 XML text: the "<?xpacket begin" header, the text, padding (99 spaces and
// a line feed, repeated) and the "<?xpacket end="w"?>" trailer. With a size, padded to exactly
// that many bytes (nothing when header, text and trailer alone are longer); without one, 4096
// bytes of padding.
std::optional<QByteArray> xmpPacketData(const QByteArray &xmlText,
                                        std::optional<qint64> size = std::nullopt);

// Called in a rebuild with the temporary file's path just before it replaces the JPEG; returning
// false makes the replacement fail as a failed rename would. Only tests set this.
void setBeforeJPEGReplaceHookForTesting(std::function<bool(const QString &tempPath)> hook);
