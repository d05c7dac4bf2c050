#include "tether/FTPFiles.h"

#include "imaging/JpegStream.h"
#include "naming/FolderNames.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"
#include "tether/FTPRawFiles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QScopeGuard>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr qint64 compareLimit = 512LL * 1024 * 1024;

int openForReading(const QString &path)
{
    return ::open(FileNames::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

// Reads up to `size` bytes, going on after short and interrupted reads.
qint64 readFully(int fd, char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t count = ::read(fd, data + done, size_t(size - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count < 0 && done == 0 ? -1 : done;
        done += count;
    }
    return done;
}

bool sameContents(const QString &a, const QString &b)
{
    const int left = openForReading(a);
    const int right = openForReading(b);
    const auto closeBoth = qScopeGuard([left, right] {
        if (left >= 0)
            ::close(left);
        if (right >= 0)
            ::close(right);
    });
    if (left < 0 || right < 0)
        return false;
    constexpr qint64 chunk = 1024 * 1024;
    QByteArray x(chunk, Qt::Uninitialized);
    QByteArray y(chunk, Qt::Uninitialized);
    for (;;) {
        const qint64 countX = readFully(left, x.data(), chunk);
        const qint64 countY = readFully(right, y.data(), chunk);
        if (countX < 0 || countY < 0 || countX != countY)
            return false;
        if (countX == 0)
            return true;
        if (std::memcmp(x.constData(), y.constData(), size_t(countX)) != 0)
            return false;
    }
}

// The name without and with its extension split as path functions do: "a.b.jpg" gives "a.b"
// and "jpg"; a name whose only dot starts it has no extension.
std::pair<QString, QString> splitExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return { name, QString() };
    return { name.left(dot), name.mid(dot + 1) };
}

// Whether the bytes are one JPEG picture, or several one after another, each whole, followed at
// most by padding bytes 0x00 and 0xFF or by a trailer that starts no picture. The markers are
// walked from each start of image, so an end-of-image marker inside a segment (the Exif
// thumbnail's) or a cut through the image data never passes for the end. A trailer is the
// maker's or a program's own data (Photo Mechanic writes one); the pictures before it are whole,
// so the photo is.
bool endsWithWholePictures(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const qint64 size = bytes.size();
    qint64 start = 0;
    for (;;) {
        if (start + 1 >= size || data[start] != 0xFF || data[start + 1] != 0xD8)
            return false;
        const std::optional<qint64> end = JpegStream::jpegEnd(bytes, start);
        if (!end)
            return false;
        qint64 next = *end;
        while (next < size && (data[next] == 0x00 || data[next] == 0xFF)) {
            if (data[next] == 0xFF && next + 1 < size && data[next + 1] == 0xD8)
                break; // the next picture
            ++next;
        }
        if (next == size)
            return true;
        if (!(data[next] == 0xFF && next + 1 < size && data[next + 1] == 0xD8))
            return true; // a trailer after whole pictures
        start = next;
    }
}

// An entry of `folder` spelled like `name` in another letter case, the source itself aside (a
// rename that only changes the case takes no other file's name), with its status; none when
// there is none. To the photographer, and to the cards of the cameras, IMG_1.JPG and img_1.jpg
// are one name.
std::optional<QString> otherSpelling(FolderNames &names, const QString &folder, const QString &name,
    const struct stat *source, struct stat &status)
{
    const QStringList spellings = names.entries(folder, name);
    for (const QString &spelled : spellings) {
        const QString path = folder + QLatin1Char('/') + spelled;
        if (::lstat(FileNames::encode(path).constData(), &status) != 0)
            continue;
        if (source && status.st_dev == source->st_dev && status.st_ino == source->st_ino)
            continue;
        return path;
    }
    return std::nullopt;
}

// RAW and HEIF names whose uploads are checked by their structure.
const QSet<QString> &checkedRawExtensions()
{
    static const QSet<QString> extensions { QStringLiteral("3fr"), QStringLiteral("arw"),
        QStringLiteral("cr2"), QStringLiteral("cr3"), QStringLiteral("dcr"), QStringLiteral("dng"),
        QStringLiteral("erf"), QStringLiteral("heic"), QStringLiteral("heif"),
        QStringLiteral("hif"), QStringLiteral("iiq"), QStringLiteral("kdc"), QStringLiteral("mef"),
        QStringLiteral("mos"), QStringLiteral("nef"), QStringLiteral("nrw"), QStringLiteral("orf"),
        QStringLiteral("pef"), QStringLiteral("rw2"), QStringLiteral("rwl"), QStringLiteral("sr2"),
        QStringLiteral("srf"), QStringLiteral("srw") };
    return extensions;
}

std::function<void(const QString &)> &beforeMoveHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

} // namespace

namespace FTP {

bool isCompleteImage(const QString &path, const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    const bool jpeg = extension == QLatin1String("jpg") || extension == QLatin1String("jpeg");
    if (!jpeg && !checkedRawExtensions().contains(extension))
        return true;
    const int fd = openForReading(path);
    if (fd < 0)
        return true;
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || status.st_size < (jpeg ? 4 : 1))
        return false;
    const size_t size = size_t(status.st_size);
    void *mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED)
        return false;
    const auto unmap = qScopeGuard([mapped, size] { ::munmap(mapped, size); });
    const QByteArrayView bytes(static_cast<const char *>(mapped), qsizetype(size));
    if (jpeg)
        return endsWithWholePictures(bytes);
    // A RAW is checked by what its bytes are, whatever its name says; one of a layout not
    // known here is taken as it comes.
    if (isCutRawHeader(bytes))
        return false;
    if (hasTiffRawHeader(bytes))
        return isWholeTiffRaw(bytes);
    if (hasIsoMediaHeader(bytes))
        return isWholeIsoMedia(bytes);
    return true;
}

std::optional<QString> placeFile(const QString &folder, const QString &source, const QString &name)
{
    const auto [base, extension] = splitExtension(name);
    struct stat sourceStatus
    {
    };
    const bool sourceKnown = ::stat(FileNames::encode(source).constData(), &sourceStatus) == 0;
    FolderNames names;
    for (int number = 1; number <= 999; ++number) {
        QString candidate = name;
        if (number > 1) {
            candidate = base + QLatin1Char('-') + QString::number(number);
            if (!extension.isEmpty())
                candidate += QLatin1Char('.') + extension;
        }
        const QString path = folder + QLatin1Char('/') + candidate;
        struct stat status
        {
        };
        std::optional<QString> taken;
        if (::lstat(FileNames::encode(path).constData(), &status) == 0)
            taken = path;
        else if (errno != ENOENT)
            continue;
        else
            taken = otherSpelling(
                names, folder, candidate, sourceKnown ? &sourceStatus : nullptr, status);
        if (!taken) {
            if (beforeMoveHook())
                beforeMoveHook()(path);
            const AtomicFile::Result moved = AtomicFile::renameNoReplace(source, path);
            if (moved)
                return path;
            if (moved.error == EEXIST) // appeared just now: taken
                continue;
            return std::nullopt;
        }
        if (S_ISREG(status.st_mode) && sourceKnown && sourceStatus.st_size <= compareLimit
            && sourceStatus.st_size == status.st_size && sameContents(source, *taken)) {
            ::unlink(FileNames::encode(source).constData());
            return *taken;
        }
    }
    return std::nullopt;
}

void setBeforeMoveHookForTesting(std::function<void(const QString &path)> hook)
{
    beforeMoveHook() = std::move(hook);
}

bool isRegularNonSymlink(const QString &path)
{
    struct stat status
    {
    };
    return ::lstat(FileNames::encode(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<QString> existingFile(const QString &folder, const QString &name)
{
    const auto inFolder = [&folder](const QString &entry) {
        return isRegularNonSymlink(folder + QLatin1Char('/') + entry);
    };
    if (inFolder(name))
        return name;
    QStringList spellings = FolderNames().entries(folder, name);
    spellings.sort();
    for (const QString &entry : std::as_const(spellings)) {
        if (inFolder(entry))
            return entry;
    }
    return std::nullopt;
}

qint64 freeSpace(const QString &folder)
{
    struct statvfs values
    {
    };
    if (::statvfs(FileNames::encode(folder).constData(), &values) != 0)
        return std::numeric_limits<qint64>::max();
    return qint64(values.f_bavail) * qint64(values.f_frsize);
}

QString temporaryUploadName()
{
    return QStringLiteral(".kavlo-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".part");
}

} // namespace FTP
