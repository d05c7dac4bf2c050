#include "navigation/FolderCountText.h"

#include <QLocale>
#include <QStringList>

namespace FolderCountText {

QString grouped(qint64 number)
{
    // Every three digits from the right, with the Spanish group separator. QLocale's own
    // Spanish formatting is not used: it leaves the leading group of seven digits and more
    // whole ("1234.567").
    static const QChar separator
        = QLocale(QLocale::Spanish, QLocale::Spain).groupSeparator().at(0);
    const QString digits = QString::number(number < 0 ? -(number + 1) + 1ULL : quint64(number));
    QString text;
    text.reserve(digits.size() + digits.size() / 3 + 1);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text.append(separator);
        text.append(digits.at(i));
    }
    return number < 0 ? QLatin1Char('-') + text : text;
}

QString tileLine(const std::optional<FolderCounts> &counts)
{
    if (!counts)
        return QStringLiteral(" ");
    QStringList parts;
    if (counts->photos > 0) {
        parts.append(grouped(counts->photos)
            + (counts->photos == 1 ? QStringLiteral(" imagen") : QStringLiteral(" imágenes")));
    }
    if (counts->folders >= 1) {
        parts.append(QString::number(counts->folders)
            + (counts->folders == 1 ? QStringLiteral(" carpeta") : QStringLiteral(" carpetas")));
    }
    return parts.isEmpty() ? QStringLiteral("Vacía") : parts.join(QStringLiteral(" · "));
}

QString gridSummary(int folders, int otherFiles, bool showOthers)
{
    QStringList parts;
    if (folders > 0) {
        parts.append(QString::number(folders)
            + (folders == 1 ? QStringLiteral(" carpeta") : QStringLiteral(" carpetas")));
    }
    if (showOthers && otherFiles > 0) {
        parts.append(QString::number(otherFiles)
            + (otherFiles == 1 ? QStringLiteral(" archivo") : QStringLiteral(" archivos")));
    }
    return parts.join(QStringLiteral(" · "));
}

QString photoCount(int photos)
{
    if (photos == 1)
        return QStringLiteral("1 imagen");
    return grouped(photos) + QStringLiteral(" imágenes");
}

} // namespace FolderCountText
