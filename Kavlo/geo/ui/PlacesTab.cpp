/*
 * Lists the saved places and the spots where the folder's photos were taken, each with its actions
 * on the sheet. Every change of the sheet runs refresh(), which treats the two lists differently:
 * place rows are thrown away and built again when their ids or names differ from those last shown,
 * while spot rows are matched by spot id and reused. Rows leave through hide() and deleteLater(),
 * because a click inside a row can be what set off the change.
 */
#include "geo/ui/PlacesTab.h"

#include "geo/GeoCoordinate.h"
#include "geo/GeoSheet.h"
#include "geo/ui/GeoForm.h"
#include "geo/ui/SpotRow.h"
#include "model/CoreState.h"
#include "model/OpProgress.h"
#include "views/common/EqualDigits.h"
#include "views/common/Hint.h"
#include "views/common/SettingsHeader.h"
#include "views/common/SSection.h"
#include "views/common/Symbol.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The fifth decimal of a degree is about 1.1 m of latitude.
QString PlacesTab::coordinateText(GeoCoordinate coordinate)
{
    return fixedDecimals(coordinate.lat, 5) + QStringLiteral(", ")
        + fixedDecimals(coordinate.lon, 5);
}

PlacesTab::PlacesTab(GeoSheet &sheet, CoreState &state, GeoThumbs &thumbs, QWidget *parent)
    : QWidget(parent)
    , m_sheet(sheet)
    , m_state(state)
    , m_thumbs(thumbs)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *mine = new QWidget(this);
    auto *mineLines = new QVBoxLayout(mine);
    mineLines->setContentsMargins(0, 0, 0, 0);
    m_placesHint = new Hint(
        QStringLiteral("Guarda los sitios donde trabajas a menudo (un pabellón, una iglesia, "
                       "un estudio) desde «Situar › Guardar en Lugares». Aquí los tendrás a "
                       "un clic y en el mapa, con una estrella."),
        mine);
    mineLines->addWidget(m_placesHint);
    m_placesBox = new QVBoxLayout;
    m_placesBox->setSpacing(6);
    mineLines->addLayout(m_placesBox);
    column->addWidget(
        new SSection(QStringLiteral("Mis lugares"), QStringLiteral("star"), mine, this));

    auto *where = new QWidget(this);
    auto *whereLines = new QVBoxLayout(where);
    whereLines->setContentsMargins(0, 0, 0, 0);
    m_spotsHint
        = new Hint(QStringLiteral("Ninguna imagen de la carpeta tiene ubicación todavía."), where);
    whereLines->addWidget(m_spotsHint);
    m_spotsBox = new QVBoxLayout;
    m_spotsBox->setSpacing(2);
    whereLines->addLayout(m_spotsBox);
    auto *spots = new SSection(QStringLiteral("Dónde se hicieron estas imágenes"),
        QStringLiteral("photo.on.rectangle"), where, this);
    // The title is longer than the column is wide.
    spots->header()->titleLabel()->setWordWrap(true);
    column->addWidget(spots);
    column->addStretch(1);

    connect(&m_sheet, &GeoSheet::changed, this, &PlacesTab::refresh);
    refresh();
}

// Goes through the layout and not m_spots, because a hash has no order and the layout has the one
// on screen.
QList<SpotRow *> PlacesTab::spotRows() const
{
    QList<SpotRow *> rows;
    for (int i = 0; i < m_spotsBox->count(); ++i) {
        if (auto *row = qobject_cast<SpotRow *>(m_spotsBox->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

void PlacesTab::rebuildPlaces()
{
    // Later: the row's own button may be what asked for this.
    while (QLayoutItem *item = m_placesBox->takeAt(0)) {
        // Deletion waits for the event loop, so the old row is hidden now to keep it from showing
        // beside the new ones.
        item->widget()->hide();
        item->widget()->deleteLater();
        // takeAt() hands the item over to the caller, and deleting it does not delete its widget.
        delete item;
    }
    // These hold pointers to buttons that are about to be deleted, and refresh() goes through them
    // right after this call.
    m_placeRows.clear();
    m_shownPlaces.clear();
    for (const SavedPlace &place : std::as_const(m_sheet.places)) {
        m_shownPlaces.append({ place.id, place.name });
        auto *line = new QWidget(this);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        PlaceRow buttons { place.id };
        buttons.select = new QPushButton(line);
        buttons.select->setFlat(true);
        buttons.select->setStyleSheet(
            QStringLiteral("QPushButton { border: none; text-align: left; }"));
        auto *texts = new QVBoxLayout(buttons.select);
        texts->setContentsMargins(0, 2, 0, 2);
        texts->setSpacing(1);
        QLabel *name = GeoForm::label(place.name, buttons.select);
        // Both labels lie on the button and must let the mouse through, or clicks on the text
        // would not select the place.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        QLabel *coordinate
            = GeoForm::caption(coordinateText({ place.lat, place.lon }), buttons.select);
        coordinate->setFont(EqualDigits::font(coordinate->font()));
        coordinate->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(coordinate);
        // A push button takes its size hint from its own text, which is empty here, and not from a
        // layout inside it. Without this height the two lines would be cut off.
        buttons.select->setMinimumHeight(texts->sizeHint().height());
        buttons.select->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The place is captured by copy, since the sheet's list may change while the row exists.
        connect(buttons.select, &QPushButton::clicked, &m_sheet,
            [this, place] { m_sheet.selectPlace(place); });
        row->addWidget(buttons.select, 1);
        buttons.place = new QPushButton(QStringLiteral("Situar aquí"), line);
        buttons.place->setToolTip(
            QStringLiteral("Situar aquí las imágenes seleccionadas en la tira"));
        connect(buttons.place, &QPushButton::clicked, &m_sheet, [this, place] {
            m_sheet.placePhotos(m_sheet.selectedStripPhotos(), place.lat, place.lon);
        });
        row->addWidget(buttons.place);
        buttons.remove = new QPushButton(
            Symbol::icon(QStringLiteral("trash"), secondaryTextColor(), 16), QString(), line);
        buttons.remove->setFlat(true);
        buttons.remove->setToolTip(QStringLiteral("Quitar de Mis lugares"));
        const QUuid id = place.id;
        connect(buttons.remove, &QPushButton::clicked, &m_sheet,
            [this, id] { m_sheet.removePlace(id); });
        row->addWidget(buttons.remove);
        m_placesBox->addWidget(line);
        m_placeRows.append(buttons);
    }
}

void PlacesTab::refresh()
{
    QList<std::pair<QUuid, QString>> shown;
    for (const SavedPlace &place : std::as_const(m_sheet.places))
        shown.append({ place.id, place.name });
    // Compared in order, so adding, removing, renaming or moving a place rebuilds the rows; other
    // changes leave the buttons in place.
    if (shown != m_shownPlaces)
        rebuildPlaces();
    m_placesHint->setVisible(m_sheet.places.isEmpty());
    // Comes after the rebuild because new rows start with their button enabled.
    const bool canPlace = !m_sheet.movableSelected().isEmpty() && !m_state.progress();
    for (const PlaceRow &row : std::as_const(m_placeRows))
        row.place->setEnabled(canPlace);

    // Spot rows live on while their spot does, so that their names are asked once.
    const QList<GeoCluster> spots = m_sheet.spots();
    QHash<QString, SpotRow *> kept;
    for (const GeoCluster &spot : spots) {
        // take() removes each row still in use, so what is left in m_spots afterwards belongs to
        // spots that are gone. From A and B to B and C: B is taken and kept, C gets a new row, and
        // A remains to be deleted.
        SpotRow *row = m_spots.take(spot.id);
        if (!row) {
            row = new SpotRow(m_thumbs, this);
            // Asks the row for its cluster at the click, because setCluster() replaces it on every
            // refresh.
            connect(row, &SpotRow::clicked, &m_sheet,
                [this, row] { m_sheet.openSpot(row->cluster()); });
        }
        row->setCluster(spot);
        kept.insert(spot.id, row);
    }
    for (SpotRow *gone : std::as_const(m_spots)) {
        gone->hide();
        gone->deleteLater();
    }
    m_spots = kept;
    // Deletes only the layout items; the rows themselves stay children of the tab and are added
    // again below.
    while (QLayoutItem *item = m_spotsBox->takeAt(0))
        delete item;
    for (const GeoCluster &spot : spots)
        m_spotsBox->addWidget(m_spots.value(spot.id)); // in the spots' order
    m_spotsHint->setVisible(spots.isEmpty());
}
