/*
 * Reads, writes, removes and lists user attributes through the Linux calls that act on a link
 * itself, turning errno into a small set of statuses. Reading a value and listing names share one
 * pattern: ask for the size, allocate, read, and start over if the data outgrew the buffer, up to
 * four times. Changes go through an extra check that tells symbolic links from real refusals.
 * Copying is built from the other operations and reports nothing. No state is kept between calls.
 */
#include "platform/xattr/ExtendedAttributes.h"

#include "platform/files/FileNames.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

constexpr char kUserPrefix[] = "user.";
// A single attribute value beyond this is refused rather than allocated.
constexpr ssize_t kMaxValueSize = 64 * 1024 * 1024;

ExtendedAttributes::Status statusForErrno(int error)
{
    switch (error) {
    case ENODATA:
        return ExtendedAttributes::Status::NoAttribute;
    // On Linux both names have the same value, and two equal case labels would not compile; the
    // second is added just where they differ.
    case ENOTSUP:
#if defined(EOPNOTSUPP) && EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
        return ExtendedAttributes::Status::NotSupported;
    default:
        return ExtendedAttributes::Status::Error;
    }
}

// The status of a failed change of the entry `file`. Linux keeps no user attributes on a
// symbolic link and refuses to change them there with EPERM: the link keeps none, like a file
// system without them.
ExtendedAttributes::Status statusOfChange(const QByteArray &file, int error)
{
    struct stat status
    {
    };
    // The entry is looked at only after EPERM, so other errors cost no extra call. EPERM on a
    // regular file stays an Error.
    if (error == EPERM && ::lstat(file.constData(), &status) == 0 && S_ISLNK(status.st_mode))
        return ExtendedAttributes::Status::NotSupported;
    return statusForErrno(error);
}

} // namespace

QByteArray ExtendedAttributes::systemName(const QString &name)
{
    return QByteArray(kUserPrefix) + name.toUtf8();
}

ExtendedAttributes::Value ExtendedAttributes::get(const QString &path, const QString &name)
{
    const QByteArray file = FileNames::encode(path);
    const QByteArray key = systemName(name);
    Value result;
    // The value may change between asking its size and reading it: try again a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // A null buffer of size 0 asks for the length without reading the value.
        const ssize_t size = ::lgetxattr(file.constData(), key.constData(), nullptr, 0);
        if (size < 0) {
            result.error = errno;
            result.status = statusForErrno(result.error);
            return result;
        }
        // Checked before the buffer is made: exactly 67108864 bytes still pass, one more gives
        // E2BIG.
        if (size > kMaxValueSize) {
            result.error = E2BIG;
            result.status = Status::Error;
            return result;
        }
        QByteArray buffer(size, Qt::Uninitialized);
        const ssize_t read
            = ::lgetxattr(file.constData(), key.constData(), buffer.data(), buffer.size());
        if (read >= 0) {
            // The value may have shrunk since it was measured: with 100 bytes allocated and 80
            // read, the last 20 are uninitialized and must be cut off.
            buffer.truncate(read);
            result.status = Status::Ok;
            result.data = buffer;
            return result;
        }
        // ERANGE means the value grew past the buffer, so the loop measures it again; any other
        // error is final.
        if (errno != ERANGE) {
            result.error = errno;
            result.status = statusForErrno(result.error);
            return result;
        }
    }
    // Reached when the value outgrew its buffer on all four attempts.
    result.error = ERANGE;
    result.status = Status::Error;
    return result;
}

ExtendedAttributes::Status ExtendedAttributes::set(
    const QString &path, const QString &name, const QByteArray &value, int *error)
{
    const QByteArray file = FileNames::encode(path);
    const QByteArray key = systemName(name);
    // Flags of 0 create the attribute or replace the one that is there.
    if (::lsetxattr(file.constData(), key.constData(), value.constData(), value.size(), 0) == 0)
        return Status::Ok;
    // Saved at once, because the lstat made while choosing the status can overwrite errno. The
    // caller's error is written on failure only, so it keeps its old value on success.
    const int code = errno;
    if (error)
        *error = code;
    return statusOfChange(file, code);
}

ExtendedAttributes::Status ExtendedAttributes::remove(
    const QString &path, const QString &name, int *error)
{
    const QByteArray file = FileNames::encode(path);
    const QByteArray key = systemName(name);
    // Removing an attribute that is not there is not a success: ENODATA comes back as NoAttribute.
    if (::lremovexattr(file.constData(), key.constData()) == 0)
        return Status::Ok;
    const int code = errno;
    if (error)
        *error = code;
    return statusOfChange(file, code);
}

ExtendedAttributes::Names ExtendedAttributes::list(const QString &path)
{
    const QByteArray file = FileNames::encode(path);
    Names result;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::llistxattr(file.constData(), nullptr, 0);
        if (size < 0) {
            result.error = errno;
            result.status = statusForErrno(result.error);
            return result;
        }
        // No attribute at all: nothing more to read.
        if (size == 0) {
            result.status = Status::Ok;
            return result;
        }
        QByteArray buffer(size, Qt::Uninitialized);
        const ssize_t read = ::llistxattr(file.constData(), buffer.data(), buffer.size());
        // A name was added between the two calls and the list no longer fits, so its size is asked
        // again.
        if (read < 0 && errno == ERANGE)
            continue;
        if (read < 0) {
            result.error = errno;
            result.status = statusForErrno(result.error);
            return result;
        }
        buffer.truncate(read);
        // The kernel returns the names one after another, each ended by a null byte, so the split
        // leaves an empty piece at the end, which the prefix test drops along with names of other
        // namespaces. The prefix's sizeof is 6 with its terminating null, so 5 characters are cut:
        // "user.marks" becomes "marks".
        for (const QByteArray &entry : buffer.split('\0')) {
            if (entry.startsWith(kUserPrefix))
                result.names.append(QString::fromUtf8(entry.mid(int(sizeof(kUserPrefix)) - 1)));
        }
        result.status = Status::Ok;
        return result;
    }
    result.error = ERANGE;
    result.status = Status::Error;
    return result;
}

// Does what it can: an attribute that cannot be read or set is skipped and the rest still go over.
// Attributes that the target alone has are left in place, and those of the same name are replaced.
void ExtendedAttributes::copyAll(const QString &from, const QString &to)
{
    const Names names = list(from);
    if (names.status != Status::Ok)
        return;
    for (const QString &name : names.names) {
        // The attribute may have been removed since the names were listed, so its status is
        // checked before anything is written to the target.
        const Value value = get(from, name);
        if (value.isOk())
            set(to, name, value.data);
    }
}
