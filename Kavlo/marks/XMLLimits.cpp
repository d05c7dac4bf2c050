/*
 * Counts the elements and attributes of an XML text in one forward pass, without building a tree,
 * and stops as soon as a limit is passed. The bytes are first sorted by encoding: UTF-16 is
 * decoded and scanned by unit, anything else is scanned as bytes. Nothing is checked for being
 * well formed, so an unclosed construct simply runs to the end of the text.
 */
#include "marks/XMLLimits.h"

#include <QString>
#include <QStringDecoder>

#include <optional>
#include <string_view>
#include <type_traits>

namespace {

// The counting pass over code units (bytes of UTF-8, whose multi-byte sequences hold no ASCII
// byte, or UTF-16 units).
template<typename Unit> class Counter
{
public:
    Counter(const Unit *units, qsizetype size)
        : m_units(units)
        , m_size(size)
    { }

    bool exceeded()
    {
        qsizetype elements = 0;
        qsizetype attributes = 0;
        qsizetype at = 0;
        while (at < m_size) {
            if (unit(at) != '<') {
                ++at;
                continue;
            }
            // Comments and CDATA are tested before the plain "<!" case, which would end "<!-- a >
            // b -->" at its first ">". The search starts behind the opening mark, so the dashes of
            // "<!-->" do not also close it.
            if (startsWith(at, "<!--")) {
                at = after(at + 4, "-->");
            } else if (startsWith(at, "<![CDATA[")) {
                at = after(at + 9, "]]>");
            } else if (startsWith(at, "<?")) {
                at = after(at + 2, "?>");
            } else if (startsWith(at, "</") || startsWith(at, "<!")) {
                at = after(at + 2, ">");
            } else {
                // Exactly maxElements elements pass; the next one exceeds the limit.
                if (++elements > XMLLimits::maxElements)
                    return true;
                qsizetype inElement = 0;
                char32_t quote = 0;
                // Attributes are counted by their "=" outside quotes: a="x=1>2" counts once, and
                // its ">" does not end the tag.
                for (++at; at < m_size; ++at) {
                    const char32_t c = unit(at);
                    if (quote) {
                        if (c == quote)
                            quote = 0;
                    } else if (c == '"' || c == '\'') {
                        quote = c;
                    } else if (c == '=') {
                        if (++inElement > XMLLimits::maxAttributesPerElement
                            || ++attributes > XMLLimits::maxAttributes)
                            return true;
                    } else if (c == '>') {
                        break;
                    }
                }
            }
        }
        return false;
    }

private:
    // Going through the unsigned type keeps byte 0xC3 as 0xC3 where char is signed, not
    // 0xFFFFFFC3.
    char32_t unit(qsizetype at) const { return char32_t(std::make_unsigned_t<Unit>(m_units[at])); }

    bool startsWith(qsizetype at, std::string_view text) const
    {
        if (m_size - at < qsizetype(text.size()))
            return false;
        for (size_t i = 0; i < text.size(); ++i) {
            if (unit(at + qsizetype(i)) != char32_t(text[i]))
                return false;
        }
        return true;
    }

    // The position after the first `end` at or after `from`; the end of the text without one.
    qsizetype after(qsizetype from, std::string_view end) const
    {
        for (qsizetype at = from; at < m_size; ++at) {
            if (unit(at) == char32_t(end.front()) && startsWith(at, end))
                return at + qsizetype(end.size());
        }
        return m_size;
    }

    const Unit *m_units;
    qsizetype m_size;
};

} // namespace

bool XMLLimits::exceeded(const QByteArray &bytes)
{
    // UTF-16 as the parser would recognise it: by its byte-order mark or by "<" in one of its
    // two orders.
    std::optional<QStringConverter::Encoding> wide;
    // The explicit length 2 keeps the zero byte, which would otherwise end the literal.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith(QByteArray("<\0", 2)))
        wide = QStringConverter::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF") || bytes.startsWith(QByteArray("\0<", 2)))
        wide = QStringConverter::Utf16BE;
    if (wide) {
        QStringDecoder decoder(*wide);
        const QString text = decoder.decode(bytes);
        return Counter<char16_t>(reinterpret_cast<const char16_t *>(text.utf16()), text.size())
            .exceeded();
    }
    return Counter<char>(bytes.constData(), bytes.size()).exceeded();
}
