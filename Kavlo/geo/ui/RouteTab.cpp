/*
 * Builds the GPS route panel and keeps it in step with the GeoSheet it shows. A control's handler
 * either writes a field of the sheet and calls its update(), or calls one of the sheet's own
 * methods; the sheet's changed signal then runs refresh(), which reads the sheet and its derived
 * route back into the controls. Settings therefore live in the sheet, not in the widgets, and the
 * tab itself remembers just which tracks it has rows for. The clock and placing sections stay
 * hidden until the sheet has a route, which may come from loaded files or from photos that already
 * have a position.
 */
#include "geo/ui/RouteTab.h"

#include "geo/GeoSheet.h"
#include "geo/ui/GeoForm.h"
#include "geo/ui/RouteTimeline.h"
#include "geo/ui/WrapComboBox.h"
#include "model/CoreState.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "platform/colors/SystemColors.h"
#include "views/common/Accent.h"
#include "views/common/BusySpinner.h"
#include "views/common/DialogButtons.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/Hint.h"
#include "views/common/SmallControl.h"
#include "views/common/SSection.h"
#include "views/common/Symbol.h"
#include "views/common/WrapCheckBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shared by the header of the route section and the icon of each track row.
const QString kRouteSymbol = QStringLiteral("point.topleft.down.to.point.bottomright.curvepath");

// The small look is applied before the text is measured, so the least width is worked out with the
// font the button really ends up with. The minute and second steppers then replace that width with
// a fixed one.
QPushButton *smallButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    SmallControl::apply(*button);
    // Narrower than the style's least width for a button when the column needs it.
    button->setMinimumWidth(QFontMetrics(button->font()).horizontalAdvance(text) + 16);
    return button;
}

// The default chooser. It blocks until the dialog closes, and cancelling gives an empty list,
// which chooseTrackFiles() takes as nothing to load.
QStringList chooseWithDialog(QWidget *parent)
{
    QFileDialog dialog(parent, QStringLiteral("Elige uno o varios registros GPX, TCX o KML"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(RouteTab::trackFileFilter());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

QString RouteTab::trackFileFilter()
{
    // Both letter cases: a chooser of the desktop may match the patterns case-sensitively, and
    // GPS loggers often name their files "TRACK.GPX".
    return QStringLiteral("Registros GPS (*.gpx *.GPX *.tcx *.TCX *.kml *.KML *.xml *.XML)");
}

// The margins in minutes, in the order the picker lists them. The list is a function static, so
// the returned reference stays valid while the program runs.
const QList<qint64> &RouteTab::gapChoices()
{
    static const QList<qint64> choices = { 1, 2, 5, 15, 30, 60 };
    return choices;
}

// Both ends are needed: with either one missing the result is an empty string, not half a range.
QString RouteTab::trackTimeRange(
    const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    if (!start || !end)
        return {};
    return geoDateTimeText(*start) + QStringLiteral(" – ") + geoDateTimeText(*end);
}

// Zero takes the plural form too, "las 0 imágenes"; refresh() greys the box in that case.
QString RouteTab::photoRouteText(qsizetype photos)
{
    // One photo gets a singular sentence of its own, as every count of images does.
    if (photos == 1)
        return QStringLiteral("Usar como ruta la imagen que ya tiene ubicación");
    return QStringLiteral("Usar como ruta las ") + QString::number(photos)
        + QStringLiteral(" imágenes que ya tienen ubicación");
}

// With no match the number of candidates is left out. Otherwise 3 matches among 8 candidates read
// "Se pueden situar 3 de 8".
QString RouteTab::countText(qsizetype matches, qsizetype candidates)
{
    if (matches == 0)
        return QStringLiteral("Ninguna coincide con la ruta");
    return QStringLiteral("Se pueden situar ") + QString::number(matches) + QStringLiteral(" de ")
        + QString::number(candidates);
}

// The text for zero is plural, "Situar 0 imágenes", and goes with a disabled button.
QString RouteTab::applyText(qsizetype matches)
{
    return matches == 1
        ? QStringLiteral("Situar 1 imagen")
        : QStringLiteral("Situar ") + QString::number(matches) + QStringLiteral(" imágenes");
}

// Builds the widgets once, top to bottom, leaving the texts that depend on the sheet empty for
// refresh() to fill. The sheet and the state are kept by reference and must outlive the tab.
RouteTab::RouteTab(GeoSheet &sheet, CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_sheet(sheet)
    , m_state(state)
    , m_chooser(&chooseWithDialog)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // Ruta
    auto *route = new QWidget(this);
    auto *routeLines = new QVBoxLayout(route);
    routeLines->setContentsMargins(0, 0, 0, 0);
    auto *loadRow = new QHBoxLayout;
    m_load = new QPushButton(QStringLiteral("Cargar GPX, TCX o KML…"), route);
    connect(m_load, &QPushButton::clicked, this, &RouteTab::chooseTrackFiles);
    loadRow->addWidget(m_load);
    m_spinner = new BusySpinner(16, route);
    loadRow->addWidget(m_spinner);
    loadRow->addStretch(1);
    routeLines->addLayout(loadRow);
    m_tracksBox = new QVBoxLayout;
    routeLines->addLayout(m_tracksBox);
    m_photoRoute = new WrapCheckBox(QString(), route);
    // toggled also fires when refresh() calls setChecked(), so a value the sheet already has must
    // be ignored; otherwise refreshing would call update() again from inside itself. If the sheet
    // says true and the box is still clear, refresh() ticks it, on is true, both agree and nothing
    // more happens.
    connect(m_photoRoute, &QCheckBox::toggled, &m_sheet, [this](bool on) {
        if (on == m_sheet.usePhotoTrack)
            return;
        m_sheet.usePhotoTrack = on;
        m_sheet.update();
    });
    routeLines->addWidget(m_photoRoute);
    routeLines->addWidget(
        new Hint(QStringLiteral("Por ejemplo, las del móvil o las de otra cámara con GPS: el resto "
                                "se sitúa por la hora a la que se hizo cada una."),
            route));
    column->addWidget(new SSection(QStringLiteral("Ruta"), kRouteSymbol, route, this));

    // Hora de la cámara
    auto *clock = new QWidget(this);
    auto *clockLines = new QVBoxLayout(clock);
    clockLines->setContentsMargins(0, 0, 0, 0);
    m_timeline = new RouteTimeline(clock);
    clockLines->addWidget(m_timeline);
    auto *zoneRow = new QHBoxLayout;
    zoneRow->addWidget(GeoForm::label(QStringLiteral("Zona horaria"), clock));
    // A long choice goes on over two lines rather than past the column's side.
    m_zone = new WrapComboBox(clock);
    // Each entry carries its zone value as item data. The handler reads it back from there and
    // refresh() finds the entry by it, so the order of the choices can change freely.
    for (qint64 zone : GeoSheet::zoneChoices())
        m_zone->addItem(GeoSheet::zoneLabel(zone), QVariant::fromValue(zone));
    // activated comes from the user's choice and not from setCurrentIndex(), so this handler needs
    // no guard against refresh(), unlike the check boxes.
    connect(m_zone, &QComboBox::activated, &m_sheet, [this](int index) {
        m_sheet.zone = m_zone->itemData(index).toLongLong();
        m_sheet.update();
    });
    GeoForm::fitCombo(m_zone);
    zoneRow->addWidget(m_zone, 1);
    clockLines->addLayout(zoneRow);
    auto *shiftRow = new QHBoxLayout;
    shiftRow->addWidget(GeoForm::label(QStringLiteral("Corrección del reloj"), clock));
    shiftRow->addStretch(1);
    m_shift = GeoForm::label(QString(), clock);
    m_shift->setFont(EqualDigits::font(m_shift->font()));
    shiftRow->addWidget(m_shift);
    clockLines->addLayout(shiftRow);
    // The hour steps and the reset on one line, the minute and second steppers on the next:
    // together they are wider than the column.
    auto *hours = new QHBoxLayout;
    hours->setSpacing(6);
    m_minusHour = smallButton(QStringLiteral("−1 h"), clock);
    // Shifts are in seconds: an hour is 3600. The hour buttons use shiftBy(), while the steppers
    // below use stepShift(), whose limits refresh() asks about through canStepShift().
    connect(m_minusHour, &QPushButton::clicked, &m_sheet, [this] { m_sheet.shiftBy(-3600); });
    m_plusHour = smallButton(QStringLiteral("+1 h"), clock);
    connect(m_plusHour, &QPushButton::clicked, &m_sheet, [this] { m_sheet.shiftBy(3600); });
    hours->addWidget(m_minusHour);
    hours->addWidget(m_plusHour);
    hours->addStretch(1);
    m_reset = smallButton(QStringLiteral("A cero"), clock);
    connect(m_reset, &QPushButton::clicked, &m_sheet, &GeoSheet::resetShift);
    hours->addWidget(m_reset);
    clockLines->addLayout(hours);
    auto *steps = new QHBoxLayout;
    steps->setSpacing(6);
    // The steppers: a label and its two arrows.
    const auto stepper = [&](const QString &label, qint64 step, QPushButton *&down,
                             QPushButton *&up) {
        // The two buttons go out through the reference parameters, so one call fills a pair of
        // fields such as m_minDown and m_minUp, which refresh() needs later.
        QLabel *name = GeoForm::label(label, clock);
        SmallControl::apply(*name);
        steps->addWidget(name);
        down = smallButton(QStringLiteral("−"), clock);
        up = smallButton(QStringLiteral("+"), clock);
        // Fixed, so that the minus and the plus are equally wide although their signs are not.
        down->setFixedWidth(24);
        up->setFixedWidth(24);
        // The step is captured by value because the handler outlives this call. For the minute
        // stepper, 60, the left button sends -60 and the right one 60.
        connect(down, &QPushButton::clicked, &m_sheet, [this, step] { m_sheet.stepShift(-step); });
        connect(up, &QPushButton::clicked, &m_sheet, [this, step] { m_sheet.stepShift(step); });
        steps->addWidget(down);
        steps->addWidget(up);
    };
    stepper(QStringLiteral("min"), 60, m_minDown, m_minUp);
    steps->addSpacing(8);
    stepper(QStringLiteral("s"), 1, m_secDown, m_secUp);
    steps->addStretch(1);
    clockLines->addLayout(steps);
    // Created without a text: refresh() writes one of two, depending on whether the sheet is
    // waiting for a click on the route.
    m_sync = new QPushButton(clock);
    connect(m_sync, &QPushButton::clicked, &m_sheet, &GeoSheet::toggleSync);
    clockLines->addWidget(m_sync, 0, Qt::AlignLeft);
    clockLines->addWidget(new Hint(QStringLiteral("Elige abajo una imagen de la que sepas dónde se "
                                                  "hizo, pulsa «Ajustar con una imagen» y haz "
                                                  "clic en ese punto de la ruta: Kavlo calcula "
                                                  "cuánto adelantaba o atrasaba el reloj de la "
                                                  "cámara. Arriba, la ruta en naranja y cada "
                                                  "imagen como una raya: verde si cae en la ruta."),
        clock));
    // Kept in a field, as the next section is, because refresh() hides both while there is no
    // route.
    m_clock
        = new SSection(QStringLiteral("Hora de la cámara"), QStringLiteral("clock"), clock, this);
    column->addWidget(m_clock);

    // Qué situar
    auto *what = new QWidget(this);
    auto *whatLines = new QVBoxLayout(what);
    whatLines->setContentsMargins(0, 0, 0, 0);
    auto *imagesRow = new QHBoxLayout;
    imagesRow->addWidget(GeoForm::label(QStringLiteral("Imágenes"), what));
    m_images = new QComboBox(what);
    // Two empty entries hold the places: refresh() writes their texts with the current counts.
    // Their positions carry the meaning, 0 for all the images and 1 for the selected ones, so they
    // must not be reordered without changing the handler and refresh().
    m_images->addItems({ QString(), QString() });
    connect(m_images, &QComboBox::activated, &m_sheet, [this](int index) {
        m_sheet.onlySelection = index == 1;
        m_sheet.update();
    });
    GeoForm::fitCombo(m_images);
    imagesRow->addWidget(m_images, 1);
    whatLines->addLayout(imagesRow);
    auto *gapRow = new QHBoxLayout;
    gapRow->addWidget(GeoForm::label(QStringLiteral("Margen máximo"), what));
    m_gap = new QComboBox(what);
    // The minutes are stored as item data, so the sheet gets the number itself and not the text
    // with its unit.
    for (qint64 minutes : gapChoices())
        m_gap->addItem(
            QString::number(minutes) + QStringLiteral(" min"), QVariant::fromValue(minutes));
    connect(m_gap, &QComboBox::activated, &m_sheet, [this](int index) {
        m_sheet.maxGapMin = m_gap->itemData(index).toLongLong();
        m_sheet.update();
    });
    GeoForm::fitCombo(m_gap);
    gapRow->addWidget(m_gap, 1);
    whatLines->addLayout(gapRow);
    m_keep = new WrapCheckBox(QStringLiteral("No cambiar las situadas en Kavlo"), what);
    // The same guard as for the photo route: setChecked() in refresh() must not lead to another
    // update().
    connect(m_keep, &QCheckBox::toggled, &m_sheet, [this](bool on) {
        if (on == m_sheet.keepExisting)
            return;
        m_sheet.keepExisting = on;
        m_sheet.update();
    });
    whatLines->addWidget(m_keep);
    auto *applyRow = new QHBoxLayout;
    m_count = GeoForm::label(QString(), what);
    m_count->setWordWrap(true);
    applyRow->addWidget(m_count, 1);
    m_apply = new QPushButton(what);
    DialogButtons::prominent(*m_apply);
    connect(m_apply, &QPushButton::clicked, &m_sheet, &GeoSheet::applyRoute);
    applyRow->addWidget(m_apply);
    whatLines->addLayout(applyRow);
    whatLines->addWidget(new Hint(
        QStringLiteral("Los puntos naranjas del mapa son dónde irá cada imagen (en la tira, "
                       "con un reloj naranja). Si no caen donde deben, corrige la hora. "
                       "Las del GPS de la cámara no se tocan nunca."),
        what));
    m_what = new SSection(QStringLiteral("Qué situar"), QStringLiteral("photo.stack"), what, this);
    column->addWidget(m_what);
    column->addStretch(1);

    // Comes last because refresh() uses nearly all the widgets made above. The direct call fills
    // them the first time, without waiting for the sheet to change.
    connect(&m_sheet, &GeoSheet::changed, this, &RouteTab::refresh);
    refresh();
}

// Asks through m_chooser, so a replaced chooser takes the same path as the dialog. The sheet is
// not called for an empty answer.
void RouteTab::chooseTrackFiles()
{
    const QStringList files = m_chooser(window());
    if (!files.isEmpty())
        m_sheet.loadTracks(files);
}

// Relies on m_tracksBox holding nothing but widgets, as rebuildTracks() fills it: a spacer or a
// nested layout there would put a null pointer in the list.
QList<QWidget *> RouteTab::trackRows() const
{
    QList<QWidget *> rows;
    for (int i = 0; i < m_tracksBox->count(); ++i)
        rows.append(m_tracksBox->itemAt(i)->widget());
    return rows;
}

// Throws away all the rows and makes them again in the sheet's order. refresh() calls it when the
// list of ids has changed, which spares the rows on other changes.
void RouteTab::rebuildTracks()
{
    // Later: the row's own button may be what asked for this.
    while (QLayoutItem *item = m_tracksBox->takeAt(0)) {
        // Hidden at once because deletion waits for the event loop: until then the old row is
        // still a child of the tab and would show over the new ones.
        item->widget()->hide();
        item->widget()->deleteLater();
        // takeAt() hands the layout item to the caller. It does not own the row's widget, so the
        // two are deleted separately.
        delete item;
    }
    m_shownTracks.clear();
    // The const view keeps the loop from detaching the shared list, which would copy it. The ids
    // are recorded in the same pass as the rows, so m_shownTracks matches what is on screen.
    for (const GPXTrack &track : std::as_const(m_sheet.tracks)) {
        m_shownTracks.append(track.id);
        auto *line = new QWidget(this);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *icon = new QLabel(line);
        icon->setPixmap(Symbol::pixmap(kRouteSymbol, SystemColors::orange(), 16));
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        // Shortened in the middle to the row's room, so that the extension stays; whole in its tip.
        auto *name = new ElidedLabel(line, ElidedText::inMiddle);
        name->setText(track.name);
        texts->addWidget(name);
        // first() must not be called on an empty list, so a track without points passes no start,
        // and trackTimeRange() then gives an empty text.
        QLabel *details = GeoForm::caption(QString::number(track.points.size())
                + QStringLiteral(" puntos · ")
                + trackTimeRange(track.points.isEmpty() ? std::nullopt
                                                        : std::optional(track.points.first().time),
                    track.endTime()),
            line);
        details->setWordWrap(true);
        texts->addWidget(details);
        row->addLayout(texts, 1);
        auto *remove = new QPushButton(
            Symbol::icon(QStringLiteral("xmark.circle.fill"), secondaryTextColor(), 16), QString(),
            line);
        remove->setFlat(true);
        // The button keeps the id and not the loop's reference or a row number, so it still names
        // the right track after others have been removed.
        const QUuid id = track.id;
        connect(remove, &QPushButton::clicked, &m_sheet, [this, id] { m_sheet.removeTrack(id); });
        row->addWidget(remove);
        m_tracksBox->addWidget(line);
    }
}

// Copies the sheet's state into the controls and can be called at any time, since setting a
// control here does not change the sheet. The part for the route's source comes first and runs
// even without a route, because that is where the user gets one.
void RouteTab::refresh()
{
    const GeoSheet::Derived &d = m_sheet.derived();
    m_spinner->setVisible(m_sheet.readingGPX);
    // Ids are compared in order. Going from A, B to B rebuilds the rows, while a new zone leaves
    // the list equal and the rows alone. A track that changed under the same id would keep its old
    // row.
    QList<QUuid> ids;
    for (const GPXTrack &track : std::as_const(m_sheet.tracks))
        ids.append(track.id);
    if (ids != m_shownTracks)
        rebuildTracks();
    // The photo route needs at least two photos with both a position and a date; with 0 or 1 the
    // box is greyed but goes on showing the sheet's value.
    const qsizetype withDate = m_sheet.photosWithPositionAndDate();
    m_photoRoute->setText(photoRouteText(withDate));
    m_photoRoute->setChecked(m_sheet.usePhotoTrack);
    m_photoRoute->setEnabled(withDate >= 2);

    m_keep->setChecked(m_sheet.keepExisting);
    // Greyed while the photos themselves serve as the route; the setting keeps its value for when
    // they no longer do.
    m_keep->setEnabled(!m_sheet.usePhotoTrack);
    // Without a route the rest is skipped, so the hidden controls keep old values. When a route
    // appears the sections are shown and filled in this same call, before they are painted.
    const bool hasRoute = d.route.hasRoute;
    m_clock->setVisible(hasRoute);
    m_what->setVisible(hasRoute);
    if (!hasRoute)
        return;
    m_timeline->setData(d.route.points, m_sheet.timelineImages());
    // findData() gives -1 for a value that is not among the choices, and max() turns that into the
    // first entry. The sheet keeps its own value meanwhile, as setting the index does not run the
    // handler.
    m_zone->setCurrentIndex(std::max(0, m_zone->findData(QVariant::fromValue(m_sheet.zone))));
    m_shift->setText(GeoSheet::shiftLabel(m_sheet.shiftSec));
    GeoForm::setColor(m_shift, m_sheet.shiftSec != 0 ? accentColor() : secondaryTextColor());
    // Each arrow asks about exactly the step it would make, so one direction can be greyed at a
    // limit while the other still works.
    m_minDown->setEnabled(m_sheet.canStepShift(-60));
    m_minUp->setEnabled(m_sheet.canStepShift(60));
    m_secDown->setEnabled(m_sheet.canStepShift(-1));
    m_secUp->setEnabled(m_sheet.canStepShift(1));
    m_reset->setVisible(m_sheet.shiftSec != 0);
    m_sync->setText(m_sheet.syncing ? QStringLiteral("Haz clic en la ruta…")
                                    : QStringLiteral("Ajustar con una imagen"));
    // Checked from left to right, each part guarding the next: an active photo, its metadata, its
    // date. Without a date there is no camera time to compare with a point of the route.
    const auto active = m_sheet.activePhoto();
    m_sync->setEnabled(active && active->meta() && active->meta()->date);

    m_images->setItemText(
        0, QStringLiteral("Todas (") + QString::number(d.sheetPhotos.size()) + u')');
    m_images->setItemText(
        1, QStringLiteral("Las seleccionadas (") + QString::number(m_sheet.stripSel.size()) + u')');
    m_images->setCurrentIndex(m_sheet.onlySelection ? 1 : 0);
    // The same fallback as for the zone: 15 minutes is found at index 3, whereas 10 is not in the
    // list, gives -1 and shows the first entry.
    m_gap->setCurrentIndex(std::max(0, m_gap->findData(QVariant::fromValue(m_sheet.maxGapMin))));
    // The matches are the candidates the route can place, so the label compares two counts of the
    // same photos. Zero turns it orange and also disables the button below.
    const qsizetype matches = d.route.matches.size();
    m_count->setText(countText(matches, m_sheet.routeCandidates(d.sheetPhotos).size()));
    GeoForm::setColor(m_count, matches == 0 ? SystemColors::orange() : secondaryTextColor());
    m_apply->setText(applyText(matches));
    // Matches alone are not enough: an operation in progress in m_state keeps the button greyed
    // too.
    m_apply->setEnabled(matches > 0 && !m_state.progress());
}
