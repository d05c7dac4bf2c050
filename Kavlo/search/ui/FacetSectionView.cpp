#include "search/ui/FacetSectionView.h"

#include "model/AppState.h"
#include "search/FacetTabModel.h"
#include "settings/Palette.h"
#include "views/ControlColors.h"
#include "views/ElidedLabel.h"
#include "views/PlainText.h"
#include "views/Symbol.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One value of the facet with its count.
class FacetRowView final : public QWidget
{
public:
    FacetRowView(AppState &state, Facet facet, const FacetCount &count, bool isOn, QWidget *parent)
        : QWidget(parent)
        , m_state(state)
        , m_facet(facet)
        , m_label(count.value.label)
        , m_isOn(isOn)
    {
        setObjectName(QStringLiteral("facetRow"));
        setProperty("label", m_label);
        setProperty("isOn", isOn);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(5, 3, 5, 3);
        layout->setSpacing(7);
        auto *check = new QLabel(this);
        check->setPixmap(Symbol::pixmap(
            isOn ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
            isOn ? Palette::accent() : secondaryTextColor(), 14, devicePixelRatioF()));
        layout->addWidget(check);
        auto *text = new ElidedLabel(this, ElidedText::inMiddle);
        text->setText(m_label);
        text->setTextFormat(Qt::PlainText);
        layout->addWidget(text, 1);
        layout->addSpacing(4);
        auto *number = new QLabel(QString::number(count.count), this);
        // Digits of one width, so that the counts line up at the trailing edge.
        QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        digits.setPointSizeF(11);
        number->setFont(digits);
        QPalette palette = number->palette();
        palette.setColor(QPalette::WindowText, secondaryTextColor());
        number->setPalette(palette);
        layout->addWidget(number);
        QFont font = this->font();
        font.setPointSizeF(12);
        setFont(font);
        if (count.count == 0 && !isOn) {
            auto *faded = new QGraphicsOpacityEffect(this);
            faded->setOpacity(0.45);
            setGraphicsEffect(faded);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_isOn)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor wash = Palette::accent();
        wash.setAlphaF(0.18f);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        FacetRules::click(m_state, m_facet, m_label, event->modifiers());
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const FacetRules::MenuItem &item : FacetRules::menu(m_isOn)) {
            if (item.action == FacetRules::MenuItem::Action::separator) {
                menu->addSeparator();
                continue;
            }
            QAction *action = menu->addAction(item.title);
            connect(action, &QAction::triggered, &m_state,
                [state = &m_state, facet = m_facet, label = m_label, what = item.action] {
                    FacetRules::perform(*state, facet, label, what);
                });
        }
        menu->popup(event->globalPos());
    }

private:
    AppState &m_state;
    Facet m_facet;
    QString m_label;
    bool m_isOn = false;
};

} // namespace

FacetSectionView::FacetSectionView(AppState &state, Facet facet, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_facet(facet)
{
    setObjectName(QStringLiteral("facetSection"));
    setProperty("facet", Facets::rawValue(facet));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(6);
    m_disclosure = new QToolButton(header);
    m_disclosure->setObjectName(QStringLiteral("facetDisclosure"));
    m_disclosure->setAutoRaise(true);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setText(Facets::title(facet));
    QFont title = m_disclosure->font();
    title.setPointSizeF(12);
    title.setWeight(QFont::DemiBold);
    m_disclosure->setFont(title);
    headerLayout->addWidget(m_disclosure);
    m_badge = new QLabel(header);
    m_badge->setObjectName(QStringLiteral("facetBadge"));
    QFont badge = m_badge->font();
    badge.setPointSizeF(10);
    badge.setBold(true);
    m_badge->setFont(badge);
    m_badge->setContentsMargins(6, 1, 6, 1);
    QColor accent = Palette::accent();
    m_badge->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 7px;").arg(accent.name()));
    headerLayout->addWidget(m_badge);
    headerLayout->addStretch(1);
    m_clear = new QToolButton(header);
    m_clear->setObjectName(QStringLiteral("facetClear"));
    m_clear->setAutoRaise(true);
    m_clear->setIcon(Symbol::icon(QStringLiteral("xmark.circle.fill"), secondaryTextColor(), 14));
    m_clear->setToolTip(QStringLiteral("Quitar este filtro"));
    headerLayout->addWidget(m_clear);
    layout->addWidget(header);

    m_body = new QWidget(this);
    m_rows = new QVBoxLayout(m_body);
    m_rows->setContentsMargins(0, 4, 0, 0);
    m_rows->setSpacing(1);
    layout->addWidget(m_body);

    connect(m_disclosure, &QToolButton::clicked, this, [this] {
        m_expanded = !isOpen();
        layOut();
    });
    connect(
        m_clear, &QToolButton::clicked, this, [this] { FacetRules::clearFacet(m_state, m_facet); });
}

bool FacetSectionView::isOpen() const
{
    return FacetRules::isOpen(m_facet, m_expanded, !m_chosen.isEmpty());
}

void FacetSectionView::reset()
{
    m_expanded.reset();
    m_showAll = false;
}

void FacetSectionView::setCounts(const QList<FacetCount> &counts, const QSet<QString> &chosen)
{
    m_counts = counts;
    m_chosen = chosen;
    layOut();
}

void FacetSectionView::layOut()
{
    const bool open = isOpen();
    m_disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_badge->setVisible(!m_chosen.isEmpty());
    m_badge->setText(QString::number(m_chosen.size()));
    m_clear->setVisible(!m_chosen.isEmpty());
    m_body->setVisible(open);

    // Later, not now: the "more" link that asked for this is one of them.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    if (!open)
        return;
    const int total = int(m_counts.size());
    for (int i = 0; i < FacetRules::listedCount(total, m_showAll); ++i) {
        const FacetCount &count = m_counts.at(i);
        m_rows->addWidget(new FacetRowView(
            m_state, m_facet, count, m_chosen.contains(count.value.label), m_body));
    }
    if (const std::optional<QString> more = FacetRules::moreTitle(total, m_showAll)) {
        auto *link = new QPushButton(*more, m_body);
        link->setObjectName(QStringLiteral("facetMore"));
        link->setFlat(true);
        QFont font = link->font();
        font.setPointSizeF(11);
        link->setFont(font);
        link->setStyleSheet(QStringLiteral("color: %1; text-align: left; margin-top: 3px;")
                                .arg(Palette::accent().name()));
        connect(link, &QPushButton::clicked, this, [this] {
            m_showAll = !m_showAll;
            layOut();
        });
        m_rows->addWidget(link, 0, Qt::AlignLeft);
    }
}
