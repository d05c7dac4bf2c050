#include "navigation/ui/SidebarView.h"

#include "model/AppState.h"
#include "navigation/FolderTree.h"
#include "navigation/Navigator.h"
#include "navigation/ui/FolderPrompts.h"
#include "navigation/ui/FolderRow.h"
#include "navigation/ui/SymbolDrawing.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kSideMargin = 8;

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

} // namespace

SidebarHeader::SidebarHeader(const QString &title, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(title.toUpper());
    QFont font = SymbolDrawing::uiFont(10.5, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    setFont(font);
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, SymbolDrawing::white(0.55));
    setPalette(colors);
    setContentsMargins(0, 8, 0, 0);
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
    setPalette(colors);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kSideMargin, 2, kSideMargin, 10);
    column->setSpacing(0);

    // "Favoritos", with its "+".
    auto *favoritesHeader = new QWidget(content);
    auto *headerRow = new QHBoxLayout(favoritesHeader);
    headerRow->setContentsMargins(4, 0, 4, 4);
    headerRow->addWidget(new SidebarHeader(QStringLiteral("Favoritos"), favoritesHeader));
    headerRow->addStretch(1);
    m_addButton = new AddButton(favoritesHeader);
    headerRow->addWidget(m_addButton, 0, Qt::AlignBottom);
    column->addWidget(favoritesHeader);
    m_favorites.header = favoritesHeader;
    m_favorites.rows = new QVBoxLayout;
    m_favorites.rows->setSpacing(0);
    column->addLayout(m_favorites.rows);

    auto *volumesHeader = new QWidget(content);
    auto *volumesRow = new QHBoxLayout(volumesHeader);
    volumesRow->setContentsMargins(4, 10, 4, 4);
    volumesRow->addWidget(new SidebarHeader(QStringLiteral("Discos"), volumesHeader));
    volumesRow->addStretch(1);
    column->addWidget(volumesHeader);
    m_volumes.header = volumesHeader;
    m_volumes.rows = new QVBoxLayout;
    m_volumes.rows->setSpacing(0);
    column->addLayout(m_volumes.rows);
    column->addStretch(1);
    m_scroll->setWidget(content);

    connect(m_addButton, &QAbstractButton::clicked, this,
            [this] { m_state.navigator().addFavorite(m_state.folder()); });
    Navigator &navigator = m_state.navigator();
    connect(&navigator, &Navigator::favoritesChanged, this, &SidebarView::scheduleRebuild);
    connect(&navigator, &Navigator::volumesChanged, this, &SidebarView::scheduleRebuild);
    connect(&navigator, &Navigator::favoritesChanged, this, &SidebarView::refreshAddButton);
    connect(&m_state, &AppState::folderChanged, this, &SidebarView::refreshAddButton);
    rebuild();
    refreshAddButton();
}

SidebarView::~SidebarView()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_nodeConnections))
        disconnect(connection);
}

QList<FolderRow *> SidebarView::rows() const
{
    return m_favorites.shown + m_volumes.shown;
}

void SidebarView::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, &SidebarView::rebuild, Qt::QueuedConnection);
}

void SidebarView::rebuild()
{
    m_rebuildPending = false;
    for (const QMetaObject::Connection &connection : std::as_const(m_nodeConnections))
        disconnect(connection);
    m_nodeConnections.clear();

    QHash<const FolderNode *, FolderRow *> reusable;
    for (FolderRow *row : rows())
        reusable.insert(row->node().get(), row);
    rebuildSection(m_favorites, m_state.navigator().favorites(), SidebarRole::favorite, reusable);
    rebuildSection(m_volumes, m_state.navigator().volumes(), SidebarRole::disk, reusable);
    for (FolderRow *row : std::as_const(reusable))
        row->deleteLater();
}

void SidebarView::rebuildSection(Section &section, const FolderNode::List &roots,
                                 SidebarRole rootRole,
                                 QHash<const FolderNode *, FolderRow *> &reusable)
{
    QList<FlatRow> flat;
    flattenVisibleRows(roots, 0, flat);
    for (FolderRow *row : std::as_const(section.shown))
        section.rows->removeWidget(row);
    QList<FolderRow *> shown;
    for (const FlatRow &entry : std::as_const(flat)) {
        const SidebarRole role = entry.depth == 0 ? rootRole : SidebarRole::folder;
        FolderRow *row = reusable.value(entry.id());
        if (row && row->depth() == entry.depth && row->role() == role) {
            reusable.remove(entry.id());
        } else {
            row = new FolderRow(m_state, entry.node, entry.depth, role, this);
        }
        section.rows->addWidget(row);
        row->show();
        shown.append(row);
        // A shown node that expands, collapses or is listed again changes the rows.
        m_nodeConnections.append(connect(entry.node.get(), &FolderNode::expandedChanged, this,
                                         &SidebarView::scheduleRebuild));
        m_nodeConnections.append(connect(entry.node.get(), &FolderNode::childrenChanged, this,
                                         &SidebarView::scheduleRebuild));
    }
    section.shown = shown;
}

void SidebarView::refreshAddButton()
{
    const std::optional<QString> &folder = m_state.folder();
    m_addButton->setEnabled(folder && !m_state.navigator().isFavorite(*folder));
    m_addButton->update();
}
