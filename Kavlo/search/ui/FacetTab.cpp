/*
 * Builds the filter page once, with a section for every facet of every group, and from then on
 * only fills, shows and hides those widgets. refresh is the one path from the model to the
 * sections; showCounters is the cheaper part that reads just the state's totals. The model's
 * change signal refreshes at once while the tab is visible and otherwise sets m_pending, which
 * showEvent settles. Because counting may finish later, refresh can stop early and is run again by
 * the model's counted signal.
 */
#include "search/ui/FacetTab.h"

#include "model/CoreState.h"
#include "model/FacetGroup.h"
#include "model/PhotoFilter.h"
#include "search/FacetTabModel.h"
#include "search/ui/FacetSectionView.h"
#include "settings/Palette.h"
#include "views/common/ControlColors.h"
#include "views/common/Divider.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *secondaryLabel(const QString &text, double points, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps characters such as < in a text from being read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(points);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor());
    label->setPalette(palette);
    return label;
}

// A group's heading: its symbol, its title in capitals and a faint rule to the edge.
QWidget *groupHeader(const FacetGroup &group, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(7);
    auto *icon = new QLabel(header);
    icon->setPixmap(Symbol::pixmap(group.icon, secondaryTextColor(), 13));
    layout->addWidget(icon);
    QLabel *title = secondaryLabel(group.id.toUpper(), 10, header);
    QFont font = title->font();
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, SymbolDrawing::tracking(0.8));
    title->setFont(font);
    layout->addWidget(title);
    layout->addWidget(faintDivider(header), 1);
    return header;
}

} // namespace

FacetTab::FacetTab(CoreState &state, QWidget *parent)
    : QScrollArea(parent)
    , m_state(state)
    , m_model(new FacetTabModel(state.app(), this))
{
    setObjectName(QStringLiteral("facetTab"));
    // The content follows the width of the viewport, and with the horizontal bar off nothing can
    // be scrolled sideways, so the widgets in it have to shrink or wrap to fit.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);

    auto *countLine = new QHBoxLayout();
    m_count = new QLabel(content);
    m_count->setObjectName(QStringLiteral("facetCount"));
    QFont countFont = m_count->font();
    countFont.setPointSizeF(13);
    countFont.setWeight(QFont::DemiBold);
    m_count->setFont(countFont);
    countLine->addWidget(m_count);
    countLine->addStretch(1);
    m_clearAll = new QPushButton(QStringLiteral("Quitar filtros"), content);
    m_clearAll->setObjectName(QStringLiteral("facetClearAll"));
    m_clearAll->setFlat(true);
    m_clearAll->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::accent().name()));
    countLine->addWidget(m_clearAll);
    layout->addLayout(countLine);

    auto *selectLine = new QHBoxLayout();
    selectLine->setSpacing(8);
    m_select = new QPushButton(content);
    m_select->setObjectName(QStringLiteral("facetSelect"));
    selectLine->addWidget(m_select);
    QLabel *hint = secondaryLabel(FacetRules::hint(), 10, content);
    // Wraps rather than widening the tab past the panel.
    hint->setWordWrap(true);
    selectLine->addWidget(hint, 1);
    layout->addLayout(selectLine);

    m_reading = new QWidget(content);
    m_reading->setObjectName(QStringLiteral("facetReading"));
    auto *reading = new QVBoxLayout(m_reading);
    reading->setContentsMargins(0, 0, 0, 0);
    m_readingBar = new QProgressBar(m_reading);
    m_readingBar->setTextVisible(false);
    m_readingText = new QLabel(m_reading);
    m_readingText->setObjectName(QStringLiteral("facetReadingText"));
    QFont readingFont = m_readingText->font();
    readingFont.setPointSizeF(11);
    m_readingText->setFont(readingFont);
    // The bar's label stands above it.
    reading->addWidget(m_readingText);
    reading->addWidget(m_readingBar);
    layout->addWidget(m_reading);

    // Sections and group boxes are filed by facet and by group id as they are made. refresh finds
    // them by those keys, so the facets the model reports must come from these same groups.
    for (const FacetGroup &group : FacetGroup::all()) {
        auto *box = new QWidget(content);
        box->setObjectName(QStringLiteral("facetGroup"));
        box->setProperty("groupId", group.id);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 8, 0, 0);
        column->setSpacing(8);
        column->addWidget(groupHeader(group, box));
        for (const Facet facet : group.facets) {
            auto *section = new FacetSectionView(*m_model, facet, box);
            column->addWidget(section);
            m_sections.insert(facet, section);
        }
        layout->addWidget(box);
        // Shown once counted.
        box->hide();
        m_groups.insert(group.id, box);
    }
    layout->addStretch(1);
    setWidget(content);

    connect(m_clearAll, &QPushButton::clicked, this, [this] { FacetRules::clearAll(*m_model); });
    connect(m_select, &QPushButton::clicked, this,
        [this] { FacetRules::selectVisible(m_state.app()); });
    // Counting is put off while the tab is hidden: a run of changes then costs one refresh on the
    // next show instead of one for each.
    connect(m_model, &FacetTabModel::changed, this, [this] {
        if (isVisible())
            refresh();
        else
            m_pending = true;
    });
    // Counts asked for while shown land even if the tab was hidden since.
    connect(m_model, &FacetTabModel::counted, this, &FacetTab::refresh);
    // These signals change only totals and progress, so they skip refresh and do not ask the model
    // for its groups. The list of member pointers works because the three signals share one
    // signature.
    for (const auto signal :
        { &CoreState::visibleChanged, &CoreState::metaDoneChanged, &CoreState::metaTotalChanged }) {
        connect(&state, signal, this, &FacetTab::showCounters);
    }
    // The first refresh fills the counters right away and asks the model for its groups; the boxes
    // stay hidden if those are not counted yet.
    refresh();
}

void FacetTab::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (m_pending)
        refresh();
}

void FacetTab::refresh()
{
    // Cleared before the model is asked, so a change reported from here on while hidden marks the
    // tab again.
    m_pending = false;
    showCounters();
    m_clearAll->setVisible(m_state.filter().metaValueCount() > 0);

    // While the counts are worked out in the background the former ones stay shown.
    const QList<FacetTabGroup> &groups = m_model->groups();
    // The order matters: asking for the groups above is what starts a count when they are stale,
    // and only then does this test tell whether they can be shown. When it stops here, the counted
    // signal brings control back.
    if (!m_model->isCounted())
        return;
    QSet<QString> shownGroups;
    QSet<Facet> shownFacets;
    for (const FacetTabGroup &group : groups) {
        shownGroups.insert(group.group.id);
        for (const FacetItem &item : group.items) {
            shownFacets.insert(item.facet);
            FacetSectionView *section = m_sections.value(item.facet);
            // A facet with no chosen values gives an empty set, which hides the section's badge
            // and clear button. The counts go in before the section is shown, so it does not
            // appear with old rows.
            section->setCounts(item.counts, m_state.filter().meta.value(item.facet));
            section->show();
        }
    }
    // Every section is checked, not just those in the model's answer, because a facet that has
    // dropped out of the answer is known only by its absence.
    for (auto it = m_sections.cbegin(); it != m_sections.cend(); ++it) {
        if (shownFacets.contains(it.key()))
            continue;
        // A facet that comes back is a new section: its own choices are forgotten.
        it.value()->hide();
        it.value()->reset();
    }
    // The ids gathered above decide in both directions: a box whose group is in the answer is
    // shown, and the others are hidden.
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it)
        it.value()->setVisible(shownGroups.contains(it.key()));
}

// Reads the state and never the model's groups, so it can run on every step of the metadata pass
// without starting a count.
void FacetTab::showCounters()
{
    m_count->setText(FacetRules::countLine(m_state.app()));
    m_select->setText(FacetRules::selectTitle(m_state.app()));
    m_select->setEnabled(!m_state.visible().isEmpty());
    const std::optional<QString> line = FacetRules::readingLine(m_state.app());
    m_reading->setVisible(bool(line));
    if (line) {
        // The upper end is at least 1, because a progress bar with the range 0 to 0 turns into a
        // busy indicator. The range is set before the value, since a value outside the current
        // range is ignored: with an old maximum of 10, a value of 12 would be lost.
        m_readingBar->setRange(0, std::max(m_state.metaTotal(), 1));
        m_readingBar->setValue(m_state.metaDone());
        m_readingText->setText(*line);
    }
}
