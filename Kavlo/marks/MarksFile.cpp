/*
 * Turns a folder's marks file into records in memory and back, and defines the path and name keys
 * those records are filed under. Loading goes from the folder key to the opened file, whose bytes
 * are read up to a limit and handed to the parser, which gathers what it can and reports at the
 * end whether the whole was sound. Encoding runs the other way and gives bytes; writing them is
 * left to the caller. The functions share no state, so what a read found travels in its result.
 */
#include "marks/MarksFile.h"

#include "marks/JsonText.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Keys in ascending order of their code points (the order of their UTF-8 bytes; a name's byte
// that is not UTF-8 sorts as that byte).
template<typename Hash>
std::vector<std::pair<QByteArray, typename Hash::const_iterator>> sortedEntries(const Hash &hash)
{
    // Each entry pairs the encoded key with an iterator into the hash, so the hash must outlive
    // the result and not change meanwhile. Encoding once here spares doing it again in every
    // comparison of the sort.
    std::vector<std::pair<QByteArray, typename Hash::const_iterator>> entries;
    entries.reserve(size_t(hash.size()));
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        entries.emplace_back(FileNames::encode(it.key()), it);
    std::sort(entries.begin(), entries.end(),
        [](const auto &a, const auto &b) { return a.first < b.first; });
    return entries;
}

// Shared by the two refusals in readFile(): a link, refused by open(), and anything else that
// fstat() shows not to be a regular file.
QString notRegular()
{
    return QStringLiteral("no es un archivo normal");
}

} // namespace

std::optional<MarksFile> MarksFile::load(const QString &folder)
{
    return load(folder, nullptr);
}

std::optional<MarksFile> MarksFile::load(const QString &folder, ReadState *current)
{
    // Clearing comes before reading and touches the folder, which is why callers that must leave
    // it alone use loadReadOnly().
    AtomicFile::removeStaleTemporaries(folderKey(folder));
    return loadReadOnly(folder, current);
}

std::optional<MarksFile> MarksFile::loadReadOnly(const QString &folder, ReadState *current)
{
    const QString key = folderKey(folder);
    const Read read = readFile(key + QLatin1Char('/') + fileName());
    // Tells of the current file alone: with `absent` or `unreadable` here, the content returned
    // may still come from the former file.
    if (current)
        *current = read.state;
    switch (read.state) {
    case ReadState::ok:
    case ReadState::damaged:
        // A damaged file always carries content, even if empty, so the caller gets a value here
        // and older marks do not take the place of newer ones.
        return read.file;
    case ReadState::absent:
    case ReadState::unreadable:
        break;
    }
    return readFile(key + QLatin1Char('/') + formerFileName()).file;
}

MarksFile::Read MarksFile::readFile(const QString &path, Records records)
{
    Read result;
    // Never through a link, and never waiting on a FIFO or a device.
    const int fd = ::open(
        FileNames::encode(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Copied at once, since later calls may change errno.
        const int error = errno;
        // The result is returned as it was built: state `absent`, no file and no error text.
        if (error == ENOENT || error == ENOTDIR)
            return result;
        result.state = ReadState::unreadable;
        // With O_NOFOLLOW, open() fails with ELOOP when the last part of the path is a link.
        result.error = error == ELOOP ? notRegular() : systemErrorText(error);
        return result;
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    // Set ahead so that the failures below need only add their error text; parse() replaces the
    // whole result once the bytes are in.
    result.state = ReadState::unreadable;
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0) {
        result.error = systemErrorText(errno);
        return result;
    }
    // O_NONBLOCK lets a FIFO open without a writer and a folder opens for reading too, so the type
    // is checked on the descriptor, which cannot be swapped for another file as a path can.
    if (!S_ISREG(status.st_mode)) {
        result.error = notRegular();
        return result;
    }
    if (status.st_size > maxBytes) {
        result.state = ReadState::damaged;
        // Empty content rather than none: nothing was salvaged, but loadReadOnly() still returns a
        // value.
        result.file = MarksFile();
        return result;
    }
    // The size may change while reading: never more than the limit, and one byte more tells.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (true) {
        // A full buffer means the file may go on. A file of 100 bytes gets a buffer of 101, so the
        // next read finds the end in the spare byte without growing; if it grew meanwhile, the
        // buffer goes to 202, and so on up to maxBytes + 1.
        if (filled == bytes.size()) {
            if (bytes.size() > maxBytes)
                break;
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, maxBytes + 1));
        }
        const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count < 0) {
            // A signal interrupted the read before it gave any bytes; nothing is lost by asking
            // again.
            if (errno == EINTR)
                continue;
            result.error = systemErrorText(errno);
            return result;
        }
        if (count == 0)
            break;
        filled += count;
    }
    bytes.truncate(filled);
    // Only a file that grew after fstat() gets here, as larger ones were turned away above.
    if (bytes.size() > maxBytes) {
        result.state = ReadState::damaged;
        result.file = MarksFile();
        return result;
    }
    result = parse(bytes, records);
    // Dropping an offset does not change the state, and the optional stays set even when none is
    // left. parse() and decode() do not filter, so their offsets may be out of range.
    if (result.file && result.file->cameraOffsets)
        result.file->cameraOffsets = validOffsets(*result.file->cameraOffsets);
    return result;
}

CameraOffsets MarksFile::validOffsets(const CameraOffsets &offsets)
{
    CameraOffsets valid;
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
        // The limit itself is kept: 172800 and -172800 pass, 172801 does not.
        if (std::isfinite(it.value()) && std::abs(it.value()) <= maxOffsetSeconds)
            valid.insert(it.key(), it.value());
    }
    return valid;
}

std::optional<MarksFile> MarksFile::decode(const QByteArray &bytes)
{
    // The strict form of parse(): salvaged content is thrown away unless the state is `ok`.
    Read read = parse(bytes);
    if (read.state != ReadState::ok)
        return std::nullopt;
    return read.file;
}

MarksFile::Read MarksFile::parse(QByteArrayView bytes, Records records)
{
    Read result;
    // Pessimistic from the start: each early stop leaves `damaged` with whatever `file` holds by
    // then, and only the last check raises it to `ok`. Empty input therefore comes out damaged,
    // with default content.
    result.state = ReadState::damaged;
    MarksFile &file = result.file.emplace();
    JsonText::Reader in(bytes);
    // Cleared by anything that keeps the file from decoding whole.
    bool whole = true;
    bool hasApp = false;
    bool hasVersion = false;
    bool hasMarks = false;
    bool hasRawOffsets = false;
    CameraOffsets offsets;

    const auto readRecords = [&] {
        if (in.peek() != JsonText::Reader::Kind::object) {
            whole = false;
            return in.skipValue(&whole);
        }
        hasMarks = true;
        return in.readObject([&](const QString &key, bool keyValid) {
            // Kept apart from `whole` so that this record alone is judged: a bad one is left out
            // and the reading goes on with the next.
            bool valid = keyValid;
            std::optional<Marks> record;
            if (!Marks::read(in, &record, &valid))
                return false;
            if (!record || !valid) {
                whole = false;
                return true;
            }
            // Counted in both modes, so that Records::count checks a file without keeping its
            // records in memory.
            ++result.recordCount;
            if (records == Records::keep)
                file.marks.insert(key, *record);
            return true;
        });
    };
    const auto readOffsets = [&] {
        const JsonText::Reader::Kind kind = in.peek();
        // A null counts as no offsets at all: the file can still be `ok`, and cameraOffsets stays
        // unset.
        if (kind == JsonText::Reader::Kind::null)
            return in.skipValue(&whole);
        if (kind != JsonText::Reader::Kind::object) {
            whole = false;
            return in.skipValue(&whole);
        }
        // Set for an empty object too, which gives an empty set of offsets instead of none.
        hasRawOffsets = true;
        return in.readObject([&](const QString &key, bool keyValid) {
            if (in.peek() != JsonText::Reader::Kind::number) {
                whole = false;
                return in.skipValue(&whole);
            }
            double value = 0;
            bool valid = keyValid;
            if (!in.readNumber(&value, nullptr, &valid))
                return false;
            if (valid)
                offsets.insert(key, value);
            else
                whole = false;
            return true;
        });
    };

    const bool read = in.peek() == JsonText::Reader::Kind::object
        && in.readObject([&](const QString &key, bool keyValid) {
               if (!keyValid) {
                   whole = false;
                   return in.skipValue(&whole);
               }
               if (key == QLatin1String("marks"))
                   return readRecords();
               if (key == QLatin1String("cameraOffsets"))
                   return readOffsets();
               if (key == QLatin1String("app")) {
                   // A value of another type is skipped so that the members after it are still
                   // read; hasApp stays false, which makes the file damaged in the end.
                   hasApp = in.peek() == JsonText::Reader::Kind::string;
                   return hasApp ? in.readString(&file.app, &whole) : in.skipValue(&whole);
               }
               if (key == QLatin1String("version")) {
                   std::optional<qint64> version;
                   if (in.peek() != JsonText::Reader::Kind::number)
                       return in.skipValue(&whole);
                   if (!in.readNumber(nullptr, &version, &whole))
                       return false;
                   // A number that yields no integer leaves hasVersion false, and with it the file
                   // damaged, while the version falls back to 1.
                   hasVersion = version.has_value();
                   file.version = version.value_or(1);
                   return true;
               }
               in.peek();
               const qsizetype start = in.position();
               bool valid = true;
               if (!in.skipValue(&valid))
                   return false;
               // The value's text is copied out, because the view it is cut from ends with the
               // caller's bytes. encode() puts it back without parsing it.
               if (valid)
                   file.otherFields.insert(
                       key, in.text().sliced(start, in.position() - start).toByteArray());
               else
                   whole = false;
               return true;
           });
    if (hasRawOffsets)
        file.cameraOffsets = offsets;
    // All conditions must hold together: {"app":"Kavlo","marks":{},"version":1} is `ok`, but
    // without "version", or with more text after the closing brace, the same records come back as
    // `damaged`.
    if (read && in.atEnd() && whole && hasApp && hasVersion && hasMarks)
        result.state = ReadState::ok;
    return result;
}

std::optional<QByteArray> MarksFile::encode() const
{
    QByteArray out;
    out.reserve(qsizetype(marks.size()) * 16 + 64);
    out.append('{');
    // The members this version does not know go in their sorted places among the others.
    const auto others = sortedEntries(otherFields);
    auto other = others.cbegin();
    bool first = true;
    // Writes the unknown members that sort before `key`, then the key itself. It must be called
    // with the known keys in ascending order, since `other` only moves forward. With unknown
    // "beta" and "zoom", "beta" goes out between "app" and the next known key, and "zoom" waits
    // for the loop at the end.
    const auto member = [&](const QByteArray &key) {
        for (; other != others.cend() && other->first < key; ++other) {
            if (!first)
                out.append(',');
            first = false;
            JsonText::appendString(out, other->second.key());
            out.append(':');
            out.append(other->second.value());
        }
        JsonText::appendKey(out, key, first);
    };

    member(QByteArrayLiteral("app"));
    JsonText::appendString(out, app);
    if (cameraOffsets && !cameraOffsets->isEmpty()) {
        member(QByteArrayLiteral("cameraOffsets"));
        out.append('{');
        bool firstOffset = true;
        for (const auto &[key, it] : sortedEntries(*cameraOffsets)) {
            if (!firstOffset)
                out.append(',');
            firstOffset = false;
            JsonText::appendString(out, it.key());
            out.append(':');
            // Gives up on the whole encoding: one number that cannot be written leaves no bytes at
            // all, rather than a file lacking an entry.
            if (!JsonText::appendNumber(out, it.value()))
                return std::nullopt;
        }
        out.append('}');
    }
    member(QByteArrayLiteral("marks"));
    out.append('{');
    bool firstRecord = true;
    for (const auto &[key, it] : sortedEntries(marks)) {
        if (!firstRecord)
            out.append(',');
        firstRecord = false;
        JsonText::appendString(out, it.key());
        out.append(':');
        if (!it.value().appendSorted(out))
            return std::nullopt;
    }
    out.append('}');
    member(QByteArrayLiteral("version"));
    JsonText::appendInteger(out, version);
    // The rest of the unknown members, sorting after every known key.
    for (; other != others.cend(); ++other) {
        // The comma needs no check, as "app", "marks" and "version" have been written by now.
        out.append(',');
        JsonText::appendString(out, other->second.key());
        out.append(':');
        out.append(other->second.value());
    }
    out.append('}');
    return out;
}

namespace {

// Whether cleaning would leave an absolute path as it is: no empty, "." or ".." part and no
// slash at its end. Most paths are already so, and the folder of every photo of a load comes
// through here.
bool isCleanAbsolutePath(const QString &path)
{
    const qsizetype size = path.size();
    if (size == 0 || path.at(0) != QLatin1Char('/'))
        return false;
    // The root is clean although it ends in a slash, so it is accepted before the next check.
    if (size == 1)
        return true;
    if (path.at(size - 1) == QLatin1Char('/'))
        return false;
    const QChar *const text = path.constData();
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] != QLatin1Char('/'))
            continue;
        // The part after this slash.
        const qsizetype from = i + 1;
        // Reading text[from] stays in range because the path does not end in a slash. Below, each
        // further character is read only after its index was compared with the size.
        if (text[from] == QLatin1Char('/'))
            return false;
        if (text[from] == QLatin1Char('.')) {
            if (from + 1 == size || text[from + 1] == QLatin1Char('/'))
                return false;
            // Only whole parts count: "/a/../b" is refused, while "/a/..b" and "/a/.b" are clean.
            if (text[from + 1] == QLatin1Char('.')
                && (from + 2 == size || text[from + 2] == QLatin1Char('/')))
                return false;
        }
    }
    return true;
}

} // namespace

QString MarksFile::folderKey(const QString &folder)
{
    if (isCleanAbsolutePath(folder))
        return folder;
    // A relative path is taken from the process's current folder, so its key depends on when it is
    // asked for. cleanPath() works on the text alone and resolves no links: two routes to one
    // folder give two keys.
    return QDir::cleanPath(
        QDir::isAbsolutePath(folder) ? folder : QDir::current().absoluteFilePath(folder));
}

QString MarksFile::folderOf(const QString &file)
{
    const QString path = folderKey(file);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A file directly under the root has its only slash at 0, and cutting there would give an
    // empty path: "/a.jpg" gives "/".
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

bool MarksFile::isFolderOf(const QString &folder, const QString &file)
{
    const qsizetype size = folder.size();
    // Cheap checks go first. For "/fotos" and "/fotos/a.cr3" the size is 6, character 6 is the
    // slash and the name is "a.cr3". The folder must be clean, since folderOf() gives clean paths
    // and could not equal any other.
    if (size > 1 && file.size() > size + 1 && file.at(size) == QLatin1Char('/')
        && file.startsWith(folder) && isCleanAbsolutePath(folder)) {
        const QStringView name = QStringView(file).mid(size + 1);
        // A further slash means a deeper folder or a path to be cleaned, and "." or ".." name no
        // file here; these go to the full comparison, as does the root folder.
        if (!name.contains(QLatin1Char('/')) && name != QLatin1String(".")
            && name != QLatin1String(".."))
            return true;
    }
    return folderOf(file) == folder;
}

QString MarksFile::fileKey(const QString &file)
{
    // Without a slash this is -1, and the name then starts at 0: a bare name works as well as a
    // path.
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    const QStringView name = QStringView(file).mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at either end of the name starts no extension: ".nota" and "foto." stay whole, while
    // "A.edit.JPG" loses only its last part and gives "a.edit".
    if (dot > 0 && dot < name.size() - 1)
        return FileNames::toLower(name.left(dot));
    return FileNames::toLower(name);
}
