/*
 * Builds the banner's title and subtitle from the current state in one pass. The browse mode
 * chooses the title, while the loading state, the counts and the advanced query each add their
 * part to the subtitle. Nothing is stored, so a caller gets fresh texts by asking again after the
 * state changes.
 */
#include "search/BrowseBannerText.h"

#include "model/CoreState.h"
#include "model/GroupedNumber.h"
#include "model/PhotoFilter.h"
#include "platform/workspace/Workspace.h"

#include <QStringList>

namespace {

// Only the figure quoted to the user; the scan is not cut short here, and truncatedScan tells
// whether it was.
constexpr int kScanLimit = 100000;

} // namespace

BrowseBannerText BrowseBannerText::of(const CoreState &state)
{
    BrowseBannerText text;
    const BrowseMode mode = state.browseMode();
    const std::optional<SearchQuery> &advanced = state.filter().advanced;
    text.shown = mode != BrowseMode::folder || advanced.has_value();
    if (!text.shown)
        return text;

    const auto number = [](qint64 value) { return groupedNumber(value); };
    QString place;
    // A results place goes before the folder, since such results need not come from the folder
    // still open.
    if (state.resultsPlace())
        place = *state.resultsPlace();
    else if (state.folder())
        place = Workspace::displayName(*state.folder());

    switch (mode) {
    case BrowseMode::folder:
        text.title = QStringLiteral("Búsqueda avanzada en «") + place + QStringLiteral("»");
        break;
    case BrowseMode::tree:
        text.title = QStringLiteral("«") + place + QStringLiteral("» con elementos de subcarpetas");
        break;
    case BrowseMode::results:
        if (state.resultsPlace()) {
            text.title = QStringLiteral("Resultados en ") + *state.resultsPlace();
        } else {
            text.title = QStringLiteral("Resultados de «") + state.resultsTitle()
                + QStringLiteral("» en «") + place + QStringLiteral("»");
        }
        break;
    }

    QStringList parts;
    if (state.isLoading()) {
        if (state.scanCount() > 0) {
            parts.append(QStringLiteral("Buscando imágenes… ") + number(state.scanCount())
                + QStringLiteral(" encontradas"));
        } else {
            parts.append(QStringLiteral("Buscando imágenes…"));
        }
    } else if (mode != BrowseMode::folder) {
        const qint64 images = state.photos().size();
        const int folders = state.folderCount();
        // Each noun agrees with its own count: 1 and 1 give "1 imagen en 1 carpeta", 1450 and 12
        // give "1.450 imágenes en 12 carpetas".
        parts.append(number(images)
            + (images == 1 ? QStringLiteral(" imagen en ") : QStringLiteral(" imágenes en "))
            + number(folders)
            + (folders == 1 ? QStringLiteral(" carpeta") : QStringLiteral(" carpetas")));
        if (state.truncatedScan())
            parts.append(QStringLiteral("solo las primeras ") + number(kScanLimit));
    }
    if (advanced) {
        // The number of matches is withheld while photos are still arriving; the progress of
        // reading their data and the query's summary are not. In folder mode, once loaded, the
        // subtitle therefore begins with "cumplen".
        if (!state.isLoading())
            parts.append(QStringLiteral("cumplen ") + number(state.visible().size()));
        if (state.metaTotal() > 0) {
            parts.append(QStringLiteral("revisando datos ") + number(state.metaDone())
                + QStringLiteral(" de ") + number(state.metaTotal()));
        }
        parts.append(advanced->summary());
    }
    text.subtitle = parts.join(QStringLiteral(" · "));
    return text;
}
