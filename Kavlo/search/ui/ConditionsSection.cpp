/*
 * Edits the draft of the advanced search and puts in words what it asks for. Adding, removing and
 * the all-or-any picker don't touch the rows or the summary directly: each copies the draft,
 * alters the copy and hands it to SearchState, whose change signal leads back to syncRows and
 * refreshSummary. syncRows matches row widgets to rules by id, so a row stays as long as its rule
 * keeps that id. refreshSummary writes the sentence at once and starts a count, which countSlice
 * carries on through zero-length timers; m_countGeneration tells the slices of the present count
 * from stale ones.
 */
#include "search/ui/ConditionsSection.h"

#include "focus/FocusState.h"
#include "model/CoreState.h"
#include "model/GroupedNumber.h"
#include "model/SearchQuery.h"
#include "model/SearchWords.h"
#include "people/PeopleState.h"
#include "platform/colors/SystemColors.h"
#include "search/SearchState.h"
#include "search/SearchSummary.h"
#include "search/ui/AdvancedSearchSheetLook.h"
#include "search/ui/SearchRuleRow.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/FlowLayout.h"
#include "views/common/LabelLook.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The warning colour of a search that finds nothing among the loaded photos.
QColor orange()
{
    return SystemColors::orange();
}

} // namespace

ConditionsSection::ConditionsSection(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(26);
    auto *section = new QVBoxLayout;
    section->setSpacing(12);
    section->addWidget(makeHeader());
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(8);
    section->addLayout(m_rowsLayout);
    section->addWidget(makeAddBar());
    outer->addLayout(section);
    outer->addWidget(makeSummaryBox());

    // A draft change is the one signal here that can add, drop or reorder rows, so it alone runs
    // syncRows; the connections below refresh just the summary.
    connect(&m_state.search(), &SearchState::advancedDraftChanged, this, [this] {
        syncRows();
        refreshSummary();
    });
    for (const auto signal :
        { &SearchState::advancedScopeChanged, &SearchState::advancedOtherChanged })
        connect(&m_state.search(), signal, this, &ConditionsSection::refreshSummary);
    for (const auto signal : { &CoreState::folderChanged, &CoreState::browseModeChanged,
             &CoreState::photosChanged, &CoreState::metaDoneChanged }) {
        connect(&m_state, signal, this, &ConditionsSection::refreshSummary);
    }
    // The analyses of the loaded photos go on after the load: each report of measured
    // sharpness (with the best frames of the bursts), of bursts found and of people recognised
    // may change which photos a condition on them holds for.
    for (const auto signal : { &FocusState::sharpDoneChanged, &FocusState::burstTotalChanged })
        connect(&m_state.focus(), signal, this, &ConditionsSection::refreshSummary);
    connect(&m_state.people(), &PeopleState::peopleVersionChanged, this,
        &ConditionsSection::refreshSummary);
    // First fill, before any signal has come. It must follow the builders above: syncRows uses
    // m_rowsLayout and m_allPicker, and refreshSummary the labels and the count column, all null
    // until then.
    syncRows();
    refreshSummary();
}

const QList<SearchField> &ConditionsSection::chipFields()
{
    // Built once on first use and kept for the rest of the run, so the returned reference stays
    // valid.
    static const QList<SearchField> fields = {
        SearchField::rating,
        SearchField::color,
        SearchField::captureDate,
        SearchField::keywords,
        SearchField::person,
        SearchField::camera,
        SearchField::lens,
        SearchField::iso,
        SearchField::focal,
        SearchField::sharpness,
        SearchField::fileType,
        SearchField::orientation,
    };
    return fields;
}

bool ConditionsSection::isBlankAnyText(const SearchRule &rule)
{
    // The two emptiness tests are complete conditions without any text, so a blank text doesn't
    // make them placeholders.
    return rule.field == SearchField::anyText && rule.op != SearchOp::isEmpty
        && rule.op != SearchOp::isNotEmpty && trimmedOfSpacesAndTabs(rule.text).isEmpty();
}

QList<QList<SearchField>> ConditionsSection::chipRows(const QList<SearchField> &fields)
{
    // Rounding up puts the odd field in the first row: 12 fields give 6 and 6, 13 give 7 and 6. A
    // single field gives 1 and an empty second row.
    const qsizetype half = (fields.size() + 1) / 2;
    return { fields.mid(0, half), fields.mid(half) };
}

void ConditionsSection::addCondition(SearchField field)
{
    SearchQuery draft = m_state.search().advancedDraft();
    const SearchRule rule = SearchRule::forField(field);
    // Just the first blank rule is replaced, in its place in the order; further blank ones stay.
    // The whole rule is overwritten, its id included, and syncRows then goes by the id the new
    // rule carries.
    const auto blank = std::find_if(draft.rules.begin(), draft.rules.end(), &isBlankAnyText);
    if (blank != draft.rules.end())
        *blank = rule;
    else
        draft.rules.append(rule);
    m_state.search().setAdvancedDraft(draft);
}

void ConditionsSection::removeCondition(const QUuid &id)
{
    SearchQuery draft = m_state.search().advancedDraft();
    // Guards the draft itself, whoever calls; syncRows applies the same limit of two to the rows
    // through setCanRemove. An id that no rule has removes nothing.
    if (draft.rules.size() < 2)
        return;
    draft.rules.removeIf([&id](const SearchRule &rule) { return rule.id == id; });
    m_state.search().setAdvancedDraft(draft);
}

QList<SearchRuleRow *> ConditionsSection::rows() const
{
    // m_rows is a hash and has no useful order, so the order is read from the draft. A rule
    // without a row yet is skipped, which keeps null pointers out of the result.
    QList<SearchRuleRow *> ordered;
    for (const SearchRule &rule : m_state.search().advancedDraft().rules) {
        if (SearchRuleRow *row = m_rows.value(rule.id))
            ordered.append(row);
    }
    return ordered;
}

QWidget *ConditionsSection::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(AdvancedSearchLook::heading(QStringLiteral("line.3.horizontal.decrease.circle"),
                       QStringLiteral("Condiciones"), 12, header),
        1);
    m_allPicker = new SegmentedPicker(
        { { QStringLiteral("Que cumplan todas"), 1 }, { QStringLiteral("Que cumplan alguna"), 0 } },
        header);
    m_allPicker->setFixedWidth(300);
    // The picker's values are 1 for all and 0 for any; syncRows maps draft.all back to the same
    // two numbers.
    connect(m_allPicker, &SegmentedPicker::chosen, this, [this](double value) {
        SearchQuery draft = m_state.search().advancedDraft();
        draft.all = value != 0;
        m_state.search().setAdvancedDraft(draft);
    });
    row->addWidget(m_allPicker);
    return header;
}

QWidget *ConditionsSection::makeAddBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    m_addButton = new QPushButton(QStringLiteral("Añadir condición"), bar);
    m_addButton->setFlat(true);
    m_addButton->setIcon(Symbol::icon(QStringLiteral("plus.circle.fill"), accentColor(), 16));
    m_addButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none;"
                                              " padding: 3px 2px; text-align: left; }")
                                   .arg(accentColor().name()));
    m_addButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *menu = new QMenu(m_addButton);
    // The menu and the chips both end in addCondition, so a field chosen in either replaces a
    // blank rule in the same way.
    SearchRuleRow::fillFieldMenu(menu, [this](SearchField field) { addCondition(field); });
    m_addButton->setMenu(menu);
    row->addWidget(m_addButton, 0, Qt::AlignTop);

    auto *chips = new QWidget(bar);
    auto *chipColumn = new QVBoxLayout(chips);
    chipColumn->setContentsMargins(0, 0, 0, 0);
    chipColumn->setSpacing(6);
    // The same fill whether the pointer is over the chip or not; `%1` is the radius of its ends.
    const QString chipStyle = QStringLiteral(
        "QPushButton { background: rgba(255, 255, 255, 15); border: 1px solid rgba(255, 255, 255,"
        " 20); border-radius: %1px; padding: 5px 9px; }");
    const QList<QList<SearchField>> chipRowsOfFields = chipRows(chipFields());
    for (const QList<SearchField> &fields : chipRowsOfFields) {
        // Each half is one row where the width allows, and wraps where the text is wider than
        // the design's, so that no chip is ever cut.
        auto *chipRowWidget = new QWidget(chips);
        auto *chipRow = new FlowLayout(chipRowWidget, 6, 6);
        for (const SearchField field : fields) {
            const QString label = SearchFields::title(field);
            auto *chip = new QPushButton(label, chips);
            chip->setFlat(true);
            // The symbol at the chip's text size.
            const int symbolPx = SymbolDrawing::pixels(11.5);
            chip->setIcon(Symbol::icon(SearchFields::icon(field), QColor(Qt::white), symbolPx));
            chip->setIconSize(QSize(symbolPx, symbolPx));
            chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            QFont font = chip->font();
            font.setPointSizeF(11.5);
            font.setWeight(QFont::Medium);
            chip->setFont(font);
            // The radius depends on the height, and the height on the font, padding and border. So
            // the font is set first, the style is applied with radius 0 to make sizeHint count the
            // padding and border, and then it is applied again with the real radius: a hint 26
            // pixels high gives 13.
            chip->setStyleSheet(chipStyle.arg(0));
            // A capsule: its ends are half circles as tall as the chip.
            chip->setStyleSheet(chipStyle.arg(chip->sizeHint().height() / 2));
            chip->setCursor(Qt::PointingHandCursor);
            chip->setToolTip(
                QStringLiteral("Añadir una condición de «") + label + QStringLiteral("»"));
            // The field is captured by value because the loop variable is gone by the time of the
            // click.
            connect(chip, &QPushButton::clicked, this, [this, field] { addCondition(field); });
            m_chips.append(chip);
            chipRow->addWidget(chip);
        }
        chipColumn->addWidget(chipRowWidget);
    }
    row->addWidget(chips, 1);
    return bar;
}

QFrame *ConditionsSection::makeSummaryBox()
{
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("SearchSummaryBox"));
    // The selector names this one box because QLabel is itself a QFrame: a rule on the class would
    // draw the fill and border around the labels inside too. HexArgb is needed to keep the
    // opacity, which the default colour name leaves out.
    box->setStyleSheet(QStringLiteral("#SearchSummaryBox { background: %1; border: 1px solid %2;"
                                      " border-radius: 12px; }")
                           .arg(withOpacity(accentColor(), 0.07).name(QColor::HexArgb),
                               withOpacity(accentColor(), 0.25).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    auto *symbol = new QLabel(box);
    symbol->setObjectName(QStringLiteral("summarySymbol"));
    symbol->setPixmap(Symbol::pixmap(QStringLiteral("text.quote"), accentColor(),
        SymbolDrawing::pixels(18), devicePixelRatioF()));
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto *sentence = new QVBoxLayout;
    sentence->setSpacing(6);
    m_headline = plainLabel(QString(), box, 13, QFont::DemiBold);
    m_headline->setWordWrap(true);
    m_details = plainLabel(QString(), box, 12.5);
    m_details->setWordWrap(true);
    setTextColor(m_details, secondaryTextColor());
    sentence->addWidget(m_headline);
    sentence->addWidget(m_details);
    row->addLayout(sentence, 1);
    row->addSpacing(10);

    // Visibility is settled by refreshSummary and countSlice: the column appears once a count has
    // finished and goes when there is nothing to count.
    m_countColumn = new QWidget(box);
    auto *column = new QVBoxLayout(m_countColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_count = plainLabel(QString(), m_countColumn, 30, QFont::Bold);
    m_count->setAlignment(Qt::AlignRight);
    m_total = plainLabel(QString(), m_countColumn, 11);
    m_total->setAlignment(Qt::AlignRight);
    setTextColor(m_total, secondaryTextColor());
    column->addWidget(m_count);
    column->addWidget(m_total);
    row->addWidget(m_countColumn, 0, Qt::AlignTop);
    return box;
}

void ConditionsSection::syncRows()
{
    const QList<SearchRule> &rules = m_state.search().advancedDraft().rules;
    QSet<QUuid> ids;
    for (const SearchRule &rule : rules)
        ids.insert(rule.id);
    // Rows of rules that left the draft go; a row may be the one whose button asked for it.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        // deleteLater leaves the widget alive until control is back in the event loop, so it is
        // taken out of the layout and hidden now, or it would still hold a place among the rows.
        // erase returns the next entry, which keeps the walk valid.
        m_rowsLayout->removeWidget(it.value());
        it.value()->hide();
        it.value()->deleteLater();
        it = m_rows.erase(it);
    }
    for (const SearchRule &rule : rules) {
        if (m_rows.contains(rule.id))
            continue;
        auto *row = new SearchRuleRow(m_state, rule.id, this);
        connect(row, &SearchRuleRow::removeRequested, this, &ConditionsSection::removeCondition);
        m_rows.insert(rule.id, row);
    }
    // The layout in the draft's order; rows that stay keep their focus and pointer state.
    for (qsizetype i = 0; i < rules.size(); ++i) {
        // Positions before i are already right at each step. With the layout A, B, C and the draft
        // A, C, B, step 1 finds C at 2 and moves it to 1, after which B is at 2 and isn't touched.
        // A new row has index -1, so it is always inserted.
        SearchRuleRow *row = m_rows.value(rules.at(i).id);
        if (m_rowsLayout->indexOf(row) != i) {
            m_rowsLayout->removeWidget(row);
            m_rowsLayout->insertWidget(int(i), row);
        }
        row->setCanRemove(rules.size() >= 2);
    }
    m_allPicker->setValue(m_state.search().advancedDraft().all ? 1 : 0);
}

void ConditionsSection::refreshSummary()
{
    ++m_summaryRuns;
    // A count in progress is of a former draft or photo list: it is dropped.
    ++m_countGeneration;
    // The sentence is cheap enough to write at once, so the words follow each edit even while the
    // count is still to come.
    const SearchSummary summary = SearchSummary::sentence(m_state.search().advancedDraft(),
        m_state.search().advancedScope(), m_state.folder(), m_state.search().advancedOther());
    m_headline->setText(summary.headline);
    m_details->setText(summary.details.join(QLatin1Char('\n')));
    m_details->setVisible(!summary.details.isEmpty());
    // No count without a complete condition, or where the scope isn't the loaded photos. The
    // generation has already moved on, so a slice still waiting does nothing and can't bring the
    // column back.
    if (summary.details.isEmpty()
        || !SearchSummary::countsLoadedPhotos(
            m_state.search().advancedScope(), m_state.browseMode())) {
        m_countColumn->setVisible(false);
        m_counting = false;
        return;
    }
    // The loaded photos are counted a slice at a time in later turns of the event loop; the
    // former count stays shown until the new one is there.
    m_counting = true;
    // The slices work on this copy of the query and list, so the position kept in the tally refers
    // to the same photos from one turn to the next. The tally restarts with them.
    m_countQuery = m_state.search().advancedDraft();
    m_countPhotos = m_state.photos();
    m_countTally = {};
    QTimer::singleShot(0, this, [this, generation = m_countGeneration] { countSlice(generation); });
}

void ConditionsSection::countSlice(quint64 generation)
{
    // Timers already queued aren't cancelled, they just find themselves out of date: a slice
    // started as 5 returns here once refreshSummary has made the number 6. It must not touch
    // m_counting, which belongs to the newer run.
    if (generation != m_countGeneration)
        return;
    // The tally goes in and comes back with the position and the matches so far, so each slice
    // resumes where the last one stopped when its time ran out.
    m_countTally
        = SearchSummary::countMatching(m_countQuery, m_countPhotos, m_countTally, kCountSliceNSecs);
    if (m_countTally.next < m_countPhotos.size()) {
        QTimer::singleShot(0, this, [this, generation] { countSlice(generation); });
        return;
    }
    // Reached once the whole list has been tested; partial counts are never shown. Zero matches
    // are still shown, in the warning colour.
    const qsizetype count = m_countTally.found;
    m_count->setText(groupedNumber(count));
    setTextColor(m_count, count > 0 ? accentColor() : orange());
    m_total->setText(QStringLiteral("de ") + groupedNumber(m_countPhotos.size())
        + QStringLiteral(" ya abiertas"));
    m_countColumn->setVisible(true);
    m_counting = false;
    // The list is let go only after its size has gone into the total above. The signal comes last,
    // so a listener finds the labels filled, the column visible and isCounting false.
    m_countPhotos.clear();
    Q_EMIT counted();
}
