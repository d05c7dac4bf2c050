#include "navigation/CleanFileName.h"

#include <QList>
#include <QTextBoundaryFinder>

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

} // namespace

QString sanitizeNamePart(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (isDropped(c))
            continue;
        if (c == U'/' || c == U':') {
            out.append(QLatin1Char('-'));
            continue;
        }
        out.append(QString::fromUcs4(&c, 1));
    }
    // Control characters are gone, so the line ends left are the Unicode ones.
    return out.trimmed();
}

QString cleanFileName(const QString &text)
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
    qsizetype bytes = name.toUtf8().size();
    if (bytes <= kMaxNameBytes)
        return name;
    // Remove whole characters (grapheme clusters) from the end.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    finder.toEnd();
    qsizetype keep = name.size();
    while (bytes > kMaxNameBytes) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0)
            return QString();
        bytes -= QStringView(name).mid(previous, keep - previous).toUtf8().size();
        keep = previous;
    }
    name.truncate(keep);
    return name;
}

bool isDotName(const QString &name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}
