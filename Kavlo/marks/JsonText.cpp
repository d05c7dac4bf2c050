/*
 * Writes and reads the JSON of the marks formats straight on bytes, with no document in between.
 * The append functions add one key or value at a time to the caller's buffer, so the caller
 * decides the key order. Reader keeps a single position in the text: peek() picks the branch, a
 * read call moves past one value, and skipValue() passes over unwanted ones, calling itself
 * through readObject() for nested objects. Both directions share utf8Length() and one convention
 * for file name bytes that are not UTF-8, so appendString() and readString() have to change
 * together.
 */
#include "marks/JsonText.h"

#include "platform/files/FileNames.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Packs a code point into UTF-8, six bits to each byte after the first: U+00E9 becomes 0xc0 | 3
// and 0x80 | 0x29, that is c3 a9. Surrogates must be sorted out by the caller, as this would
// encode them as three bytes.
void appendCodePoint(QByteArray &out, char32_t code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xc0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
        out.append(char(0xe0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3f)));
        out.append(char(0x80 | (code & 0x3f)));
    } else {
        out.append(char(0xf0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3f)));
        out.append(char(0x80 | ((code >> 6) & 0x3f)));
        out.append(char(0x80 | (code & 0x3f)));
    }
}

// The length of the well-formed UTF-8 sequence at `at` (lead byte 0x80 or above), or 0.
qsizetype utf8Length(QByteArrayView text, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    qsizetype length = 0;
    // The range allowed for the second byte. Some lead bytes narrow it below, which shuts out
    // overlong forms (e0 80 80), surrogates and code points above U+10FFFF (f4 90 80 80).
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f; // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf)
            return 0;
    }
    return length;
}

} // namespace

void JsonText::appendString(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    // A file name may hold bytes that are not UTF-8 (kept as lone code units, see FileNames):
    // each such byte is written as the escape of its code unit, so the name reads back whole.
    const QByteArray bytes = FileNames::encode(text);
    out.reserve(out.size() + bytes.size() + 2);
    out.append('"');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.append('\\');
            out.append(c);
        } else if (byte < 0x20) {
            out.append("\\u00");
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0xf]);
        } else if (byte < 0x80) {
            out.append(c);
        } else if (const qsizetype length = utf8Length(bytes, i); length > 0) {
            out.append(bytes.sliced(i, length));
            i += length - 1;
        } else {
            out.append("\\udc");
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0xf]);
        }
    }
    out.append('"');
}

// The key is copied without escaping, so it must hold no quote, backslash or control character.
void JsonText::appendKey(QByteArray &out, QByteArrayView key, bool &first)
{
    if (!first)
        out.append(',');
    first = false;
    out.append('"');
    out.append(key);
    out.append("\":");
}

bool JsonText::appendNumber(QByteArray &out, double value)
{
    if (!std::isfinite(value))
        return false;
    // Negative zero compares equal to 0, so it too is written without a sign.
    if (value == 0) {
        out.append('0');
        return true;
    }
    out.append(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
    return true;
}

void JsonText::appendInteger(QByteArray &out, qint64 value)
{
    out.append(QByteArray::number(value));
}

namespace JsonText {

// The flag is never cleared, and peek() and take() look at it, so nested reads unwind without
// going further.
bool Reader::fail()
{
    m_failed = true;
    return false;
}

void Reader::skipSpace()
{
    while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
        ++m_pos;
}

bool Reader::atEnd()
{
    skipSpace();
    return m_pos == m_text.size();
}

Reader::Kind Reader::peek()
{
    skipSpace();
    if (m_failed || m_pos == m_text.size())
        return Kind::none;
    switch (m_text[m_pos]) {
    case '{':
        return Kind::object;
    case '[':
        return Kind::array;
    case '"':
        return Kind::string;
    case 't':
    case 'f':
        return Kind::boolean;
    case 'n':
        return Kind::null;
    default:
        return m_text[m_pos] == '-' || isDigit(m_text[m_pos]) ? Kind::number : Kind::none;
    }
}

bool Reader::take(char c)
{
    skipSpace();
    if (m_failed || m_pos == m_text.size() || m_text[m_pos] != c)
        return false;
    ++m_pos;
    return true;
}

bool Reader::expect(char c)
{
    return take(c) || fail();
}

// Copies plain stretches of the string in one go and flushes them at each escape and at the
// closing quote; runStart marks where the current stretch began. With a null `out` the string is
// still checked in full.
bool Reader::readString(QString *out, bool *valid)
{
    if (!expect('"'))
        return false;
    bool good = true;
    bool rawBytes = false;
    QByteArray bytes;
    qsizetype runStart = m_pos;
    const auto flushRun = [&] {
        if (out)
            bytes.append(m_text.sliced(runStart, m_pos - runStart));
    };
    while (true) {
        if (m_pos >= m_text.size())
            return fail();
        const char c = m_text[m_pos];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            flushRun();
            ++m_pos;
            break;
        }
        // A raw control character or a malformed byte spoils the value but not the reading: the
        // scan goes on to the closing quote so that what follows the string can still be read.
        if (byte < 0x20) {
            good = false;
            ++m_pos;
            continue;
        }
        if (byte >= 0x80) {
            const qsizetype length = utf8Length(m_text, m_pos);
            if (length == 0) {
                good = false;
                ++m_pos;
            } else {
                m_pos += length;
            }
            continue;
        }
        if (c != '\\') {
            ++m_pos;
            continue;
        }
        flushRun();
        if (m_pos + 1 >= m_text.size())
            return fail();
        const char escape = m_text[m_pos + 1];
        m_pos += 2;
        static const char simple[] = "\"\\/bfnrt";
        static const char meaning[] = "\"\\/\b\f\n\r\t";
        // The two tables match position by position. A NUL byte is kept away from strchr(), which
        // would find the terminator of `simple` and accept it as an escape.
        if (const char *found = escape ? std::strchr(simple, escape) : nullptr) {
            bytes.append(meaning[found - simple]);
        } else if (escape == 'u') {
            const auto hex4 = [&](qsizetype at) -> int {
                if (at + 4 > m_text.size())
                    return -1;
                int value = 0;
                for (qsizetype i = at; i < at + 4; ++i) {
                    const int digit = hexValue(m_text[i]);
                    if (digit < 0)
                        return -1;
                    value = value * 16 + digit;
                }
                return value;
            };
            // Missing or bad hex digits are a syntax error, unlike an unknown escape letter, which
            // only makes the value unacceptable.
            const int unit = hex4(m_pos);
            if (unit < 0)
                return fail();
            m_pos += 4;
            char32_t code = char32_t(unit);
            if (unit >= 0xd800 && unit <= 0xdbff && m_pos + 1 < m_text.size()
                && m_text[m_pos] == '\\' && m_text[m_pos + 1] == 'u') {
                const int second = hex4(m_pos + 2);
                if (second >= 0xdc00 && second <= 0xdfff) {
                    code
                        = 0x10000 + ((char32_t(unit) - 0xd800) << 10) + (char32_t(second) - 0xdc00);
                    m_pos += 6;
                }
            }
            if (code >= 0xdc80 && code <= 0xdcff) {
                // A byte of a file name that is not UTF-8, as appendString writes it.
                bytes.append(char(code - 0xdc00));
                rawBytes = true;
            } else if (code >= 0xd800 && code <= 0xdfff) {
                good = false;
            } else {
                appendCodePoint(bytes, code);
            }
        } else {
            good = false;
        }
        runStart = m_pos;
    }
    // Raw bytes make the text something fromUtf8() would damage, so FileNames has to decode it. An
    // unacceptable string comes out empty.
    if (out)
        *out = !good ? QString() : rawBytes ? FileNames::decode(bytes) : QString::fromUtf8(bytes);
    if (valid && !good)
        *valid = false;
    return true;
}

// Walks the JSON grammar first and only then converts, since from_chars() alone would accept forms
// JSON does not have, such as inf or 007.
bool Reader::readNumber(double *value, std::optional<qint64> *integer, bool *valid)
{
    skipSpace();
    const qsizetype start = m_pos;
    qsizetype at = m_pos;
    const auto digits = [&] {
        const qsizetype from = at;
        while (at < m_text.size() && isDigit(m_text[at]))
            ++at;
        return at > from;
    };
    if (at < m_text.size() && m_text[at] == '-')
        ++at;
    // A leading zero stands alone: of 012 only the 0 is read, and the 12 left behind sits where a
    // separator should be, so the enclosing object or array fails.
    if (at < m_text.size() && m_text[at] == '0')
        ++at;
    else if (!digits())
        return fail();
    bool whole = true;
    if (at < m_text.size() && m_text[at] == '.') {
        ++at;
        whole = false;
        if (!digits())
            return fail();
    }
    if (at < m_text.size() && (m_text[at] == 'e' || m_text[at] == 'E')) {
        ++at;
        whole = false;
        if (at < m_text.size() && (m_text[at] == '+' || m_text[at] == '-'))
            ++at;
        if (!digits())
            return fail();
    }
    m_pos = at;
    const char *first = m_text.data() + start;
    const char *last = m_text.data() + at;
    double number = 0;
    const auto parsed = std::from_chars(first, last, number);
    if (parsed.ec == std::errc::result_out_of_range) {
        // Beyond what a double holds: read past but not taken.
        if (valid)
            *valid = false;
        if (value)
            *value = 0;
        if (integer)
            integer->reset();
        return true;
    }
    if (parsed.ec != std::errc() || parsed.ptr != last)
        return fail();
    if (value)
        *value = number;
    // A number without fraction or exponent is parsed again as an integer, because a double cannot
    // hold 9007199254740993 exactly. 3.0 and 1e2 go through the double and give 3 and 100. The
    // upper bound is exclusive since 2^63 itself does not fit in a qint64.
    if (integer) {
        integer->reset();
        qint64 exact = 0;
        if (whole && std::from_chars(first, last, exact).ec == std::errc())
            *integer = exact;
        else if (!whole && std::trunc(number) == number && number >= -9223372036854775808.0
            && number < 9223372036854775808.0)
            *integer = qint64(number);
    }
    return true;
}

bool Reader::readBool(bool *value)
{
    skipSpace();
    const QByteArrayView rest = m_text.sliced(m_pos);
    if (rest.startsWith("true")) {
        m_pos += 4;
        *value = true;
        return true;
    }
    if (rest.startsWith("false")) {
        m_pos += 5;
        *value = false;
        return true;
    }
    return fail();
}

bool Reader::skipValue(bool *valid)
{
    return skipValue(valid, 0);
}

// `depth` counts the containers around this value, from 0, so 256 nested levels pass and the next
// one fails. This bounds the stack that a deeply nested text can use.
bool Reader::skipValue(bool *valid, int depth)
{
    switch (peek()) {
    case Kind::object:
        if (depth >= maxDepth)
            return fail();
        return readObject([&](const QString &, bool keyValid) {
            if (!keyValid && valid)
                *valid = false;
            return skipValue(valid, depth + 1);
        });
    case Kind::array:
        if (depth >= maxDepth)
            return fail();
        ++m_pos;
        if (take(']'))
            return true;
        // After a comma a value must follow: in [1,] peek() sees the closing bracket, gives
        // Kind::none and the reading fails.
        do {
            if (!skipValue(valid, depth + 1))
                return false;
        } while (take(','));
        return expect(']');
    case Kind::string:
        return readString(nullptr, valid);
    case Kind::number:
        return readNumber(nullptr, nullptr, valid);
    case Kind::boolean: {
        bool ignored = false;
        return readBool(&ignored);
    }
    case Kind::null:
        if (!m_text.sliced(m_pos).startsWith("null"))
            return fail();
        m_pos += 4;
        return true;
    case Kind::none:
        break;
    }
    return fail();
}

} // namespace JsonText
