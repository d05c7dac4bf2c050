#include "navigation/CleanFileName.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr qsizetype kMaxNameBytes = 200;

bool isDropped(char32_t c)
{
    return c <= 0x1F || c == 0x7F || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

// Space separators (Unicode Zs: the space, no-break and typographic spaces) and the tab; line
// breaks are not among them. Every space separator lies in the Basic Multilingual Plane.
bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// The length of the text in UTF-8, counted without encoding it: a lone surrogate becomes the
// three bytes of the replacement character, as QString::toUtf8 writes it.
qsizetype utf8Size(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else {
            bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        }
    }
    return bytes;
}

} // namespace

QString sanitizeNamePart(const QString &text)
{
    // Every character dropped or replaced lies in the Basic Multilingual Plane, so the UTF-16
    // units can be looked at one by one: a surrogate never matches. Most parts need no change.
    const auto changes = [](QChar c) {
        return isDropped(c.unicode()) || c == QLatin1Char('/') || c == QLatin1Char(':');
    };
    const auto first = std::find_if(text.cbegin(), text.cend(), changes);
    if (first == text.cend())
        return text.trimmed();
    QString out;
    out.reserve(text.size());
    out.append(QStringView(text.cbegin(), first));
    for (auto it = first; it != text.cend(); ++it) {
        if (isDropped(it->unicode()))
            continue;
        out.append(*it == QLatin1Char('/') || *it == QLatin1Char(':') ? QLatin1Char('-') : *it);
    }
    // Control characters are gone, so the line ends left are the Unicode ones.
    return out.trimmed();
}

QString cleanFileName(const QString &text, LongName longName)
{
    QString name = sanitizeNamePart(text);
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && isSpaceOrTab(name.at(start)))
        ++start;
    while (end > start && isSpaceOrTab(name.at(end - 1)))
        --end;
    name = name.mid(start, end - start);
    qsizetype bytes = utf8Size(name);
    if (longName == LongName::kept || bytes <= kMaxNameBytes)
        return name;
    // Remove whole characters (grapheme clusters) from the end.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    finder.toEnd();
    qsizetype keep = name.size();
    while (bytes > kMaxNameBytes) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0)
            return QString();
        bytes -= utf8Size(QStringView(name).mid(previous, keep - previous));
        keep = previous;
    }
    name.truncate(keep);
    return name;
}

bool isDotName(const QString &name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}
