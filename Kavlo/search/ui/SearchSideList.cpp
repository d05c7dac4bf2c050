#include "search/ui/SearchSideList.h"

#include "model/CoreState.h"
#include "search/SearchState.h"
#include "search/ui/AdvancedSearchSheetLook.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/LabelLook.h"
#include "views/common/LineLimitedLabel.h"
#include "views/common/PlainText.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Whether a recent entry or an idea reads as the draft: the draft has a complete rule and the
// same summary.
bool readsAsDraft(const SearchQuery &draft, const QString &draftSummary, const SearchQuery &query)
{
    return !draft.activeRules().isEmpty() && query.summary() == draftSummary;
}

// Lines of an entry's name and of its second line, at most.
constexpr int kEntryLines = 2;
// The size of an entry's symbol, in points.
constexpr double kSymbolPoints = 13;

void retire(QList<SideItem *> &items)
{
    // An entry may be the one whose menu asked for the change: it goes after the event.
    for (SideItem *item : std::as_const(items)) {
        item->hide();
        item->deleteLater();
    }
    items.clear();
}

} // namespace

SideItem::SideItem(const QString &icon, const QString &title, const std::optional<QString> &detail,
    QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(9, 7, 9, 7);
    row->setSpacing(9);
    m_symbol = new QLabel(this);
    m_symbol->setFixedWidth(18);
    m_symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = new LineLimitedLabel(title, kEntryLines, this, 12.5, QFont::Medium);
    column->addWidget(m_title);
    if (detail) {
        m_detail = new LineLimitedLabel(*detail, kEntryLines, this, 10.5);
        setTextColor(m_detail, secondaryTextColor());
        column->addWidget(m_detail);
    }
    row->addLayout(column, 1);
    for (QLabel *label : { m_symbol, m_title, m_detail }) {
        if (label)
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    refreshSymbol();
}

QString SideItem::title() const
{
    return static_cast<const LineLimitedLabel *>(m_title)->wholeText();
}

std::optional<QString> SideItem::detail() const
{
    if (!m_detail)
        return std::nullopt;
    return static_cast<const LineLimitedLabel *>(m_detail)->wholeText();
}

void SideItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    refreshSymbol();
    update();
}

void SideItem::refreshSymbol()
{
    m_symbol->setPixmap(Symbol::pixmap(m_icon, m_selected ? QColor(Qt::white) : accentColor(),
        SymbolDrawing::pixels(kSymbolPoints), devicePixelRatioF()));
}

void SideItem::paintEvent(QPaintEvent *)
{
    QColor fill = Qt::transparent;
    if (m_selected)
        fill = withOpacity(accentColor(), 0.32);
    else if (m_hover)
        fill = QColor::fromRgbF(1, 1, 1, 0.06f);
    if (fill.alpha() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void SideItem::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SideItem::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

QSize SideItem::sizeHint() const
{
    return layout()->sizeHint();
}

QSize SideItem::minimumSizeHint() const
{
    return layout()->minimumSize();
}

SearchSideList::SearchSideList(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_examples(SearchExamples::all())
{
    setObjectName(QStringLiteral("searchSideList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(22);
    column->addWidget(
        section(QStringLiteral("bookmark.fill"), QStringLiteral("Guardadas"), &m_savedEntries));
    m_savedHint = plainLabel(
        QStringLiteral("Guarda las búsquedas que repites: aparecerán siempre aquí."), this, 11.5);
    m_savedHint->setWordWrap(true);
    setTextColor(m_savedHint, secondaryTextColor());
    m_savedEntries->addWidget(m_savedHint);
    m_recentSection = section(
        QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Recientes"), &m_recentEntries);
    column->addWidget(m_recentSection);
    column->addWidget(
        section(QStringLiteral("lightbulb.fill"), QStringLiteral("Ideas"), &m_ideaEntries));
    column->addStretch(1);

    for (const SearchExamples::Example &example : std::as_const(m_examples)) {
        auto *item
            = new SideItem(SearchExamples::icon(example.name), example.name, std::nullopt, this);
        connect(item, &QAbstractButton::clicked, this,
            [this, example] { emit exampleChosen(example); });
        m_ideaEntries->addWidget(item);
        m_ideaItems.append(item);
    }
    connect(&m_state.search(), &SearchState::advancedDraftChanged, this,
        &SearchSideList::refreshHighlights);
    setLists({}, {});
}

QWidget *SearchSideList::section(const QString &symbol, const QString &title, QVBoxLayout **entries)
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QWidget *heading = AdvancedSearchLook::heading(symbol, title, 11, box);
    heading->setContentsMargins(0, 0, 0, 2);
    column->addWidget(heading);
    *entries = column;
    return box;
}

void SearchSideList::setLists(const QList<SavedSearch> &saved, const QList<SavedSearch> &recent)
{
    m_saved = saved;
    m_recent = recent;
    retire(m_savedItems);
    retire(m_recentItems);
    m_savedHint->setVisible(m_saved.isEmpty());
    for (const SavedSearch &search : std::as_const(m_saved)) {
        auto *item = new SideItem(QStringLiteral("magnifyingglass.circle.fill"), search.name,
            search.query.summary(), this);
        connect(
            item, &QAbstractButton::clicked, this, [this, search] { emit searchChosen(search); });
        auto *remove = new QAction(
            PlainText::menuText(QStringLiteral("Eliminar «%1»").arg(search.name)), item);
        connect(
            remove, &QAction::triggered, this, [this, search] { emit deleteRequested(search); });
        item->addAction(remove);
        item->setContextMenuPolicy(Qt::ActionsContextMenu);
        m_savedEntries->addWidget(item);
        m_savedItems.append(item);
    }
    for (const SavedSearch &search : std::as_const(m_recent)) {
        auto *item = new SideItem(QStringLiteral("clock"), search.name, std::nullopt, this);
        connect(
            item, &QAbstractButton::clicked, this, [this, search] { emit searchChosen(search); });
        m_recentEntries->addWidget(item);
        m_recentItems.append(item);
    }
    m_recentSection->setVisible(!m_recent.isEmpty());
    refreshHighlights();
}

void SearchSideList::refreshHighlights()
{
    const SearchQuery &draft = m_state.search().advancedDraft();
    const QString summary = draft.summary();
    for (int i = 0; i < m_savedItems.size(); ++i)
        m_savedItems[i]->setSelected(m_saved[i].query == draft);
    for (int i = 0; i < m_recentItems.size(); ++i)
        m_recentItems[i]->setSelected(readsAsDraft(draft, summary, m_recent[i].query));
    for (int i = 0; i < m_ideaItems.size(); ++i)
        m_ideaItems[i]->setSelected(readsAsDraft(draft, summary, m_examples[i].query));
}
