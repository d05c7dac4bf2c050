/*
 * Turns the texts an FTP client sends into virtual paths and upload names, without touching the
 * disk. An upload name passes from fileName() through trimBlanks() to isAcceptableFileName(),
 * which looks its extension up in acceptedUploadExtensions(). That set is built on first use and
 * is the only state kept here.
 */
#include "tether/FTPNames.h"

#include "marks/FileKinds.h"

#include <QDir>
#include <QStringList>

namespace {

bool isBlank(QChar c)
{
    // Tab is a control character by category, so it is named on its own.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

bool isForbiddenCharacter(char32_t c)
{
    // The ranges above U+007F change the direction in which text is shown, so a name could appear
    // with another extension than it has.
    return c < 0x20 || c == 0x7F || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

namespace FTP {

QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    // For a text of blanks alone, begin has already reached end and the result is empty.
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

QString resolvePath(const QString &cwd, const QString &argument)
{
    if (argument.isEmpty())
        return cwd;
    QString full;
    if (argument.startsWith(QLatin1Char('/')))
        full = argument;
    else if (cwd == QLatin1String("/"))
        full = cwd + argument;
    else
        full = cwd + QLatin1Char('/') + argument;
    // From "/DCIM", the argument "../../A/./B/" pushes DCIM, pops it, ignores the second "..", and
    // ends as "/A/B".
    QStringList stack;
    const QStringList pieces = full.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        if (piece == QLatin1String("."))
            continue;
        if (piece == QLatin1String("..")) {
            if (!stack.isEmpty())
                stack.removeLast();
            continue;
        }
        stack.append(piece);
    }
    return QLatin1Char('/') + stack.join(QLatin1Char('/'));
}

std::optional<QString> fileName(const QString &folder, const QString &argument)
{
    // Without a separator both searches give -1, so the cut starts at 0 and keeps the whole
    // argument; "a/b\c.jpg" gives "c.jpg".
    const qsizetype cut
        = std::max(argument.lastIndexOf(QLatin1Char('/')), argument.lastIndexOf(QLatin1Char('\\')));
    const QString candidate = trimBlanks(argument.mid(cut + 1));
    if (!isAcceptableFileName(candidate))
        return std::nullopt;
    // The name must stay a direct child of the folder.
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(cleanFolder + QLatin1Char('/') + candidate);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The parent of "/x.jpg" is "/" itself.
    const QString parent = slash == 0 ? QStringLiteral("/") : path.left(slash);
    if (parent != cleanFolder)
        return std::nullopt;
    return candidate;
}

bool isAcceptableFileName(const QString &name)
{
    // The limit counts encoded bytes, not characters: "ü" takes two. Refusing a leading dot also
    // rules out "." and "..".
    if (name.isEmpty() || name.toUtf8().size() > 255 || name.startsWith(QLatin1Char('.')))
        return false;
    for (const char32_t c : name.toUcs4()) {
        if (c == U'/' || c == U'\\' || c == U':' || isForbiddenCharacter(c))
            return false;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    return acceptedUploadExtensions().contains(extension);
}

const QSet<QString> &acceptedUploadExtensions()
{
    static const QSet<QString> extensions = [] {
        QSet<QString> set = FileKinds::mediaExtensions();
        set.insert(QStringLiteral("xmp"));
        set.insert(QStringLiteral("wav"));
        set.insert(QStringLiteral("tmp"));
        return set;
    }();
    return extensions;
}

bool constantTimeEquals(const QString &a, const QString &b)
{
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    const qsizetype length = std::max(left.size(), right.size());
    // A difference in length is recorded first, because the shorter text is padded with zeros
    // below and could otherwise match a longer one ending in U+0000.
    unsigned difference = left.size() == right.size() ? 0 : 1;
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned char x = i < left.size() ? uchar(left.at(i)) : 0;
        const unsigned char y = i < right.size() ? uchar(right.at(i)) : 0;
        // Differences are gathered instead of returned at once, so the time does not tell where
        // the first one lies.
        difference |= unsigned(x ^ y);
    }
    return difference == 0;
}

} // namespace FTP
