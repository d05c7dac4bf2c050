// The header, lines, line menus and map link of the info tab.

#include "search/InfoLines.h"

#include "model/Appearance.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/ThumbField.h"

#include <QUrlQuery>

#include <charconv>
#include <cmath>

namespace InfoLines {

// Only a list of exactly one photo takes the first form; an empty list falls through and reads as
// 0 images.
QStringList header(const PhotoList &targets)
{
    if (targets.size() == 1) {
        const Photo &photo = *targets.first();
        QStringList parts;
        if (photo.colorClass() != ColorClass::none)
            parts.append(Appearance::shared().labelName(int(photo.colorClass())));
        // The constructor repeats the character, so a rating of 3 gives three stars; zero or less
        // adds nothing.
        if (photo.rating() >= 1)
            parts.append(QString(photo.rating(), QChar(u'★')));
        return { photo.name(), parts.join(QLatin1Char(' ')) };
    }
    qint64 total = 0;
    for (const std::shared_ptr<Photo> &photo : targets)
        total += photo->fileSize();
    return { QString::number(targets.size()) + QStringLiteral(" imágenes seleccionadas"),
        QStringLiteral("Total: ") + ThumbFields::fileSizeText(total) };
}

// False for an empty selection, since no photo is then waiting for metadata.
bool isReading(const PhotoList &targets)
{
    return std::any_of(targets.cbegin(), targets.cend(),
        [](const std::shared_ptr<Photo> &photo) { return !photo->meta(); });
}

QList<InfoRow> rows(const InfoSection &section, const PhotoList &targets)
{
    QList<InfoRow> result;
    for (const InfoField &field : section.fields) {
        // Each row points into the section passed in, which must outlive the rows; the static list
        // from InfoSection::all() does.
        if (const std::optional<FieldSummary> summary = field.summary(targets))
            result.append({ &field, summary->text, summary->uniform });
    }
    return result;
}

QList<InfoMenuItem> menu(const InfoRow &row, const PhotoList &targets)
{
    QList<InfoMenuItem> items;
    // A row without a field is accepted and offers only the copy item.
    const std::optional<Facet> facet = row.field ? row.field->facet : std::nullopt;
    // Both items are built from the first target alone, so they are offered only when the row says
    // all targets agree.
    if (facet && row.uniform && !targets.isEmpty()) {
        // The facet's own label, the filter's vocabulary, not the line's text.
        const QList<FacetValue> values = targets.first()->facets().value(*facet);
        if (!values.isEmpty()) {
            const QString label = values.first().label;
            items.append({ InfoMenuItem::Action::select,
                QStringLiteral("Seleccionar las imágenes con «") + label + QStringLiteral("»"),
                facet, label });
            items.append({ InfoMenuItem::Action::filter,
                QStringLiteral("Filtrar por «") + label + QStringLiteral("»"), facet, label });
        }
    }
    items.append({ InfoMenuItem::Action::copy, QStringLiteral("Copiar"), std::nullopt, {} });
    return items;
}

void showOnly(AppState &state, Facet facet, const QString &label)
{
    state.applyFilter(state.filter().withOnlyValue(facet, label));
}

void perform(AppState &state, const InfoMenuItem &item)
{
    // Copy items carry no facet and leave here, which also makes the dereferences below valid.
    if (!item.facet)
        return;
    switch (item.action) {
    case InfoMenuItem::Action::select:
        state.selectByFacetValue(*item.facet, item.label, false);
        break;
    case InfoMenuItem::Action::filter:
        showOnly(state, *item.facet, item.label);
        break;
    case InfoMenuItem::Action::copy:
        break;
    }
}

// Expects a finite number: a NaN would come out as "nan.0", so mapLink checks first. In fixed
// notation the largest double takes 309 digits and the tiniest ones fewer than 350 characters, so
// the buffer always suffices.
QString shortestDecimal(double value)
{
    char buffer[400];
    const std::to_chars_result result
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // A whole number comes out bare, so 40 becomes "40.0".
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<QUrl> mapLink(double latitude, double longitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return std::nullopt;
    const QString lat = shortestDecimal(latitude);
    const QString lon = shortestDecimal(longitude);
    // OpenStreetMap's page takes a marker and a view, not a label: the photo's name is not sent.
    QUrl url(QStringLiteral("https://www.openstreetmap.org/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("mlat"), lat);
    query.addQueryItem(QStringLiteral("mlon"), lon);
    url.setQuery(query);
    // The fragment holds zoom, latitude and longitude. Using the same texts as the marker centres
    // the view on it.
    url.setFragment(QStringLiteral("map=16/") + lat + QLatin1Char('/') + lon);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> mapLink(const Photo &photo)
{
    // The checks run left to right, so the coordinates are looked at only once metadata is known
    // to exist.
    if (!photo.meta() || !photo.meta()->lat || !photo.meta()->lon)
        return std::nullopt;
    return mapLink(*photo.meta()->lat, *photo.meta()->lon);
}

} // namespace InfoLines
