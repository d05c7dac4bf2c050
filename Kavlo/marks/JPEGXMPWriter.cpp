#include "marks/JPEGXMPWriter.h"

#include "marks/JPEGResources.h"
#include "marks/MarksStore.h"
#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"
#include "platform/imageio/ImageSource.h"
#include "platform/queue/SerialQueue.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 kMaxPacketBytes = 65504;
constexpr qint64 kDefaultPadding = 4096;

const QByteArray &packetHeader()
{
    static const QByteArray header(
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>");
    return header;
}

const QByteArray &packetTrailer()
{
    static const QByteArray trailer("<?xpacket end=\"w\"?>");
    return trailer;
}

std::mutex &hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<bool(const QString &)> &replaceHook()
{
    static std::function<bool(const QString &)> hook;
    return hook;
}

JPEGXMPResult refused(JPEGXMPError error)
{
    JPEGXMPResult result;
    result.refusal = error;
    return result;
}

JPEGXMPResult systemFailure(int error)
{
    JPEGXMPResult result;
    result.systemError = error != 0 ? error : EIO;
    return result;
}

// Closes a descriptor when it goes out of scope.
class Descriptor final
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor() { close(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    // 0, or the errno of a failed close.
    int close()
    {
        if (m_fd < 0)
            return 0;
        const int status = ::close(m_fd);
        m_fd = -1;
        return status == 0 ? 0 : errno;
    }

private:
    int m_fd = -1;
};

int openFile(const QString &path, int flags, mode_t mode = 0)
{
    const QByteArray name = FileNames::encode(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAllAt(int fd, const char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        size -= written;
        offset += written;
    }
    return true;
}

bool readAllAt(int fd, char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size_t(size), off_t(offset));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0) {
            errno = EIO;
            return false;
        }
        data += got;
        size -= got;
        offset += got;
    }
    return true;
}

void restoreModificationTime(int fd, const std::optional<timespec> &modified)
{
    if (!modified)
        return;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = *modified;
    ::futimens(fd, times); // failing to restore the time never fails the write
}

// One change to the segments before the start of scan: `bytes` in place of `span` (at its start
// when it is empty).
struct Splice
{
    JPEGLayout::Range span;
    QByteArray bytes;

    qint64 shift() const { return qint64(bytes.size()) - (span.end - span.start); }
};

// The bytes before the start of scan with the splices (in file order, none overlapping) made.
QByteArray splicedHead(const QByteArray &header, qint64 scan, const QList<Splice> &splices)
{
    QByteArray head;
    qint64 copied = 0;
    for (const Splice &splice : splices) {
        head.append(header.constData() + copied, qsizetype(splice.span.start - copied));
        head.append(splice.bytes);
        copied = splice.span.end;
    }
    head.append(header.constData() + copied, qsizetype(scan - copied));
    return head;
}

// Copies `length` bytes from `from` in one file to `to` in another a chunk at a time, in the
// kernel where it can (copy_file_range), else through one buffer of 1 MiB: the image data of a
// large JPEG never lies whole in memory. False with errno set when a read or write fails, and
// EAGAIN when the source ends early (it shrank while it was copied).
bool copyRange(int source, qint64 from, int target, qint64 to, qint64 length)
{
    constexpr qint64 kChunk = qint64(1) << 20;
    bool inKernel = true;
    std::vector<char> buffer;
    while (length > 0) {
        const qint64 want = std::min(length, inKernel ? qint64(16) * kChunk : kChunk);
        if (inKernel) {
            off_t in = off_t(from);
            off_t out = off_t(to);
            const ssize_t copied = ::copy_file_range(source, &in, target, &out, size_t(want), 0);
            if (copied < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                    || errno == EBADF || errno == ETXTBSY) {
                    inKernel = false;
                    continue;
                }
                return false;
            }
            if (copied == 0) {
                errno = EAGAIN;
                return false;
            }
            from += copied;
            to += copied;
            length -= copied;
            continue;
        }
        if (buffer.empty())
            buffer.resize(size_t(kChunk));
        const ssize_t got = ::pread(source, buffer.data(), size_t(want), off_t(from));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0) {
            errno = EAGAIN;
            return false;
        }
        if (!writeAllAt(target, buffer.data(), got, to))
            return false;
        from += got;
        to += got;
        length -= got;
    }
    return true;
}

// Whether the splices leave every offset the file's segments hold pointing where it did. The
// multi-picture index counts its offsets to the later images from its own segment, so nothing
// after its start may change size; an ICC profile or any other APP2 segment holds no offsets
// and may lie anywhere.
bool splicesKeepOffsets(const JPEGLayout &layout, const QList<Splice> &splices)
{
    for (const Splice &splice : splices) {
        if (layout.mpfOffset && *layout.mpfOffset < splice.span.end && splice.shift() != 0)
            return false;
    }
    return true;
}

// The splices of the APP13 segments that bring the file's Photoshop resources to what `edit`
// makes of them: the first segment replaced by the new ones, the others removed. None when the
// file has no such segment or the edit leaves the resources as they are.
QList<Splice> resourceSplices(
    const QByteArray &header, const JPEGLayout &layout, const JPEGResourcesEdit &edit)
{
    if (!edit)
        return {};
    const QList<JPEGLayout::Range> segments = photoshopSegments(header, layout);
    if (segments.isEmpty())
        return {};
    const QByteArray resources = photoshopResources(header, segments);
    const std::optional<QByteArray> changed = edit(resources);
    if (!changed || *changed == resources)
        return {};
    QList<Splice> splices;
    for (const JPEGLayout::Range &segment : segments)
        splices.append(Splice { segment, {} });
    splices.first().bytes = photoshopSegmentBytes(*changed);
    return splices;
}

// An APP1 segment around a payload; nothing when it is too long for one.
std::optional<QByteArray> app1Segment(const QByteArray &payload)
{
    const qint64 segmentLength = 2 + qint64(payload.size());
    if (segmentLength > 0xFFFF)
        return std::nullopt;
    QByteArray segment;
    segment.reserve(qsizetype(segmentLength + 2));
    segment.append(char(0xFF));
    segment.append(char(0xE1));
    segment.append(char((segmentLength >> 8) & 0xFF));
    segment.append(char(segmentLength & 0xFF));
    segment.append(payload);
    return segment;
}

// The temporary file passes every check: it begins with the head the rebuild wrote, its
// segments walk and end at the start of scan where the rebuild put it, and the image reader opens
// it and reads its header. Only the segments are read; the image data is not decoded: it was
// copied from the file as it stands, so a decode would only tell about the file as it already
// was.
bool verified(const QString &temp, const QByteArray &head)
{
    const std::optional<QByteArray> written = readJPEGHeader(temp);
    if (!written || !written->startsWith(head))
        return false;
    const std::optional<JPEGLayout> layout = scanJPEGSegments(*written);
    if (!layout || layout->scanOffset != qint64(head.size()))
        return false;
    const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(temp);
    return source && source->count() >= 1 && source->properties(0);
}

// Whether every "user." attribute of the file is on the copy with the same value.
bool attributesCopied(const QString &from, const QString &to)
{
    const ExtendedAttributes::Names names = ExtendedAttributes::list(from);
    if (names.status == ExtendedAttributes::Status::NotSupported)
        return true;
    if (names.status != ExtendedAttributes::Status::Ok)
        return false;
    for (const QString &name : names.names) {
        const ExtendedAttributes::Value original = ExtendedAttributes::get(from, name);
        if (!original.isOk())
            continue;
        const ExtendedAttributes::Value copy = ExtendedAttributes::get(to, name);
        if (!copy.isOk() || copy.data != original.data)
            return false;
    }
    return true;
}

void syncFolder(const QString &folder)
{
    const Descriptor fd(openFile(folder, O_RDONLY | O_DIRECTORY));
    if (fd.isValid())
        ::fsync(fd.get());
}

thread_local FolderSyncs *currentFolderSyncs = nullptr;

// The folder's entries reach the disk now, or with the batch of this thread's writes.
void syncFolderOrDefer(const QString &folder)
{
    if (currentFolderSyncs)
        currentFolderSyncs->add(folder);
    else
        syncFolder(folder);
}

// Rebuilds the JPEG into a hidden temporary file beside it: the segments before the start of
// scan with the splices made, then the image data copied from the file a chunk at a time. The
// file must still hold the segments `header` holds, as its layout is the one the rebuild follows.
// The temporary gets the JPEG's mode, owner (when allowed) and attributes, is checked, synced,
// renamed over the JPEG and given back the JPEG's modification time.
JPEGXMPResult rebuildFile(const QString &path, const QByteArray &header, const JPEGLayout &layout,
    const QList<Splice> &splices, const struct stat &original,
    const std::optional<timespec> &modified)
{
    const Descriptor source(openFile(path, O_RDONLY));
    if (!source.isValid())
        return systemFailure(errno);
    struct stat info
    {
    };
    if (::fstat(source.get(), &info) != 0)
        return systemFailure(errno);
    const qint64 size = info.st_size;
    const qint64 scan = layout.scanOffset;
    // The segments walk stops at the start of scan, having looked at its marker and length.
    const qint64 walked = std::min(scan + 4, qint64(header.size()));
    if (size < walked)
        return refused(JPEGXMPError::notJPEG);
    {
        QByteArray current(qsizetype(walked), Qt::Uninitialized);
        if (!readAllAt(source.get(), current.data(), walked, 0))
            return systemFailure(errno);
        if (QByteArrayView(current) != QByteArrayView(header).first(qsizetype(walked)))
            return refused(JPEGXMPError::notJPEG);
    }
    const QByteArray head = splicedHead(header, scan, splices);

    const QFileInfo fileInfo(path);
    const QString temp = fileInfo.dir().filePath(QStringLiteral(".kavlo-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tmp"));
    const QByteArray tempName = FileNames::encode(temp);

    Descriptor fd(openFile(temp, O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (!fd.isValid())
        return systemFailure(errno);
    const auto abandon = [&](const JPEGXMPResult &failure) {
        fd.close();
        ::unlink(tempName.constData());
        return failure;
    };
    if (!writeAllAt(fd.get(), head.constData(), head.size(), 0))
        return abandon(systemFailure(errno));
    if (!copyRange(source.get(), scan, fd.get(), qint64(head.size()), size - scan))
        return abandon(systemFailure(errno));
    // A file that grew while it was copied is copied again by nobody: refuse it.
    char extra = 0;
    if (::pread(source.get(), &extra, 1, off_t(size)) > 0)
        return abandon(systemFailure(EAGAIN));
    if (original.st_uid != ::geteuid() || original.st_gid != ::getegid()) {
        // Only a privileged process (or the owner, for a group of its own) may hand the file
        // back; otherwise the writer keeps it.
        const int status = ::fchown(fd.get(), original.st_uid, original.st_gid);
        Q_UNUSED(status);
    }
    if (::fchmod(fd.get(), original.st_mode & 07777) != 0)
        return abandon(systemFailure(errno));
    if (::fsync(fd.get()) != 0)
        return abandon(systemFailure(errno));
    if (!verified(temp, head))
        return abandon(refused(JPEGXMPError::verify));
    // Until it has replaced the JPEG, the temporary file stays open and keeps the time it was
    // written at: a clearing of stale temporaries in this process passes over a file it holds
    // open, and one in another process judges it by that time, not by the JPEG's older one.

    // The attributes are copied and the file renamed on the attribute queue, so that no marks
    // attribute written meanwhile lands on the file that is about to go.
    JPEGXMPResult result;
    MarksStore::xattrQueue().sync([&] {
        ExtendedAttributes::copyAll(path, temp);
        if (!attributesCopied(path, temp)) {
            result = refused(JPEGXMPError::verify);
            return;
        }
        {
            std::lock_guard lock(hookMutex());
            if (replaceHook() && !replaceHook()(temp)) {
                result = systemFailure(EIO);
                return;
            }
        }
        if (::rename(tempName.constData(), FileNames::encode(path).constData()) != 0)
            result = systemFailure(errno);
    });
    if (!result.ok())
        return abandon(result);
    // The data reached the disk with the fsync above: closing now cannot lose any of it.
    restoreModificationTime(fd.get(), modified);
    fd.close();
    syncFolderOrDefer(fileInfo.absolutePath());
    return result;
}

// Overwrites the packet area of the XMP segment, after checking that the segment is still where
// the header said; nothing (and nothing written) when it is not.
std::optional<JPEGXMPResult> writeInPlace(const QString &path, const QByteArray &header,
    const JPEGLayout::Range &segment, qint64 packetStart, const QByteArray &packet,
    const std::optional<timespec> &modified)
{
    Descriptor fd(openFile(path, O_RDWR));
    if (!fd.isValid())
        return systemFailure(errno);
    const qint64 headSize = packetStart - segment.start;
    QByteArray current(qsizetype(headSize), Qt::Uninitialized);
    struct stat info
    {
    };
    if (::fstat(fd.get(), &info) != 0)
        return systemFailure(errno);
    if (info.st_size < segment.end || !readAllAt(fd.get(), current.data(), headSize, segment.start)
        || current != header.mid(qsizetype(segment.start), qsizetype(headSize)))
        return std::nullopt;
    if (!writeAllAt(fd.get(), packet.constData(), packet.size(), packetStart))
        return systemFailure(errno);
    if (::fsync(fd.get()) != 0)
        return systemFailure(errno);
    restoreModificationTime(fd.get(), modified);
    if (const int error = fd.close(); error != 0)
        return systemFailure(error);
    return JPEGXMPResult();
}

} // namespace

QString JPEGXMPErrors::message(JPEGXMPError error)
{
    switch (error) {
    case JPEGXMPError::notJPEG:
        return QStringLiteral("no es un JPG válido");
    case JPEGXMPError::extended:
        return QStringLiteral("usa XMP extendido (no se modifica por seguridad)");
    case JPEGXMPError::tooBig:
        return QStringLiteral("los datos no caben en la cabecera del JPG");
    case JPEGXMPError::unsafe:
        return QStringLiteral("estructura poco habitual (no se modifica por seguridad)");
    case JPEGXMPError::verify:
        return QStringLiteral("la comprobación de seguridad falló: no se ha tocado el archivo");
    }
    return {};
}

QString JPEGXMPResult::message() const
{
    if (refusal)
        return JPEGXMPErrors::message(*refusal);
    if (systemError != 0)
        return systemErrorText(systemError);
    return {};
}

std::optional<QByteArray> xmpPacketData(const QByteArray &xmlText, std::optional<qint64> size)
{
    const qint64 fixed
        = qint64(packetHeader().size()) + qint64(xmlText.size()) + qint64(packetTrailer().size());
    qint64 padding = kDefaultPadding;
    if (size) {
        if (fixed > *size)
            return std::nullopt;
        padding = *size - fixed;
    }
    QByteArray packet;
    packet.reserve(qsizetype(fixed + padding));
    packet.append(packetHeader());
    packet.append(xmlText);
    for (qint64 i = 0; i < padding; ++i)
        packet.append(i % 100 == 99 ? '\n' : ' ');
    packet.append(packetTrailer());
    return packet;
}

namespace {

// The packet written with the EXIF segment and the Photoshop resources changed by their edits (an
// empty edit changes nothing) in the same write.
JPEGXMPResult writeEdited(const QByteArray &xmlText, const QString &givenPath,
    const ExifEdit &exifEdit, const JPEGResourcesEdit &resources)
{
    // A link is followed: the file it names is the one written.
    const QString canonical = QFileInfo(givenPath).canonicalFilePath();
    const QString path = canonical.isEmpty() ? givenPath : canonical;

    struct stat original
    {
    };
    const bool known = ::stat(FileNames::encode(path).constData(), &original) == 0;
    const int statError = known ? 0 : errno;
    std::optional<timespec> modified;
    if (known)
        modified = original.st_mtim;

    // A file that cannot be opened or read is not called an invalid JPEG: the system's error
    // says what stopped the write (no permission, no such file, a disk error).
    int readError = 0;
    const std::optional<QByteArray> header = readJPEGHeader(path, &readError);
    if (!header && readError != 0)
        return systemFailure(readError);
    const std::optional<JPEGLayout> layout = header ? scanJPEGSegments(*header) : std::nullopt;
    if (!layout)
        return refused(JPEGXMPError::notJPEG);
    if (layout->hasExtendedXMP)
        return refused(JPEGXMPError::extended);

    // The EXIF segment as the edit leaves it, when it changes it.
    std::optional<Splice> exifSplice;
    if (exifEdit && layout->exifSegment) {
        const JPEGLayout::Range exif = *layout->exifSegment;
        const QByteArrayView payload = QByteArrayView(*header).sliced(
            qsizetype(exif.start + 4), qsizetype(exif.end - exif.start - 4));
        const std::optional<QByteArray> edited = exifEdit(payload);
        if (!edited)
            return refused(JPEGXMPError::unsafe);
        if (QByteArrayView(*edited) != payload) {
            const std::optional<QByteArray> segment = app1Segment(*edited);
            if (!segment)
                return refused(JPEGXMPError::tooBig);
            exifSplice = Splice { exif, *segment };
        }
    }

    const QList<Splice> resourceChanges = resourceSplices(*header, *layout, resources);

    if (layout->xmpSegment && !exifSplice && resourceChanges.isEmpty()) {
        const qint64 packetStart = layout->xmpSegment->start + 4 + xmpIdentifier().size();
        const qint64 area = layout->xmpSegment->end - packetStart;
        const std::optional<QByteArray> packet = xmpPacketData(xmlText, area);
        if (packet && qint64(packet->size()) == area) {
            if (const std::optional<JPEGXMPResult> written
                = writeInPlace(path, *header, *layout->xmpSegment, packetStart, *packet, modified))
                return *written;
        }
    }

    const std::optional<QByteArray> packet = xmpPacketData(xmlText);
    if (!packet || qint64(packet->size()) > kMaxPacketBytes)
        return refused(JPEGXMPError::tooBig);
    const QByteArray segment = *app1Segment(xmpIdentifier() + *packet);

    if (!known)
        return systemFailure(statError);
    // A file that may not be written is not replaced either, as the in-place route could not
    // open it.
    if (::faccessat(AT_FDCWD, FileNames::encode(path).constData(), W_OK, AT_EACCESS) != 0)
        return systemFailure(errno);
    const JPEGLayout::Range span = layout->xmpSegment.value_or(
        JPEGLayout::Range { layout->insertOffset, layout->insertOffset });
    QList<Splice> splices { Splice { span, segment } };
    if (exifSplice)
        splices.append(*exifSplice);
    splices.append(resourceChanges);
    // An insertion (an empty span) goes before a segment replaced at the same place.
    std::sort(splices.begin(), splices.end(), [](const Splice &a, const Splice &b) {
        return a.span.start != b.span.start ? a.span.start < b.span.start : a.span.end < b.span.end;
    });
    if (!splicesKeepOffsets(*layout, splices))
        return refused(JPEGXMPError::unsafe);

    return rebuildFile(path, *header, *layout, splices, original, modified);
}

} // namespace

JPEGXMPResult writeJPEGXMP(const QByteArray &xmlText, const QString &path)
{
    return writeEdited(xmlText, path, ExifEdit(), JPEGResourcesEdit());
}

JPEGXMPResult writeJPEGXMP(
    const QByteArray &xmlText, const QString &path, const JPEGResourcesEdit &resources)
{
    return writeEdited(xmlText, path, ExifEdit(), resources);
}

JPEGXMPResult writeJPEGXMP(const QByteArray &xmlText, const QString &path, const ExifEdit &exifEdit)
{
    return writeEdited(xmlText, path, exifEdit, JPEGResourcesEdit());
}

FolderSyncs::~FolderSyncs()
{
    syncAll();
}

void FolderSyncs::add(const QString &folder)
{
    std::lock_guard lock(m_mutex);
    m_folders.insert(folder);
}

void FolderSyncs::syncAll()
{
    QSet<QString> folders;
    {
        std::lock_guard lock(m_mutex);
        folders.swap(m_folders);
    }
    for (const QString &folder : std::as_const(folders))
        syncFolder(folder);
}

FolderSyncs::Scope::Scope(FolderSyncs &syncs)
    : m_previous(currentFolderSyncs)
{
    currentFolderSyncs = &syncs;
}

FolderSyncs::Scope::~Scope()
{
    currentFolderSyncs = m_previous;
}

void setBeforeJPEGReplaceHookForTesting(std::function<bool(const QString &)> hook)
{
    std::lock_guard lock(hookMutex());
    replaceHook() = std::move(hook);
}
