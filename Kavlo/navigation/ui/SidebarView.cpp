#include "navigation/ui/SidebarView.h"

#include "model/AppState.h"
#include "navigation/FolderActions.h"
#include "navigation/FolderHistory.h"
#include "navigation/Navigator.h"
#include "navigation/ui/FolderPrompts.h"
#include "navigation/ui/HistoryArrows.h"
#include "views/common/ControlColors.h"
#include "views/common/SymbolDrawing.h"
#include "views/folders/DropBadge.h"
#include "views/folders/FolderContextMenu.h"
#include "views/folders/FolderDropTarget.h"
#include "views/folders/FolderTileMotion.h"

#include <QAbstractButton>
#include <QDropEvent>
#include <QMimeData>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int kSideMargin = 8;
constexpr int kHeaderHeight = 30;
// A section title stands this far below the top of its header.
constexpr int kTitleInset = 8;
// The list leaves this much room between one section's last row and the next section's header.
constexpr int kSectionSpacing = 10;

// The "+" next to "Favoritos": a bare symbol.
class AddButton final : public QAbstractButton
{
public:
    explicit AddButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::ArrowCursor);
        setFixedSize(20, 18);
        setToolTip(QStringLiteral("Añadir la carpeta actual a Favoritos"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor color = isEnabled() ? SymbolDrawing::white(underMouse() ? 0.95 : 0.7)
                                         : SymbolDrawing::white(0.25);
        SymbolDrawing::draw(painter, QStringLiteral("plus"), rect(), color, 11);
    }
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

// Draws the folder rows; the headers are widgets of their own laid over their items.
class RowDelegate final : public QStyledItemDelegate
{
public:
    RowDelegate(const SidebarView &view, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_view(view)
    { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        const SidebarModel::Entry &entry = m_view.model().entry(index.row());
        if (entry.kind != SidebarModel::Entry::Kind::row)
            return;
        const FolderRow row = m_view.rowOf(index.row());
        row.paint(*painter, option.palette);
        // A row offered a drop shows the badge at its right end.
        if (row.isDropOn()) {
            const QString badge = DropBadge::text(m_view.state(), row.node()->url());
            const QSizeF size = DropBadge::size(badge);
            painter->save();
            painter->setOpacity(row.dropAmount());
            DropBadge::paint(*painter,
                QPointF(row.dropBadgeLeft(), option.rect.center().y() - size.height() / 2 + 0.5),
                badge);
            painter->restore();
        }
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        switch (m_view.model().entry(index.row()).kind) {
        case SidebarModel::Entry::Kind::favoritesHeader:
        case SidebarModel::Entry::Kind::volumesHeader:
            return QSize(100, spacingAbove(index) + kHeaderHeight);
        case SidebarModel::Entry::Kind::row:
            break;
        }
        return QSize(100, FolderRow::height());
    }

    // The headers are laid over their items below the room the list leaves between sections.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        editor->setGeometry(option.rect.adjusted(0, spacingAbove(index), 0, 0));
    }

    // Every section but the first is set off from the one above it.
    static int spacingAbove(const QModelIndex &index)
    {
        return index.row() > 0 ? kSectionSpacing : 0;
    }

private:
    const SidebarView &m_view;
};

QWidget *makeHeader(const QString &title, QAbstractButton *button, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(4, 0, 4, 4);
    row->addWidget(new SidebarHeader(title, header), 0, Qt::AlignBottom);
    row->addStretch(1);
    if (button) {
        button->setParent(header);
        row->addWidget(button, 0, Qt::AlignBottom);
    }
    return header;
}

} // namespace

SidebarHeader::SidebarHeader(const QString &title, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(title.toUpper());
    QFont font = SymbolDrawing::uiFont(10.5, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, SymbolDrawing::tracking(0.8));
    setFont(font);
    setContentsMargins(0, kTitleInset, 0, 0);
    // Over the list's items the inherited foreground would be the list's text colour.
    setForegroundRole(QPalette::WindowText);
    applyColor();
}

void SidebarHeader::applyColor()
{
    if (palette().color(QPalette::WindowText) == secondaryTextColor())
        return;
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, secondaryTextColor());
    setPalette(colors);
}

void SidebarHeader::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColor();
}

SidebarView::SidebarView(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("SidebarView"));
    // The dialogs the folder operations ask through live in the window this column is in.
    FolderPrompts::install();

    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, QColor::fromRgbF(0.135f, 0.135f, 0.135f));
    colors.setColor(QPalette::Base, QColor::fromRgbF(0.135f, 0.135f, 0.135f));
    setPalette(colors);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kSideMargin, 2, kSideMargin, 0);
    outer->setSpacing(0);
    m_model = new SidebarModel(state.navigator(), this);
    m_arrows = new HistoryArrows(state, FolderHistory::shared(), this);
    outer->addWidget(m_arrows);
    m_list = new QListView(this);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMouseTracking(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setItemDelegate(new RowDelegate(*this, m_list));
    m_list->setModel(m_model);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->viewport()->installEventFilter(this);
    outer->addWidget(m_list);
    m_drop = new FolderDropTarget(state, this);
    m_list->viewport()->setAcceptDrops(true);
    // The drop look comes and goes along the same ease-out of 0.12 s as the folder tiles'.
    m_dropMotion = new FolderTileMotion(this);
    connect(m_drop, &FolderDropTarget::targetedChanged, this,
        [this](const std::optional<QString> &, const std::optional<QString> &now) {
            m_dropMotion->setDropTarget(now.value_or(QString()));
            m_list->viewport()->update();
        });
    connect(m_dropMotion, &FolderTileMotion::changed, m_list->viewport(),
        qOverload<>(&QWidget::update));

    m_addButton = new AddButton(this);
    m_favoritesHeader = makeHeader(QStringLiteral("Favoritos"), m_addButton, m_list->viewport());
    m_volumesHeader = makeHeader(QStringLiteral("Discos"), nullptr, m_list->viewport());
    placeHeaders();

    connect(m_addButton, &QAbstractButton::clicked, this,
        [this] { m_state.navigator().addFavorite(m_state.folder()); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        const std::optional<FolderRow> row = rowAt(point);
        if (!row)
            return;
        QMenu *menu = FolderContextMenu::build(m_state, row->node(), this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(point));
    });
    Navigator &navigator = m_state.navigator();
    connect(&navigator, &Navigator::favoritesChanged, this, &SidebarView::refreshAddButton);
    connect(&m_state, &AppState::folderChanged, this, &SidebarView::refreshAddButton);
    // The open folder's row follows the open folder.
    connect(&m_state, &AppState::folderChanged, m_list->viewport(), qOverload<>(&QWidget::update));
    const auto rowsChanged = [this] {
        placeHeaders();
        m_list->viewport()->update();
    };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(m_model, &QAbstractItemModel::dataChanged, m_list->viewport(),
        qOverload<>(&QWidget::update));
    refreshAddButton();
}

SidebarView::~SidebarView() = default;

void SidebarView::placeHeaders()
{
    // The two headers are the same items all along: index widgets follow them when rows come
    // and go above them.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const SidebarModel::Entry::Kind kind = m_model->entry(row).kind;
        QWidget *header = kind == SidebarModel::Entry::Kind::favoritesHeader ? m_favoritesHeader
            : kind == SidebarModel::Entry::Kind::volumesHeader               ? m_volumesHeader
                                                                             : nullptr;
        if (header && m_list->indexWidget(m_model->index(row)) != header)
            m_list->setIndexWidget(m_model->index(row), header);
    }
}

FolderRow SidebarView::rowOf(int modelRow) const
{
    const SidebarModel::Entry &entry = m_model->entry(modelRow);
    const FolderNode *node = entry.node.get();
    std::optional<int> dropBadge;
    if (node && m_drop->targeted() == node->url()) {
        dropBadge = int(std::ceil(DropBadge::size(DropBadge::text(m_state, node->url())).width()));
    }
    return FolderRow(m_state, entry.node, entry.depth, entry.role, rowRect(modelRow),
        node && node == m_hovered, hoverAmount(node), dropBadge,
        node ? m_dropMotion->drop(node->url()) : 0.0);
}

QRect SidebarView::rowRect(int modelRow) const
{
    return m_list->visualRect(m_model->index(modelRow));
}

QList<FolderRow> SidebarView::rows() const
{
    QList<FolderRow> rows;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->entry(row).kind == SidebarModel::Entry::Kind::row)
            rows.append(rowOf(row));
    }
    return rows;
}

std::optional<FolderRow> SidebarView::rowAt(const QPoint &point, int *modelRow) const
{
    const QModelIndex index = m_list->indexAt(point);
    if (!index.isValid() || m_model->entry(index.row()).kind != SidebarModel::Entry::Kind::row)
        return std::nullopt;
    if (modelRow)
        *modelRow = index.row();
    return rowOf(index.row());
}

double SidebarView::hoverAmount(const FolderNode *node) const
{
    return node ? m_hoverAmounts.value(node, 0.0) : 0.0;
}

void SidebarView::repaintNode(const FolderNode *node)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->entry(row).node.get() == node)
            m_list->viewport()->update(rowRect(row));
    }
}

void SidebarView::setHovered(const FolderNode *node)
{
    if (m_hovered == node)
        return;
    // The hover look comes in in 0.1 s and goes in 0.32 s.
    const auto animate = [this](const FolderNode *target, double to, int ms) {
        QVariantAnimation *&animation = m_hoverAnimations[target];
        if (!animation) {
            animation = new QVariantAnimation(this);
            animation->setEasingCurve(QEasingCurve::OutCubic);
            connect(animation, &QVariantAnimation::valueChanged, this,
                [this, target](const QVariant &value) {
                    m_hoverAmounts.insert(target, value.toDouble());
                    repaintNode(target);
                });
            connect(animation, &QVariantAnimation::finished, this, [this, target] {
                if (m_hoverAmounts.value(target) <= 0 && target != m_hovered) {
                    m_hoverAmounts.remove(target);
                    if (QVariantAnimation *done = m_hoverAnimations.take(target))
                        done->deleteLater();
                }
            });
        }
        animation->stop();
        animation->setStartValue(m_hoverAmounts.value(target, 0.0));
        animation->setEndValue(to);
        animation->setDuration(ms);
        animation->start();
    };
    if (m_hovered)
        animate(m_hovered, 0.0, 320);
    m_hovered = node;
    if (m_hovered)
        animate(m_hovered, 1.0, 100);
}

void SidebarView::onRelease(const QPoint &point)
{
    const QRect pressed = std::exchange(m_pressed, QRect());
    const int pressedRow = std::exchange(m_pressedRow, -1);
    int modelRow = -1;
    const std::optional<FolderRow> row = rowAt(point, &modelRow);
    if (!row || modelRow != pressedRow || !pressed.contains(point))
        return;
    // The rows may change while the action runs: keep the node.
    const FolderNode::Ptr node = row->node();
    if (!row->ejectRect().isNull() && pressed == row->ejectRect())
        FolderActions::ejectVolume(m_state, node);
    else if (row->chevronActive() && pressed == row->chevronRect())
        node->toggle();
    else
        FolderActions::selectSidebarNode(m_state, node);
}

bool SidebarView::handleDrag(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *move = static_cast<QDragMoveEvent *>(event);
        if (!move->mimeData()->hasUrls()) {
            move->ignore();
            return true;
        }
        const std::optional<FolderRow> row = rowAt(move->position().toPoint());
        const FolderNode::Ptr node = row ? row->node() : nullptr;
        if (!node) {
            m_drop->dragLeft();
        } else {
            // Resting on a collapsed row opens it, unless it is known to have no subfolders.
            const std::weak_ptr<FolderNode> held = node;
            m_drop->dragOver(node->url(), [held] {
                const FolderNode::Ptr target = held.lock();
                if (target && !target->isExpanded()
                    && (!target->children() || !target->children()->isEmpty()))
                    target->toggle();
            });
        }
        move->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        m_drop->dragLeft();
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const std::optional<FolderRow> row = rowAt(drop->position().toPoint());
        const QStringList files = FolderDropTarget::files(*drop);
        bool done = false;
        if (row && row->node()) {
            done = m_drop->drop(files, row->node()->url(), drop->modifiers());
        } else {
            m_drop->dragLeft();
            done = m_drop->dropElsewhere(files);
        }
        if (done)
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default:
        return false;
    }
}

bool SidebarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    if (handleDrag(event))
        return true;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *move = static_cast<QMouseEvent *>(event);
        const std::optional<FolderRow> row = rowAt(move->position().toPoint());
        setHovered(row ? row->node().get() : nullptr);
        break;
    }
    case QEvent::Leave:
        setHovered(nullptr);
        break;
    case QEvent::MouseButtonPress:
    // No double-click action: the second press of one counts as a press.
    case QEvent::MouseButtonDblClick: {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() != Qt::LeftButton)
            break;
        const QPoint point = press->position().toPoint();
        int modelRow = -1;
        const std::optional<FolderRow> row = rowAt(point, &modelRow);
        if (!row)
            return true;
        m_pressedRow = modelRow;
        if (!row->ejectRect().isNull() && row->ejectRect().contains(point))
            m_pressed = row->ejectRect();
        else if (row->chevronActive() && row->chevronRect().contains(point))
            m_pressed = row->chevronRect();
        else
            m_pressed = rowRect(modelRow);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *release = static_cast<QMouseEvent *>(event);
        if (release->button() != Qt::LeftButton)
            break;
        onRelease(release->position().toPoint());
        return true;
    }
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        const std::optional<FolderRow> row = rowAt(help->pos());
        const QString text = row ? row->toolTipAt(help->pos()) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, m_list->viewport());
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarView::refreshAddButton()
{
    const std::optional<QString> &folder = m_state.folder();
    m_addButton->setEnabled(folder && !m_state.navigator().isFavorite(*folder));
    m_addButton->update();
}
