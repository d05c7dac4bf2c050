/*
 * Converts file names between the bytes the system uses and QString without losing bytes that are
 * not valid UTF-8. decode() turns each such byte into a lone low surrogate and encode() turns it
 * back, so a name that came from decode() reaches the same file again. The case mappings, the URL
 * conversions and the calls that open or examine a path all respect or rely on that form. A path
 * should therefore go to the system through encode(), not through a plain UTF-8 conversion.
 */
#include "platform/files/FileNames.h"

#include <QFile>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A stray byte b is held as 0xDC00 + b. Only bytes from 0x80 up can be stray, so the escapes are
// U+DC80 to U+DCFF, which valid text never holds unpaired.
constexpr char16_t kEscapeBase = 0xDC00;

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at` (shortest form, no surrogates, at most
// U+10FFFF) and its code point, or 0 when the byte there does not start one.
int sequenceAt(QByteArrayView bytes, qsizetype at, char32_t *codePoint)
{
    const auto byte = [&](qsizetype i) { return uchar(bytes[at + i]); };
    const qsizetype left = bytes.size() - at;
    const uchar lead = byte(0);
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 and above would pass U+10FFFF, so
    // none of them is accepted as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(byte(i)))
            return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // ED A0 80 would give U+D800 here. Refusing it makes decode() escape the three bytes one by
    // one, and encode() can then restore them; a lone U+D800 would come back as the replacement
    // character.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

// Callers pass no surrogates. U+00E9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
void appendUtf8(QByteArray &out, char32_t value)
{
    if (value < 0x80) {
        out.append(char(value));
    } else if (value < 0x800) {
        out.append(char(0xC0 | (value >> 6)));
        out.append(char(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        out.append(char(0xE0 | (value >> 12)));
        out.append(char(0x80 | ((value >> 6) & 0x3F)));
        out.append(char(0x80 | (value & 0x3F)));
    } else {
        out.append(char(0xF0 | (value >> 18)));
        out.append(char(0x80 | ((value >> 12) & 0x3F)));
        out.append(char(0x80 | ((value >> 6) & 0x3F)));
        out.append(char(0x80 | (value & 0x3F)));
    }
}

} // namespace

// For the bytes 61 E9 2E, E9 announces three bytes but too few follow, so it becomes U+DCE9 and
// reading resumes at the very next byte, giving "a", U+DCE9, ".".
QString FileNames::decode(QByteArrayView bytes)
{
    qsizetype ascii = 0;
    while (ascii < bytes.size() && uchar(bytes[ascii]) < 0x80)
        ++ascii;
    if (ascii == bytes.size())
        return QString::fromLatin1(bytes);

    QString text;
    // Enough for every case: no sequence yields more UTF-16 units than it has bytes.
    text.reserve(bytes.size());
    text.append(QLatin1StringView(bytes.first(ascii)));
    for (qsizetype at = ascii; at < bytes.size();) {
        char32_t codePoint = 0;
        const int length = sequenceAt(bytes, at, &codePoint);
        if (length == 0) {
            text.append(QChar(char16_t(kEscapeBase + uchar(bytes[at]))));
            ++at;
            continue;
        }
        const char32_t one[1] = { codePoint };
        text.append(QString::fromUcs4(one, 1));
        at += length;
    }
    return text;
}

QByteArray FileNames::encode(const QString &path)
{
    qsizetype ascii = 0;
    while (ascii < path.size() && path.at(ascii).unicode() < 0x80)
        ++ascii;
    if (ascii == path.size())
        return path.toLatin1();

    QByteArray bytes;
    bytes.reserve(path.size() + 8);
    bytes.append(QStringView(path).first(ascii).toLatin1());
    for (qsizetype at = ascii; at < path.size(); ++at) {
        const char16_t unit = path.at(at).unicode();
        // Pairs must be tested before escapes, because the low half of a real pair can lie in the
        // escape range: U+1F4F7 is D83D DCF7, and DCF7 on its own would be written as the byte F7.
        // Stepping over both halves prevents that.
        if (QChar::isHighSurrogate(unit) && at + 1 < path.size()
            && QChar::isLowSurrogate(path.at(at + 1).unicode())) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, path.at(at + 1).unicode()));
            ++at;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            bytes.append(char(unit - kEscapeBase));
        } else if (QChar::isSurrogate(unit)) {
            // A lone surrogate that decode() never makes: written as QFile::encodeName does.
            appendUtf8(bytes, QChar::ReplacementCharacter);
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

// Whether the path survives encode() and decode() unchanged. Without surrogates it always does. It
// does not when a lone surrogate is outside the escape range, or when neighbouring escapes form
// valid UTF-8: U+DCC3 U+DCA9 is written as C3 A9 and read back as U+00E9.
bool FileNames::isExact(const QString &path)
{
    for (qsizetype at = 0; at < path.size(); ++at) {
        if (path.at(at).isSurrogate())
            return decode(encode(path)) == path;
    }
    return true;
}

namespace {

// `name` with `map` (one of QString's case mappings) applied to each run of text between the
// lone surrogates, which stay as they are.
template<typename Map> QString mapCase(QStringView name, Map map)
{
    QString mapped;
    mapped.reserve(name.size());
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype end) {
        if (end > runStart)
            mapped.append(map(name.sliced(runStart, end - runStart).toString()));
    };
    for (qsizetype at = 0; at < name.size(); ++at) {
        const char16_t unit = name.at(at).unicode();
        if (QChar::isHighSurrogate(unit) && at + 1 < name.size()
            && QChar::isLowSurrogate(name.at(at + 1).unicode())) {
            ++at;
            continue;
        }
        if (!QChar::isSurrogate(unit))
            continue;
        // A lone surrogate: the text on each side is mapped on its own.
        flushRun(at);
        mapped.append(QChar(unit));
        runStart = at + 1;
    }
    // runStart moves only past a lone surrogate, to 1 or more, so 0 means there was none and the
    // whole name can be mapped in one go.
    if (runStart == 0)
        return map(name.toString());
    flushRun(name.size());
    return mapped;
}

} // namespace

QString FileNames::toLower(QStringView name)
{
    return mapCase(name, [](const QString &text) { return text.toLower(); });
}

QString FileNames::toUpper(QStringView name)
{
    return mapCase(name, [](const QString &text) { return text.toUpper(); });
}

QString FileNames::toCaseFolded(QStringView name)
{
    return mapCase(name, [](const QString &text) { return text.toCaseFolded(); });
}

// stat() follows links, so a link whose target is gone counts as missing.
bool FileNames::exists(const QString &path)
{
    struct stat status
    {
    };
    return ::stat(encode(path).constData(), &status) == 0;
}

bool FileNames::isFolder(const QString &path)
{
    struct stat status
    {
    };
    return ::stat(encode(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Encodes the raw bytes, so an escaped E9 becomes %E9. "%", "?" and "#" are not in the list and
// are encoded as well; otherwise "?" or "#" in a name would end the path.
QUrl FileNames::toUrl(const QString &path)
{
    // The signs a path may hold as they are stay so, as QUrl::fromLocalFile leaves them.
    const QByteArray bytes = encode(path).toPercentEncoding("/!$&'()*+,;=:@");
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + bytes);
}

QString FileNames::fromUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    // A URL naming another machine's file keeps the form Qt gives it ("//host/path").
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return url.toLocalFile();
    // The path is taken still encoded and decoded to bytes here, so that %E9 gives the byte E9 and
    // then U+DCE9, undoing toUrl().
    return decode(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

// Opens by the encoded bytes and hands QFile the descriptor, which it closes along with itself. On
// failure errno holds the reason.
bool FileNames::openForReading(QFile &file, const QString &path)
{
    const int fd = ::open(encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        // status starts zeroed, so after a failed fstat() it does not look like a directory and
        // errno is kept. The value is saved because close() may change it.
        const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = error;
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        errno = EBADF;
        return false;
    }
    return true;
}

qsizetype FileNames::maxNameBytesIn(const QString &folder)
{
    errno = 0;
    const long limit = ::pathconf(encode(folder).constData(), _PC_NAME_MAX);
    // pathconf() gives -1 both on failure and when there is no fixed limit; either way the default
    // applies.
    return limit > 0 ? qsizetype(limit) : maxNameBytes;
}
