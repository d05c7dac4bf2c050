#pragma once

#include "model/Facet.h"
#include "model/FacetGroup.h"

#include <QSet>
#include <QWidget>

#include <optional>

class DisclosureButton;
class FacetRowView;
class FacetTabModel;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// One facet of the filter tab: a disclosure header with the facet's title, the number of
// chosen values and a button that clears them, and one row per value (the first eight until
// "Mostrar todos (n)" is pressed). A click on a row ticks the value in the filter, Alt+click
// selects the visible photos that have it (Shift+Alt adds them); its menu offers the same.
// Whether it is open follows the facet's rule until the user opens or closes it.
class FacetSectionView final : public QWidget
{
    Q_OBJECT

public:
    FacetSectionView(FacetTabModel &model, Facet facet, QWidget *parent = nullptr);

    Facet facet() const { return m_facet; }
    // Shows the counts with the values chosen now.
    void setCounts(const QList<FacetCount> &counts, const QSet<QString> &chosen);
    // Back to a new section's state: open by the rule, eight rows.
    void reset();
    bool isOpen() const;
    bool showsAll() const { return m_showAll; }

private:
    void layOut();

    FacetTabModel &m_model;
    Facet m_facet;
    QList<FacetCount> m_counts;
    QSet<QString> m_chosen;
    std::optional<bool> m_expanded;
    bool m_showAll = false;
    DisclosureButton *m_disclosure = nullptr;
    QLabel *m_badge = nullptr;
    QToolButton *m_clear = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_rows = nullptr;
    // The rows shown now, in order, and the link that shows all of them or fewer.
    QList<FacetRowView *> m_rowViews;
    QPushButton *m_more = nullptr;
};
