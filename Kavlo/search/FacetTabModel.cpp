/*
 * Counts facet values in the background for a tab and routes the user's choices of values into the
 * state's filter. Changes of the state reach invalidate(), which numbers the state anew and emits
 * `changed` once per event loop turn; the next groups() call then starts a count, whose result is
 * kept only if that number still holds. Counting and background matching share the values in
 * m_facets, taken by takeFacets() and dropped by forgetFacets(). The model's members are used on
 * the main thread, while workers get copies. FacetRules holds the stateless rules and the actions,
 * which change the filter through applyFilter().
 */
#include "search/FacetTabModel.h"

#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/ShownPhotos.h"
#include "platform/prefs/Preferences.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <limits>

FacetTabModel::FacetTabModel(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    // A new list needs new connections and new values; the signals below leave the photos' values
    // as they are, so they only make the counts stale.
    connect(&state, &AppState::photosChanged, this, [this] {
        watchPhotos();
        forgetFacets();
    });
    connect(&state, &AppState::filterChanged, this, &FacetTabModel::invalidate);
    connect(&state, &AppState::otherFilesChanged, this, &FacetTabModel::invalidate);
    connect(&state, &AppState::browseModeChanged, this, &FacetTabModel::invalidate);
    connect(&state, &AppState::metaDoneChanged, this, &FacetTabModel::invalidate);
    connect(&state, &AppState::metaTotalChanged, this, &FacetTabModel::invalidate);
    connect(&state.preferences(), &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String("gridOtherFiles"))
            invalidate();
    });
    // Covers the photos already in the state, for which no photosChanged will arrive.
    watchPhotos();
}

FacetTabModel::~FacetTabModel() = default;

void FacetTabModel::watchPhotos()
{
    // One context per photo list: dropping it drops every connection to the former photos.
    delete m_photoWatch;
    m_photoWatch = new QObject(this);
    for (const std::shared_ptr<Photo> &photo : m_state.photos())
        connect(photo.get(), &Photo::facetsChanged, m_photoWatch, [this] { forgetFacets(); });
}

void FacetTabModel::forgetFacets()
{
    // Bumped even when no values are held, because a match on a worker compares this number to
    // learn whether its values are still current.
    ++m_facetsEpoch;
    if (m_facetsTaken) {
        m_facetsTaken = false;
        // Dropping the last copy of every photo's values takes milliseconds at a large shoot.
        // The keys' memory is kept for the next take.
        BackgroundTask::dropLater(std::exchange(m_facets.tables, {}));
    }
    invalidate();
}

void FacetTabModel::invalidate()
{
    // Raised before the early return: a change that arrives while a signal is pending must still
    // outdate a running count.
    ++m_generation;
    m_stale = true;
    if (m_scheduled)
        return;
    m_scheduled = true;
    // A zero timer fires once control is back in the event loop, so a burst of changes gives one
    // signal. The flag is cleared before emitting, so that a change made by a slot can schedule
    // the next one.
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        Q_EMIT changed();
    });
}

const QList<FacetTabGroup> &FacetTabModel::groups()
{
    // At first the state is number 1 and the counted one 0, so the first call starts a count.
    // Further calls find 1 and 1 and just return the old groups until the result arrives or the
    // state changes again.
    if (m_stale && m_counting != m_generation)
        startCount();
    return m_groups;
}

void FacetTabModel::takeFacets()
{
    // Values taken of another list of photos are taken again.
    if (m_facetsTaken && m_facets.size() == m_state.photos().size())
        return;
    if (!m_facets.tables.isEmpty())
        BackgroundTask::dropLater(std::exchange(m_facets.tables, {}));
    // The old values are moved in so that the memory left in them can be used again.
    m_facets = FacetCounting::facetsOf(m_state, std::move(m_facets));
    m_facetsTaken = true;
}

void FacetTabModel::startCount()
{
    // Set before the work starts, so that groups() does not start a second count of the same
    // state.
    m_counting = m_generation;
    ++m_computations;
    takeFacets();
    const quint64 generation = m_generation;
    // The input is built here, on the calling thread, when the lambda is created; the worker reads
    // only that copy and never the state.
    BackgroundTask::run(
        this, BackgroundTask::userInitiated(),
        [input = FacetCounting::Input::of(m_state, m_facets)] { return compute(input); },
        [this, generation](QList<FacetTabGroup> groups) {
            // A count of an older state is dropped: the newer one is asked for after `changed`.
            if (generation != m_generation)
                return;
            m_groups = std::move(groups);
            m_stale = false;
            Q_EMIT counted();
        });
}

const PhotoFilter &FacetTabModel::filter() const
{
    // While a match runs, a second click builds on the first: with A on its way, toggling B gives
    // A and B instead of losing A.
    return m_target ? *m_target : m_state.filter();
}

void FacetTabModel::applyFilter(const PhotoFilter &filter)
{
    // A match still on a worker is overtaken.
    const quint64 match = ++m_matches;
    // `filter` must not refer to m_target, which is destroyed here. Callers that start from
    // filter() therefore pass a changed copy.
    m_target.reset();
    PhotoFilter rest = filter;
    rest.meta.clear();
    // `rest` is the filter without its facet values; if it still restricts, the facet values alone
    // cannot decide which photos pass.
    if (m_state.photos().size() < kMatchInBackground || rest.isActive()) {
        m_state.applyFilter(filter);
        return;
    }

    // With nothing else restricting, a photo passes by its facet values alone, and those taken
    // for counting are copies that a worker may read while the photos change.
    takeFacets();
    m_target = filter;
    // These snapshots are compared with the state when the worker is done, to tell whether its
    // result still fits.
    const PhotoFilter base = m_state.filter();
    const quint64 epoch = m_facetsEpoch;
    const QSet<QUuid> selected = m_state.selection();
    BackgroundTask::userInitiated().start(
        [model = QPointer<FacetTabModel>(this), photos = m_state.photos(), facets = m_facets,
            filter, base, epoch, selected, match]() mutable {
            const FacetChoice choice(filter.meta);
            ShownPhotos shown = shownPhotos(
                photos, filter.matchSlice(photos.size()), selected,
                [&](qsizetype i) { return choice.passes(facets, i); },
                &BackgroundTask::userInitiated());
            // The photos go back to the main thread with the result: the last hold of a photo is
            // never dropped here.
            BackgroundTask::onMainThread(model,
                [photos = std::move(photos), shown = std::move(shown), filter = std::move(filter),
                    base = std::move(base), epoch, selected = std::move(selected),
                    match](FacetTabModel *self) mutable {
                    // If match 4 ends after match 5 was begun, it leaves everything alone,
                    // m_target included, which belongs to 5 by then.
                    if (match != self->m_matches)
                        return;
                    self->m_target.reset();
                    AppState &state = self->m_state;
                    // The worker's copy keeps the list's buffer alive, so a write to the state's
                    // list would detach it and end the sharing. That makes this a cheap test for
                    // an unchanged list.
                    if (photos.isSharedWith(state.photos()) && epoch == self->m_facetsEpoch
                        && state.filter() == base && state.selection() == selected) {
                        state.installFilter(filter, std::move(shown.photos), shown.selection);
                        return;
                    }
                    // The state changed meanwhile: the chosen values are installed on its filter
                    // as it is now, unless other values were chosen since.
                    if (state.filter().meta != base.meta)
                        return;
                    // Only the facet values are replaced, so a restriction added during the match
                    // survives.
                    PhotoFilter now = state.filter();
                    now.meta = filter.meta;
                    state.applyFilter(now);
                });
        });
}

bool FacetTabModel::isListed(const QList<FacetCount> &counts, const QSet<QString> &chosen)
{
    // A facet whose single entry has the largest order, the one without data, offers nothing to
    // choose. With a value chosen it stays listed, so that the choice can be undone.
    if (counts.isEmpty())
        return false;
    return !(counts.size() == 1 && counts.first().value.order == std::numeric_limits<double>::max()
        && chosen.isEmpty());
}

QList<FacetTabGroup> FacetTabModel::compute(const FacetCounting::Input &input)
{
    QList<FacetTabGroup> groups;
    for (const FacetGroup &group : FacetGroup::all()) {
        // Groups are filled in the order of FacetGroup::all(), and one without listed facets is
        // dropped, so that no empty heading is shown.
        FacetTabGroup shown { group, {} };
        for (const Facet facet : group.facets) {
            QList<FacetCount> counts = FacetCounting::count(input, facet);
            if (isListed(counts, input.chosen.value(facet)))
                shown.items.append({ facet, std::move(counts) });
        }
        if (!shown.items.isEmpty())
            groups.append(std::move(shown));
    }
    return groups;
}

QList<FacetTabGroup> FacetTabModel::compute(const AppState &state)
{
    return compute(FacetCounting::Input::of(state));
}

namespace FacetRules {

bool isDefaultOpen(Facet facet)
{
    switch (facet) {
    case Facet::type:
    case Facet::orientation:
    case Facet::day:
    case Facet::camera:
    case Facet::lens:
    case Facet::aperture:
    case Facet::shutter:
    case Facet::iso:
        return true;
    default:
        return false;
    }
}

bool isOpen(Facet facet, std::optional<bool> expanded, bool hasChosen)
{
    // An explicit choice wins both ways: a section the user closed stays closed even with a value
    // chosen in it.
    if (expanded)
        return *expanded;
    return isDefaultOpen(facet) || hasChosen;
}

int listedCount(int total, bool showAll)
{
    return showAll ? total : std::min(total, rowLimit);
}

std::optional<QString> moreTitle(int total, bool showAll)
{
    if (total <= rowLimit)
        return std::nullopt;
    if (showAll)
        return QStringLiteral("Mostrar menos");
    return QStringLiteral("Mostrar todos (") + QString::number(total) + QStringLiteral(")");
}

QString countLine(const AppState &state)
{
    const qsizetype total = state.photos().size();
    // The noun follows the total and not the visible number: "1 de 40 imágenes", but "1 de 1
    // imagen".
    return QString::number(state.visible().size()) + QStringLiteral(" de ") + QString::number(total)
        + (total == 1 ? QStringLiteral(" imagen") : QStringLiteral(" imágenes"));
}

QString selectTitle(const AppState &state)
{
    return QStringLiteral("Seleccionar las ") + QString::number(state.visible().size());
}

QString hint()
{
    return QStringLiteral("Clic: filtrar · Alt+clic: seleccionar");
}

std::optional<QString> readingLine(const AppState &state)
{
    if (state.metaTotal() <= 0)
        return std::nullopt;
    return QStringLiteral("Leyendo metadatos… ") + QString::number(state.metaDone())
        + QStringLiteral(" / ") + QString::number(state.metaTotal());
}

void click(FacetTabModel &model, Facet facet, const QString &label, Qt::KeyboardModifiers modifiers)
{
    // Alt leaves the filter alone and acts on the selection; a plain click starts from
    // model.filter(), which includes a choice still being matched.
    if (modifiers & Qt::AltModifier)
        model.state().selectByFacetValue(facet, label, bool(modifiers & Qt::ShiftModifier));
    else
        model.applyFilter(model.filter().withValueToggled(facet, label));
}

void clearFacet(FacetTabModel &model, Facet facet)
{
    // Copied, since filter() returns a reference to the model's or the state's own filter.
    PhotoFilter filter = model.filter();
    filter.meta.remove(facet);
    model.applyFilter(filter);
}

void clearAll(FacetTabModel &model)
{
    PhotoFilter filter = model.filter();
    filter.meta.clear();
    model.applyFilter(filter);
}

void selectVisible(AppState &state)
{
    if (!state.canAct())
        return;
    QSet<QUuid> ids;
    for (const std::shared_ptr<Photo> &photo : state.visible())
        ids.insert(photo->id());
    // Replaces the selection, so photos selected before but not visible now drop out of it.
    state.setSelection(ids);
}

QList<MenuItem> menu(bool isOn)
{
    using Action = MenuItem::Action;
    // `isOn` changes only the title of the toggle entry; its action stays the same, as toggling
    // works in both directions.
    return {
        { Action::showOnly, QStringLiteral("Mostrar solo estas") },
        { Action::toggle,
            isOn ? QStringLiteral("Quitar del filtro") : QStringLiteral("Añadir al filtro") },
        { Action::separator, QString() },
        { Action::select, QStringLiteral("Seleccionar estas imágenes") },
        { Action::addToSelection, QStringLiteral("Añadir a la selección") },
    };
}

void perform(FacetTabModel &model, Facet facet, const QString &label, MenuItem::Action action)
{
    AppState &state = model.state();
    switch (action) {
    case MenuItem::Action::showOnly:
        // Both filter actions go through the model, so they can be matched in the background,
        // while the selecting ones go straight to the state.
        model.applyFilter(model.filter().withOnlyValue(facet, label));
        break;
    case MenuItem::Action::toggle:
        model.applyFilter(model.filter().withValueToggled(facet, label));
        break;
    case MenuItem::Action::separator:
        break;
    case MenuItem::Action::select:
        state.selectByFacetValue(facet, label, false);
        break;
    case MenuItem::Action::addToSelection:
        state.selectByFacetValue(facet, label, true);
        break;
    }
}

} // namespace FacetRules
