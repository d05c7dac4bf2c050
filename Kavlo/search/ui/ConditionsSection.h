#pragma once

#include "model/CoreState.h"
#include "model/PhotoList.h"
#include "model/SearchField.h"
#include "model/SearchQuery.h"
#include "search/SearchSummary.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>

class CoreState;
class QAbstractButton;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct SearchRule;
class SearchRuleRow;
class SegmentedPicker;

// The conditions of the advanced search sheet and, under them, the search in words: a header
// with the choice between every condition and any one, a row per rule of
// `SearchState::advancedDraft`, a menu and chips that add a condition, then the summary box with
// the headline, a line per complete condition and, where the scope is what the grid shows, how
// many of the loaded photos match. Everything is edited in place in the draft and everything
// shown follows the state, whoever changes it; the summary is worked out again when the draft,
// the scope, the other folder, the open folder, the browse mode, the photos or what the analyses
// found in them change. The count is made in slices over later turns of the event loop (the
// photos are tested on the main thread, where they live), so that typing a rule never holds the
// window; `counted` tells when the count of the present draft is shown.
class ConditionsSection final : public QWidget
{
    Q_OBJECT

public:
    ConditionsSection(CoreState &state, QWidget *parent);

    // The twelve fields offered as chips, in order.
    static const QList<SearchField> &chipFields();
    // Whether the rule is the placeholder a new condition takes the place of: any text, not an
    // emptiness test, its text blank once spaces and tabs are trimmed.
    static bool isBlankAnyText(const SearchRule &rule);

    // Adds a new condition on the field: it takes the place of the first blank any-text rule,
    // else it goes at the end.
    void addCondition(SearchField field);
    // Removes the rule with that id, unless the draft would be left with fewer than one rule.
    void removeCondition(const QUuid &id);

    SegmentedPicker *allPicker() const { return m_allPicker; }
    QPushButton *addButton() const { return m_addButton; }
    QList<QAbstractButton *> chips() const { return m_chips; }
    // The rows in the draft's order.
    QList<SearchRuleRow *> rows() const;
    QLabel *headlineLabel() const { return m_headline; }
    QLabel *detailsLabel() const { return m_details; }
    // The count column: the count and "de N ya abiertas"; hidden without a count.
    QWidget *countColumn() const { return m_countColumn; }
    QLabel *countLabel() const { return m_count; }
    QLabel *totalLabel() const { return m_total; }
    // How many times the summary was worked out (tests: it follows changes, not paints).
    int summaryRuns() const { return m_summaryRuns; }
    // Whether the loaded photos are being counted for the present draft.
    bool isCounting() const { return m_counting; }

    // The longest a slice of the count holds the main thread.
    static constexpr qint64 kCountSliceNSecs = 2'000'000;

    // The chips' rows: the first half of the fields (the extra one when odd), then the rest.
    static QList<QList<SearchField>> chipRows(const QList<SearchField> &fields);

Q_SIGNALS:
    // The count of the present draft is shown.
    void counted();

private:
    QWidget *makeHeader();
    QWidget *makeAddBar();
    QFrame *makeSummaryBox();
    void syncRows();
    void refreshSummary();
    void countSlice(quint64 generation);

    CoreState &m_state;
    SegmentedPicker *m_allPicker = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QHash<QUuid, SearchRuleRow *> m_rows;
    QPushButton *m_addButton = nullptr;
    QList<QAbstractButton *> m_chips;
    QLabel *m_headline = nullptr;
    QLabel *m_details = nullptr;
    QWidget *m_countColumn = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_total = nullptr;
    int m_summaryRuns = 0;
    // The count in progress: its number (a newer summary drops it), its draft and photos, and
    // how far it got.
    quint64 m_countGeneration = 0;
    bool m_counting = false;
    SearchQuery m_countQuery;
    PhotoList m_countPhotos;
    SearchSummary::Tally m_countTally;
};
