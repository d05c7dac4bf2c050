#pragma once

#include "model/Facet.h"

#include <QHash>
#include <QScrollArea>

class CoreState;
class FacetSectionView;
class FacetTabModel;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// The "Filtro" page of the info panel: how many photos pass the filter, "Quitar filtros" while
// a facet value is chosen, a button that selects every visible photo, the progress of the
// metadata pass, and the facets in six groups with their values and counts. Facets with no
// value (or only "(sin dato)" and nothing chosen) and groups left empty are hidden.
class FacetTab final : public QScrollArea
{
    Q_OBJECT

public:
    explicit FacetTab(CoreState &state, QWidget *parent = nullptr);

    FacetTabModel &model() const { return *m_model; }
    // Shows the state's counters now, and the model's groups once counted (asking for them
    // starts the count when they are stale).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The count line, the select button and the reading progress.
    void showCounters();

    CoreState &m_state;
    FacetTabModel *m_model = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_clearAll = nullptr;
    QPushButton *m_select = nullptr;
    QWidget *m_reading = nullptr;
    QProgressBar *m_readingBar = nullptr;
    QLabel *m_readingText = nullptr;
    QHash<QString, QWidget *> m_groups;
    QHash<Facet, FacetSectionView *> m_sections;
    // The model changed while the tab was hidden: it counts again when shown.
    bool m_pending = false;
};
