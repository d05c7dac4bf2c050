/*
 * Gives decoders one read-only pointer and size over bytes that come from a mapped file, a small
 * file read whole, or a caller's array. The mapping or the byte array is shared by copies and
 * lives until the last of them goes.
 */
#include "platform/imageio/ImageBytes.h"

#include "platform/files/FileNames.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr off_t smallFileSize = 64 * 1024;

} // namespace

// Unmaps when the last ImageBytes sharing it goes; a failed mapping leaves MAP_FAILED and is not
// unmapped.
struct ImageBytes::Mapping
{
    void *address = MAP_FAILED;
    size_t length = 0;

    ~Mapping()
    {
        if (address != MAP_FAILED)
            ::munmap(address, length);
    }
};

std::optional<ImageBytes> ImageBytes::map(const QString &path)
{
    const QByteArray name = FileNames::encode(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info
    {
    };
    // mmap refuses a length of zero, and pipes or devices have no size to rely on.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        ::close(fd);
        return std::nullopt;
    }
    // Small files are read in one call: cheaper than mapping, faulting in and unmapping a few
    // pages, and no more than their header would cost anyway.
    if (info.st_size <= smallFileSize) {
        QByteArray contents(qsizetype(info.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        // A read may return less than asked, so it goes on until the buffer is full. A file that
        // shrank meanwhile ends the loop early and is truncated to what arrived.
        while (done < contents.size()) {
            const ssize_t got = ::read(fd, contents.data() + done, size_t(contents.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        ::close(fd);
        if (done <= 0)
            return std::nullopt;
        contents.truncate(done);
        return fromByteArray(contents);
    }
    auto mapping = std::make_shared<Mapping>();
    mapping->length = size_t(info.st_size);
    // The mapping stays valid after the descriptor is closed.
    mapping->address = ::mmap(nullptr, mapping->length, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapping->address == MAP_FAILED)
        return std::nullopt;
    ImageBytes bytes;
    bytes.m_data = static_cast<const uchar *>(mapping->address);
    bytes.m_size = qsizetype(mapping->length);
    bytes.m_mapping = std::move(mapping);
    return bytes;
}

ImageBytes ImageBytes::fromByteArray(const QByteArray &bytes)
{
    ImageBytes result;
    result.m_bytes = bytes;
    // Taken from the member, whose buffer this object keeps alive, not from the parameter.
    result.m_data = reinterpret_cast<const uchar *>(result.m_bytes.constData());
    result.m_size = result.m_bytes.size();
    return result;
}

QByteArray ImageBytes::copy(qsizetype offset, qsizetype length) const
{
    if (offset < 0 || offset >= m_size || length <= 0)
        return {};
    // Subtracting avoids an overflow of offset + length: with 100 bytes, offset 90 and length 50
    // give 10.
    length = qMin(length, m_size - offset);
    return QByteArray(reinterpret_cast<const char *>(m_data + offset), length);
}

QByteArray ImageBytes::view(qsizetype offset, qsizetype length) const
{
    if (offset < 0 || offset >= m_size || length <= 0)
        return {};
    length = qMin(length, m_size - offset);
    return QByteArray::fromRawData(reinterpret_cast<const char *>(m_data + offset), length);
}
