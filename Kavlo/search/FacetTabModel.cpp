#include "search/FacetTabModel.h"

#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"
#include "search/InfoLines.h"

#include <QThreadPool>
#include <QTimer>

#include <limits>

FacetTabModel::FacetTabModel(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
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
    if (m_facetsTaken) {
        m_facetsTaken = false;
        // Released on a worker: dropping the last copy of every photo's values takes
        // milliseconds at a large shoot.
        QThreadPool::globalInstance()->start([facets = std::exchange(m_facets, {})] { });
    }
    invalidate();
}

void FacetTabModel::invalidate()
{
    ++m_generation;
    m_stale = true;
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        Q_EMIT changed();
    });
}

const QList<FacetTabGroup> &FacetTabModel::groups()
{
    if (m_stale && m_counting != m_generation)
        startCount();
    return m_groups;
}

void FacetTabModel::startCount()
{
    m_counting = m_generation;
    ++m_computations;
    if (!m_facetsTaken) {
        m_facets = FacetCounting::facetsOf(m_state);
        m_facetsTaken = true;
    }
    const quint64 generation = m_generation;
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

bool FacetTabModel::isListed(const QList<FacetCount> &counts, const QSet<QString> &chosen)
{
    if (counts.isEmpty())
        return false;
    return !(counts.size() == 1 && counts.first().value.order == std::numeric_limits<double>::max()
        && chosen.isEmpty());
}

QList<FacetTabGroup> FacetTabModel::compute(const FacetCounting::Input &input)
{
    QList<FacetTabGroup> groups;
    for (const FacetGroup &group : FacetGroup::all()) {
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
    return QString::number(state.visible().size()) + QStringLiteral(" de ")
        + QString::number(state.photos().size()) + QStringLiteral(" imágenes");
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

void click(AppState &state, Facet facet, const QString &label, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::AltModifier)
        state.selectByFacetValue(facet, label, bool(modifiers & Qt::ShiftModifier));
    else
        state.toggleFacetValue(facet, label);
}

void clearFacet(AppState &state, Facet facet)
{
    PhotoFilter filter = state.filter();
    filter.meta.remove(facet);
    state.applyFilter(filter);
}

void clearAll(AppState &state)
{
    PhotoFilter filter = state.filter();
    filter.meta.clear();
    state.applyFilter(filter);
}

void selectVisible(AppState &state)
{
    if (!state.canAct())
        return;
    QSet<QUuid> ids;
    for (const std::shared_ptr<Photo> &photo : state.visible())
        ids.insert(photo->id());
    state.setSelection(ids);
}

QList<MenuItem> menu(bool isOn)
{
    using Action = MenuItem::Action;
    return {
        { Action::showOnly, QStringLiteral("Mostrar solo estas") },
        { Action::toggle,
            isOn ? QStringLiteral("Quitar del filtro") : QStringLiteral("Añadir al filtro") },
        { Action::separator, QString() },
        { Action::select, QStringLiteral("Seleccionar estas imágenes") },
        { Action::addToSelection, QStringLiteral("Añadir a la selección") },
    };
}

void perform(AppState &state, Facet facet, const QString &label, MenuItem::Action action)
{
    switch (action) {
    case MenuItem::Action::showOnly:
        InfoLines::showOnly(state, facet, label);
        break;
    case MenuItem::Action::toggle:
        state.toggleFacetValue(facet, label);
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
