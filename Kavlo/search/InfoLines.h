#pragma once

#include "model/Facet.h"
#include "search/InfoField.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class AppState;
class Photo;

// What the info tab shows of its target photos, worked out without widgets: the header, one row
// per field that some target has, each row's context menu and its actions, the map link.

// One entry of a field line's context menu.
struct InfoMenuItem
{
    enum class Action {
        select, // selects the visible photos with the value
        filter, // keeps only that value of the facet in the filter
        copy, // copies the line's text
    };

    Action action = Action::copy;
    QString title;
    // The facet value the select and filter items act on.
    std::optional<Facet> facet;
    QString label;

    friend bool operator==(const InfoMenuItem &, const InfoMenuItem &) = default;
};

// One line of a section: the field, its text over the targets and whether every target has
// the very same value.
struct InfoRow
{
    const InfoField *field = nullptr;
    QString text;
    bool uniform = false;
};

namespace InfoLines {

using PhotoList = QList<std::shared_ptr<Photo>>;

// The header: for one target its name and a line with the colour label's name and the stars
// (empty when it has neither); for several, "n imágenes seleccionadas" and "Total: " with the
// sum of their sizes.
QStringList header(const PhotoList &targets);
// Whether some target's metadata has not been read yet.
bool isReading(const PhotoList &targets);
// The section's lines that some target has, in field order; empty when none has any.
QList<InfoRow> rows(const InfoSection &section, const PhotoList &targets);
// The menu of a line: select and filter by the first target's value of the field's facet when
// the row is uniform and that photo has a value for it, then "Copiar".
QList<InfoMenuItem> menu(const InfoRow &row, const PhotoList &targets);
// Carries out a select or filter item (copying is the view's).
void perform(AppState &state, const InfoMenuItem &item);
// Copies the filter with only `label` chosen for the facet and applies it.
void showOnly(AppState &state, Facet facet, const QString &label);

// The photo's place on OpenStreetMap, a marker at the position; nothing for a position that is
// not a number.
std::optional<QUrl> mapLink(double latitude, double longitude);
// The map link of a photo whose metadata holds both a latitude and a longitude.
std::optional<QUrl> mapLink(const Photo &photo);
// The shortest decimal text that reads back as the same number, never with an exponent and
// always with a decimal ("40.0", "-3.7038").
QString shortestDecimal(double value);

} // namespace InfoLines
