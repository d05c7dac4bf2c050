#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Small pieces of compact JSON text for the marks formats, whose key order is part of the format
// and so cannot be left to QJsonDocument.
namespace JsonText {

// `text` as a JSON string, quotes included.
void appendString(QByteArray &out, const QString &text);
// `value` in its shortest form that reads back to the same double; false (nothing appended) when
// it is not finite, which JSON cannot carry.
bool appendNumber(QByteArray &out, double value);
void appendInteger(QByteArray &out, qint64 value);
// `key` (plain ASCII) and its colon as the next member of an object, after a comma unless it is
// the first; clears `first`.
void appendKey(QByteArray &out, QByteArrayView key, bool &first);

// Reads JSON text value by value, without building a document, so that a large file costs one
// pass and a damaged one can still give what comes before (or around) the damage.
//
// Two kinds of trouble are told apart. A syntax error (a missing brace, a stray byte between
// values, text cut short, nesting deeper than `maxDepth`) stops the reading: every call returns
// false from then on. A value that is well delimited but not acceptable (a string with bytes that
// are not UTF-8 or a bad escape, a number too large for a double) is read past and reported
// through `valid`, so the values after it can still be read.
class Reader final
{
public:
    enum class Kind {
        object,
        array,
        string,
        number,
        boolean,
        null,
        // Nothing more, or a syntax error.
        none,
    };

    static constexpr int maxDepth = 256;

    explicit Reader(QByteArrayView text)
        : m_text(text)
    { }

    bool failed() const { return m_failed; }
    // True when only whitespace is left.
    bool atEnd();
    qsizetype position() const { return m_pos; }
    QByteArrayView text() const { return m_text; }

    // The kind of the next value (whitespace skipped).
    Kind peek();
    // Consumes `c` when it is the next character (whitespace skipped).
    bool take(char c);
    // Consumes `c` or fails the reading.
    bool expect(char c);

    // The next value, which must be of the kind read; false on a syntax error. `valid` (when
    // given) is cleared when the value cannot be taken although the text goes on.
    bool readString(QString *out, bool *valid);
    // A number; `integer` is set when it holds a whole value within 64 bits.
    bool readNumber(double *value, std::optional<qint64> *integer, bool *valid);
    bool readBool(bool *value);
    // Any value, checked and passed over.
    bool skipValue(bool *valid);

    // The members of an object: call `member(key, keyValid)` for each, positioned at its value,
    // which `member` must read; false on a syntax error.
    template<typename Member> bool readObject(Member &&member)
    {
        if (!expect('{'))
            return false;
        if (take('}'))
            return true;
        do {
            QString key;
            bool keyValid = true;
            if (peek() != Kind::string || !readString(&key, &keyValid) || !expect(':'))
                return fail();
            if (!member(key, keyValid) || m_failed)
                return fail();
        } while (take(','));
        return expect('}');
    }

private:
    bool fail();
    void skipSpace();
    bool skipValue(bool *valid, int depth);

    QByteArrayView m_text;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

} // namespace JsonText
