/*
 * Compares and splits paths as text, without resolving links. Everything starts from
 * standardized(), which makes a path absolute and cleans it; comparisons also bring it to one
 * Unicode form, so an accented letter matches its decomposed spelling.
 */
#include "navigation/FolderPath.h"

#include <QDir>
#include <QFileInfo>

namespace FolderPath {

QString standardized(const QString &path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString comparable(const QString &path)
{
    return standardized(path).normalized(QString::NormalizationForm_C);
}

bool same(const QString &a, const QString &b)
{
    return comparable(a) == comparable(b);
}

bool isInside(const QString &path, const QString &folder)
{
    const QString inner = comparable(path);
    const QString outer = comparable(folder);
    if (inner == outer)
        return true;
    // The root already ends in a slash, so the test below would look for a second one and fail.
    if (outer == QLatin1String("/"))
        return inner.startsWith(QLatin1Char('/'));
    // The slash check keeps /fotos2 from counting as inside /fotos.
    return inner.size() > outer.size() && inner.startsWith(outer)
        && inner.at(outer.size()) == QLatin1Char('/');
}

QString lastComponent(const QString &path)
{
    const QString clean = standardized(path);
    if (clean == QLatin1String("/"))
        return QString();
    return clean.section(QLatin1Char('/'), -1);
}

QString parent(const QString &path)
{
    const QString clean = standardized(path);
    if (clean == QLatin1String("/"))
        return clean;
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    // /fotos has its only slash at 0 and gives "/"; /fotos/viaje gives /fotos.
    return slash <= 0 ? QStringLiteral("/") : clean.left(slash);
}

} // namespace FolderPath
