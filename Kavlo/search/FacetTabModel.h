#pragma once

#include "model/FacetCounting.h"
#include "model/FacetGroup.h"
#include "model/PhotoFilter.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class AppState;

// The facet tab without widgets: which facets and groups it lists with their counts, the rules
// of its sections (open or closed, how many rows, the "more" link), its texts, and what a
// click or a menu entry on a value does.

// A group of the tab with the facets it lists; a group that lists none is not shown at all.
struct FacetTabGroup
{
    FacetGroup group;
    QList<FacetItem> items;

    friend bool operator==(const FacetTabGroup &, const FacetTabGroup &) = default;
};

// The counts of all groups for the state's photos and filter. They go stale when the photos, the
// filter, the other files or some photo's metadata change; however many changes arrive in one
// turn of the event loop, `changed` is emitted once after it. Asking for the groups while they
// are stale starts counting them in the background and answers the last counted groups;
// `counted` is emitted on the main thread when the groups of the state as it is now are there.
// Each change numbers the state anew, so that a count of an older state is never shown.
class FacetTabModel final : public QObject
{
    Q_OBJECT

public:
    explicit FacetTabModel(AppState &state, QObject *parent = nullptr);
    ~FacetTabModel() override;

    AppState &state() const { return m_state; }

    // From this many photos on, a change of the chosen facet values is matched on a worker.
    static constexpr qsizetype kMatchInBackground = 10'000;
    // The filter the tab's choices start from: the one on its way to the state, else the state's.
    const PhotoFilter &filter() const;
    // Whether a filter is being matched on a worker.
    bool isMatching() const { return m_target.has_value(); }
    // Installs `filter` in the state. At kMatchInBackground photos or more, a filter that
    // restricts by chosen facet values alone is matched on a worker against the values taken for
    // counting, and the state changes (its filter, shown photos and selection at once) when the
    // worker is done; if the photos, their values, the filter or the selection changed meanwhile,
    // the chosen values are installed then on the state's filter as it is, unless other values
    // were chosen since. Any other filter is installed at once.
    void applyFilter(const PhotoFilter &filter);

    // The groups that list at least one facet, in display order, as last counted (none before
    // the first count); starts counting when stale and not counting the present state already.
    const QList<FacetTabGroup> &groups();
    // Whether groups() are those of the state as it is now.
    bool isCounted() const { return !m_stale; }
    // How many times counting was started.
    int computations() const { return m_computations; }

    // Whether a facet with these counts is listed: some value, and not only "(sin dato)" unless
    // a value of the facet is chosen.
    static bool isListed(const QList<FacetCount> &counts, const QSet<QString> &chosen);
    // The groups that list at least one facet, worked out from the values now (any thread).
    static QList<FacetTabGroup> compute(const FacetCounting::Input &input);
    // The same from the state, on the calling (main) thread.
    static QList<FacetTabGroup> compute(const AppState &state);

Q_SIGNALS:
    void changed();
    void counted();

private:
    void invalidate();
    void watchPhotos();
    void forgetFacets();
    void takeFacets();
    void startCount();

    AppState &m_state;
    QList<FacetTabGroup> m_groups;
    bool m_stale = true;
    bool m_scheduled = false;
    int m_computations = 0;
    // The number of the state now, and of the state being counted.
    quint64 m_generation = 1;
    quint64 m_counting = 0;
    QObject *m_photoWatch = nullptr;
    // The photos' facet values as last taken, kept until a photo's values or the photos change:
    // a change of the filter alone is counted without taking them again.
    FacetCounting::Values m_facets;
    bool m_facetsTaken = false;
    // Bumped whenever the values taken are forgotten.
    quint64 m_facetsEpoch = 0;
    // The filter being matched on a worker, and the number of the latest such match.
    std::optional<PhotoFilter> m_target;
    quint64 m_matches = 0;
};

namespace FacetRules {

// At most this many values are listed while a section is not asked to show all.
constexpr int rowLimit = 8;

// type, orientation, day, camera, lens, aperture, shutter and iso start open.
bool isDefaultOpen(Facet facet);
// The user's own choice when made, else open for a default-open facet or one with a value chosen.
bool isOpen(Facet facet, std::optional<bool> expanded, bool hasChosen);
// How many of `total` values are listed.
int listedCount(int total, bool showAll);
// "Mostrar todos (n)" or "Mostrar menos" when there are more values than the limit, else nothing.
std::optional<QString> moreTitle(int total, bool showAll);

// "12 de 40 imágenes".
QString countLine(const AppState &state);
// "Seleccionar las 12".
QString selectTitle(const AppState &state);
// "Clic: filtrar · Alt+clic: seleccionar".
QString hint();
// "Leyendo metadatos… 37 / 200" while the metadata pass runs, else nothing.
std::optional<QString> readingLine(const AppState &state);

// A click on a value: with Alt it selects the visible photos that have it (Shift+Alt adds them
// to the selection); any other click ticks or unticks it in the filter.
void click(
    FacetTabModel &model, Facet facet, const QString &label, Qt::KeyboardModifiers modifiers);
// Drops every chosen value of one facet, or of all facets (the rest of the filter stays).
void clearFacet(FacetTabModel &model, Facet facet);
void clearAll(FacetTabModel &model);
// Selects every visible photo, without moving the current one; refused while canAct() is false.
void selectVisible(AppState &state);

// One entry of a value's context menu; an empty title is a separator.
struct MenuItem
{
    enum class Action {
        showOnly,
        toggle,
        separator,
        select,
        addToSelection,
    };

    Action action = Action::separator;
    QString title;

    friend bool operator==(const MenuItem &, const MenuItem &) = default;
};

QList<MenuItem> menu(bool isOn);
void perform(FacetTabModel &model, Facet facet, const QString &label, MenuItem::Action action);

} // namespace FacetRules
