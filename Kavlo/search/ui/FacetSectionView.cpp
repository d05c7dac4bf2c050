/*
 * Builds one facet's section, a header over a stack of value rows that are painted by hand. Counts
 * and chosen values come in through setCounts, are kept, and layOut turns them into the header's
 * state and the rows, so opening, closing or listing more values works from the kept copy without
 * asking the model. A row holds no state of the filter's own: clicks and menu choices go to
 * FacetRules with the model, the facet and the value's label, and the tick changes when new values
 * are set. Whether the section is open is worked out on demand by isOpen, not read from the
 * button.
 */
#include "search/ui/FacetSectionView.h"

#include "search/FacetTabModel.h"
#include "search/ui/DisclosureButton.h"
#include "settings/Palette.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

// One value of the facet with its count, drawn by the row itself: a tick box, the value
// shortened in its middle to fit, and the count at the trailing edge in digits of one width.
// New counts only repaint it, so a recount moves nothing in the tab. A value without photos
// that is not chosen is faded.
class FacetRowView final : public QWidget
{
public:
    FacetRowView(FacetTabModel &model, Facet facet, QWidget *parent)
        : QWidget(parent)
        , m_model(model)
        , m_facet(facet)
        , m_tickSize(SymbolDrawing::pixels(kPoints))
    {
        setObjectName(QStringLiteral("facetRow"));
        QFont font = this->font();
        font.setPointSizeF(kPoints);
        setFont(font);
        // The count in the row's font, in digits of one width.
        m_digits = EqualDigits::font(font);
        // The layout may change the row's width but not its height, which stays at what rowHeight
        // gives.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // Takes over a value, its count and its tick, and does only the work the difference calls for.
    // Rows are reused for other values, so everything shown must be replaced here.
    void setValue(const FacetCount &count, bool isOn)
    {
        const QString number = QString::number(count.count);
        // The first call gets past this test even for an empty label, because m_number starts
        // empty and a formatted count never is. The faded state needs no test of its own, since it
        // follows from the count and the tick.
        if (count.value.label == m_label && number == m_number && isOn == m_isOn)
            return;
        // The room of the count does not depend on its digits: new counts move nothing.
        const bool wider = count.value.label != m_label;
        // The null test covers the first call with an unticked value: m_isOn is already false
        // then, and without it no box would be made.
        if (isOn != m_isOn || m_tick.isNull()) {
            m_tick = Symbol::pixmap(
                isOn ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
                isOn ? Palette::accent() : secondaryTextColor(), m_tickSize, devicePixelRatioF());
        }
        m_label = count.value.label;
        m_number = number;
        m_isOn = isOn;
        m_faded = count.count == 0 && !isOn;
        setProperty("label", m_label);
        setProperty("count", count.count);
        setProperty("isOn", m_isOn);
        setAccessibleName(m_label + QStringLiteral(", ") + m_number);
        // Only the label's width enters the size hint, so a new label is the one change that has
        // to make the layout measure again.
        if (wider)
            updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // The fixed parts add up to 35 pixels (5 + 7 + 18 + 5) beside the tick box, the whole
        // label and the room for the count.
        const int text = fontMetrics().horizontalAdvance(m_label);
        return { kMargin + m_tickSize + kSpacing + text + kGap + countRoom() + kMargin,
            rowHeight() };
    }

    QSize minimumSizeHint() const override
    {
        // The label may shrink to about two wide letters around an ellipsis, so a long value does
        // not force the tab to be wider.
        const int letters = fontMetrics().horizontalAdvance(QStringLiteral("M…M"));
        return { kMargin + m_tickSize + kSpacing + letters + kGap + countRoom() + kMargin,
            rowHeight() };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The wash is painted first, under the box and the texts, and spans the whole row
        // including its margins.
        if (m_isOn) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            QColor wash = Palette::accent();
            wash.setAlphaF(0.18f);
            painter.setBrush(wash);
            painter.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        if (m_faded)
            painter.setOpacity(0.45);
        // Taking the vertical margins off leaves the line height from rowHeight, so the box and
        // both texts are centred on the same line.
        const QRect inside = rect().adjusted(kMargin, kVerticalMargin, -kMargin, -kVerticalMargin);
        // The pixmap is made for the screen's pixel ratio: at a ratio of 2 it has twice the pixels
        // of its logical size. Centring needs the logical size.
        const QSize tick = m_tick.deviceIndependentSize().toSize();
        painter.drawPixmap(
            inside.left(), inside.top() + (inside.height() - tick.height()) / 2, m_tick);

        painter.setFont(m_digits);
        painter.setPen(secondaryTextColor());
        painter.drawText(inside, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_number);

        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(inside.left() + m_tickSize + kSpacing, inside.top(), labelRoom(),
                             inside.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownLabel());
    }

    bool event(QEvent *event) override
    {
        // A shortened value shows whole in a tip.
        if (event->type() == QEvent::ToolTip) {
            // This compares with the same shortened text that painting uses, so the tip shows just
            // when something is cut off at the current width.
            if (shownLabel() != m_label)
                QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                    Qt::convertFromPlainText(m_label, Qt::WhiteSpaceNoWrap), this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The click counts on release, so pressing the row and letting go outside it does nothing.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        FacetRules::click(m_model, m_facet, m_label, event->modifiers());
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        auto *menu = new QMenu(this);
        // popup returns at once, so the menu cannot be a local object; it deletes itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const FacetRules::MenuItem &item : FacetRules::menu(m_isOn)) {
            if (item.action == FacetRules::MenuItem::Action::separator) {
                menu->addSeparator();
                continue;
            }
            QAction *action = menu->addAction(item.title);
            // The label and facet are copied into the action. A recount can hand this row another
            // value while the menu is open, and the choice must still apply to the value it was
            // opened on.
            connect(action, &QAction::triggered, &m_model,
                [model = &m_model, facet = m_facet, label = m_label, what = item.action] {
                    FacetRules::perform(*model, facet, label, what);
                });
        }
        menu->popup(event->globalPos());
    }

private:
    // The row's text size; the tick box is a symbol of the same size.
    static constexpr double kPoints = 12;
    static constexpr int kMargin = 5;
    static constexpr int kVerticalMargin = 3;
    static constexpr int kSpacing = 7;
    // Between the value and its count.
    static constexpr int kGap = 18;

    // Room for a count of up to seven digits.
    int countRoom() const { return QFontMetrics(m_digits).horizontalAdvance(QString(7, u'0')); }

    int rowHeight() const
    {
        // The tallest of the box, the label's font and the digits' font sets the line, so none of
        // them is clipped.
        const int line
            = std::max({ m_tickSize, fontMetrics().height(), QFontMetrics(m_digits).height() });
        return line + 2 * kVerticalMargin;
    }

    // The width left to the value between the tick box and the count.
    int labelRoom() const
    {
        // This measures the number actually drawn, not the seven digits reserved in the size hint.
        // A count of 42 therefore leaves the label five digits' width more than the hint allows
        // for.
        const int digits = QFontMetrics(m_digits).horizontalAdvance(m_number);
        return width() - 2 * kMargin - m_tickSize - kSpacing - kGap - digits;
    }

    // The value as drawn now, shortened in its middle to its room.
    QString shownLabel() const { return ElidedText::inMiddle(m_label, fontMetrics(), labelRoom()); }

    // Held by reference, so the model has to outlive the row.
    FacetTabModel &m_model;
    Facet m_facet;
    int m_tickSize;
    QFont m_digits;
    QString m_label;
    QString m_number;
    QPixmap m_tick;
    bool m_isOn = false;
    bool m_faded = false;
};

FacetSectionView::FacetSectionView(FacetTabModel &model, Facet facet, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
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
    m_disclosure = new DisclosureButton(Facets::title(facet), header);
    m_disclosure->setObjectName(QStringLiteral("facetDisclosure"));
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
    // A capsule at the number's own height, centred on the header's line.
    const int badgeHeight = QFontMetrics(badge).height() + 2;
    m_badge->setFixedHeight(badgeHeight);
    // The radius is half the height, rounded down: a badge 17 pixels high gets 8, which makes the
    // ends round.
    m_badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                               .arg(Palette::accent().name(), QString::number(badgeHeight / 2)));
    headerLayout->addWidget(m_badge, 0, Qt::AlignVCenter);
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

    // This listens to clicked, not toggled, because layOut calls setChecked and that would come
    // back here. isOpen still gives the state before the click, so its opposite becomes the user's
    // own choice and from then on is passed to the rule.
    connect(m_disclosure, &QAbstractButton::clicked, this, [this] {
        m_expanded = !isOpen();
        layOut();
    });
    connect(
        m_clear, &QToolButton::clicked, this, [this] { FacetRules::clearFacet(m_model, m_facet); });
}

bool FacetSectionView::isOpen() const
{
    return FacetRules::isOpen(m_facet, m_expanded, !m_chosen.isEmpty());
}

void FacetSectionView::reset()
{
    // Nothing is laid out again here; the next setCounts does that, so the caller hides the
    // section or sets its counts afterwards.
    m_expanded.reset();
    m_showAll = false;
}

void FacetSectionView::setCounts(const QList<FacetCount> &counts, const QSet<QString> &chosen)
{
    m_counts = counts;
    m_chosen = chosen;
    layOut();
}

// Brings every widget in line with the kept counts, chosen values, m_expanded and m_showAll.
// Whatever changes one of those has to call it for the change to show.
void FacetSectionView::layOut()
{
    const bool open = isOpen();
    m_disclosure->setChecked(open);
    m_badge->setVisible(!m_chosen.isEmpty());
    m_badge->setText(QString::number(m_chosen.size()));
    m_clear->setVisible(!m_chosen.isEmpty());
    m_body->setVisible(open);

    // A closed section keeps its old rows as they are. They are hidden with the body and get the
    // current values when it opens, since opening runs this method again.
    if (!open)
        return;
    // The rows there are take the new values in order; only the rows beyond them are made or
    // dropped.
    const int total = int(m_counts.size());
    const int listed = FacetRules::listedCount(total, m_showAll);
    // Going from 20 listed values to 8 drops the last 12 rows and leaves the first 8 in place.
    while (m_rowViews.size() > listed) {
        FacetRowView *row = m_rowViews.takeLast();
        m_rows->removeWidget(row);
        row->hide();
        // Deletion waits for the event loop, because the change that removes a row can start from
        // that row's own click or menu.
        row->deleteLater();
    }
    for (int i = 0; i < listed; ++i) {
        if (i == m_rowViews.size()) {
            m_rowViews.append(new FacetRowView(m_model, m_facet, m_body));
            // Inserting at the index keeps new rows above the "show more" button, which sits last
            // in the same layout once it exists.
            m_rows->insertWidget(i, m_rowViews.last());
        }
        const FacetCount &count = m_counts.at(i);
        m_rowViews.at(i)->setValue(count, m_chosen.contains(count.value.label));
    }
    const std::optional<QString> more = FacetRules::moreTitle(total, m_showAll);
    // The button is made the first time there is a title for it, then kept and only hidden when
    // there is none.
    if (more && !m_more) {
        m_more = new QPushButton(m_body);
        m_more->setObjectName(QStringLiteral("facetMore"));
        m_more->setFlat(true);
        QFont font = m_more->font();
        font.setPointSizeF(11);
        m_more->setFont(font);
        m_more->setStyleSheet(QStringLiteral("color: %1; text-align: left; margin-top: 3px;")
                                  .arg(Palette::accent().name()));
        connect(m_more, &QPushButton::clicked, this, [this] {
            m_showAll = !m_showAll;
            layOut();
        });
        m_rows->addWidget(m_more, 0, Qt::AlignLeft);
    }
    if (m_more) {
        m_more->setText(more.value_or(QString()));
        m_more->setVisible(more.has_value());
    }
}
