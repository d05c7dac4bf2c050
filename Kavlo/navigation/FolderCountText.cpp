/*
 * Builds the Spanish count texts for folders and photos by collecting only the parts that apply
 * and joining them with a middle dot.
 */
#include "navigation/FolderCountText.h"

#include "model/GroupedNumber.h"

#include <QStringList>

namespace FolderCountText {

QString tileLine(const std::optional<FolderCounts> &counts)
{
    // Missing counts give a single space, which keeps them distinct from a folder counted as
    // empty.
    if (!counts)
        return QStringLiteral(" ");
    QStringList parts;
    if (counts->photos > 0) {
        parts.append(groupedNumber(counts->photos)
            + (counts->photos == 1 ? QStringLiteral(" imagen") : QStringLiteral(" imágenes")));
    }
    if (counts->folders >= 1) {
        parts.append(QString::number(counts->folders)
            + (counts->folders == 1 ? QStringLiteral(" carpeta") : QStringLiteral(" carpetas")));
    }
    // Three photos and one folder give "3 imágenes · 1 carpeta"; two zeros leave no parts and give
    // "Vacía".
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
    // With nothing to tell, this is an empty string, not "Vacía" as in tileLine.
    return parts.join(QStringLiteral(" · "));
}

QString photoCount(int photos)
{
    // Only one is singular; zero takes the plural below.
    if (photos == 1)
        return QStringLiteral("1 imagen");
    return groupedNumber(photos) + QStringLiteral(" imágenes");
}

} // namespace FolderCountText
