#include "search/ui/ScopeSection.h"

#include "model/CoreState.h"
#include "navigation/PathCrumbs.h"
#include "platform/workspace/Workspace.h"
#include "search/SearchScope.h"
#include "search/SearchState.h"
#include "search/ui/AdvancedSearchSheetLook.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/LabelLook.h"
#include "views/common/LineLimitedLabel.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 12;
constexpr int kBadge = 36;
constexpr double kSymbolPoints = 19;

struct TileRow
{
    SearchScope scope;
    const char16_t *icon;
    const char16_t *title;
};

constexpr TileRow kTiles[] = {
    { SearchScope::folder, u"folder", u"Esta carpeta" },
    { SearchScope::tree, u"square.stack.3d.down.right", u"Con subcarpetas" },
    { SearchScope::disk, u"internaldrive", u"Todo el disco" },
    { SearchScope::other, u"folder.badge.plus", u"Otra carpeta" },
    { SearchScope::catalog, u"books.vertical", u"Catálogo" },
};

QString quoted(const QString &name)
{
    return QStringLiteral("«%1»").arg(name);
}

} // namespace

ScopeTile::ScopeTile(const QString &icon, const QString &title, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding + kBadge + 8, kPadding, kPadding);
    column->setSpacing(8);
    // Both texts wrap: five tiles share the sheet's width, narrow on a laptop's screen.
    m_title = plainLabel(title, this, 13, QFont::DemiBold);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    // Three lines at most: a long name ends its third line with "…".
    m_detail = new LineLimitedLabel(QString(), 3, this, 11);
    setTextColor(m_detail, secondaryTextColor());
    column->addWidget(m_detail);
    column->addStretch(1);
    for (QLabel *label : { m_title, static_cast<QLabel *>(m_detail) })
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dim = new QGraphicsOpacityEffect(this);
    m_dim->setOpacity(1);
    setGraphicsEffect(m_dim);
}

void ScopeTile::setState(const QString &detail, bool selected, bool enabled)
{
    m_detail->setWholeText(detail);
    m_selected = selected;
    setEnabled(enabled);
    m_dim->setOpacity(enabled ? 1.0 : 0.4);
    update();
}

QString ScopeTile::title() const
{
    return m_title->text();
}

QString ScopeTile::detail() const
{
    return m_detail->wholeText();
}

qreal ScopeTile::opacity() const
{
    return m_dim->opacity();
}

QSize ScopeTile::sizeHint() const
{
    const QSize content = layout()->sizeHint();
    return { std::max(content.width(), 120), std::max(content.height(), kMinimumHeight) };
}

QSize ScopeTile::minimumSizeHint() const
{
    return { 80, std::max(layout()->minimumSize().height(), kMinimumHeight) };
}

void ScopeTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = accentColor();
    const qreal border = m_selected ? 1.5 : 1.0;
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QColor fill = m_selected ? withOpacity(accent, 0.14)
                             : QColor::fromRgbF(1, 1, 1, m_hover ? 0.07f : 0.04f);
    painter.setPen(QPen(m_selected ? accent : QColor::fromRgbF(1, 1, 1, 0.07f), border));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 12, 12);

    const QRectF badge(kPadding, kPadding, kBadge, kBadge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_selected ? accent : withOpacity(accent, 0.14));
    painter.drawRoundedRect(badge, 9, 9);
    const QPixmap symbol = Symbol::pixmap(m_icon, m_selected ? QColor(Qt::white) : accent,
        SymbolDrawing::pixels(kSymbolPoints), devicePixelRatioF());
    const QSizeF size = QSizeF(symbol.size()) / symbol.devicePixelRatio();
    painter.drawPixmap(
        QPointF(badge.center().x() - size.width() / 2, badge.center().y() - size.height() / 2),
        symbol);
}

void ScopeTile::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ScopeTile::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

ScopeSection::ScopeSection(
    CoreState &state, std::function<void()> chooseOtherFolder, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_chooseOtherFolder(std::move(chooseOtherFolder))
{
    setObjectName(QStringLiteral("scopeSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(AdvancedSearchLook::heading(
        QStringLiteral("scope"), QStringLiteral("Dónde buscar"), 12, this));
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    for (const TileRow &entry : kTiles) {
        auto *tile
            = new ScopeTile(QString::fromUtf16(entry.icon), QString::fromUtf16(entry.title), this);
        const SearchScope scope = entry.scope;
        connect(tile, &QAbstractButton::clicked, this, [this, scope] { activate(scope); });
        row->addWidget(tile, 1);
        m_tiles.append(tile);
    }
    column->addLayout(row);
    m_noteRow = AdvancedSearchLook::noteLine(
        QStringLiteral("info.circle"), QString(), 11.5, this, &m_note);
    column->addWidget(m_noteRow);

    connect(&m_state, &CoreState::folderChanged, this, &ScopeSection::refresh);
    for (const auto signal :
        { &SearchState::advancedScopeChanged, &SearchState::advancedOtherChanged })
        connect(&m_state.search(), signal, this, &ScopeSection::refresh);
    refresh();
}

ScopeTile *ScopeSection::tile(SearchScope scope) const
{
    return m_tiles.value(int(scope));
}

QString ScopeSection::note() const
{
    return m_noteRow->isHidden() ? QString() : m_note->text();
}

QString ScopeSection::diskDetail(const std::optional<QString> &folder)
{
    if (!folder)
        return QStringLiteral("Ninguna carpeta abierta");
    return quoted(PathCrumbs::volumeName(SearchState::volumeRoot(*folder)));
}

std::optional<QString> ScopeSection::scopeNote(
    SearchScope scope, const std::optional<QString> &other)
{
    switch (scope) {
    case SearchScope::folder:
    case SearchScope::tree:
        return std::nullopt;
    case SearchScope::disk:
        return QStringLiteral("Kavlo lee los datos de cada imagen del disco: puede tardar unos "
                              "minutos. Las que cumplen van apareciendo mientras tanto.");
    case SearchScope::other:
        if (!other)
            return std::nullopt;
        return QStringLiteral("Se busca en «%1» y sus subcarpetas.").arg(*other);
    case SearchScope::catalog:
        return QStringLiteral("Busca en el catálogo de discos (Archivo › Catálogo de discos…): "
                              "encuentra imágenes aunque su disco no esté conectado y enseña su "
                              "miniatura guardada.");
    }
    return std::nullopt;
}

void ScopeSection::activate(SearchScope scope)
{
    if (scope == SearchScope::other && m_state.search().advancedScope() == SearchScope::other) {
        if (m_chooseOtherFolder)
            m_chooseOtherFolder();
        return;
    }
    m_state.search().setAdvancedScope(scope);
}

void ScopeSection::refresh()
{
    const std::optional<QString> folder = m_state.folder();
    const std::optional<QString> &other = m_state.search().advancedOther();
    const SearchScope scope = m_state.search().advancedScope();
    const QString folderName = folder ? Workspace::displayName(*folder) : QString();
    const QString none = QStringLiteral("Ninguna abierta");
    const bool open = folder.has_value();
    tile(SearchScope::folder)
        ->setState(open ? folderName : none, scope == SearchScope::folder, open);
    tile(SearchScope::tree)
        ->setState(open ? QStringLiteral("«%1» y todo lo de dentro").arg(folderName) : none,
            scope == SearchScope::tree, open);
    tile(SearchScope::disk)->setState(diskDetail(folder), scope == SearchScope::disk, open);
    tile(SearchScope::other)
        ->setState(other ? Workspace::displayName(*other) : QStringLiteral("Elegir…"),
            scope == SearchScope::other, true);
    tile(SearchScope::catalog)
        ->setState(QStringLiteral("Todos los discos, aunque no estén conectados"),
            scope == SearchScope::catalog, true);
    const std::optional<QString> line = scopeNote(scope, other);
    m_note->setText(line.value_or(QString()));
    m_noteRow->setVisible(line.has_value());
}
