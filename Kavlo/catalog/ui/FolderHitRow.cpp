#include "catalog/ui/FolderHitRow.h"

#include "model/GroupedNumber.h"
#include "settings/Palette.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/LabelLook.h"
#include "views/common/PlainText.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One line of the row's outside text, shortened with "…" to the room the row leaves it. The
// row's tooltip is its own, so that hovering the text still says what a click does.
ElidedLabel *lineLabel(const QString &text, ElidedLabel::Elider elider, const QFont &font,
    const QColor &color, const QString &toolTip, QWidget *parent)
{
    auto *label = new ElidedLabel(parent, std::move(elider));
    label->setText(text);
    label->setFont(font);
    label->setToolTip(toolTip);
    if (color.isValid())
        setTextColor(label, color);
    return label;
}

// Whole, else its end after "…", so that the nearest folders stay visible.
QString elidedAtStart(const QString &text, const QFontMetrics &metrics, int width)
{
    return metrics.elidedText(text, Qt::ElideLeft, width);
}

} // namespace

FolderHitRow::FolderHitRow(const FolderHit &hit, bool compact, std::function<void()> open,
    std::function<void()> reveal, QWidget *parent)
    : QWidget(parent)
    , m_hit(hit)
    , m_open(std::move(open))
    , m_reveal(std::move(reveal))
{
    setAttribute(Qt::WA_Hover);
    setEnabled(hit.online);
    // The folder's and the disk's names are outside text: shown as typed, never read as markup.
    setToolTip(PlainText::toolTip(hit.online
            ? QStringLiteral("Abrir «") + hit.name + QStringLiteral("» en Kavlo")
            : QStringLiteral("El disco «") + hit.volume + QStringLiteral("» no está conectado")));
    auto *row = new QHBoxLayout(this);
    row->setSpacing(10);
    const int vertical = compact ? 6 : 8;
    row->setContentsMargins(10, vertical, 10, vertical);

    auto *icon = new QLabel(this);
    m_icon = icon;
    icon->setFixedWidth(24);
    icon->setAlignment(Qt::AlignCenter);
    const QColor iconColor = hit.online ? Palette::accentMuted() : secondaryTextColor();
    // The symbol stands at the size of a 15 pt (compact) or 18 pt text.
    icon->setPixmap(Symbol::pixmap(
        iconName(), iconColor, SymbolDrawing::pixels(compact ? 15 : 18), devicePixelRatioF()));
    row->addWidget(icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QFont nameFont = font();
    nameFont.setPointSizeF(compact ? 12.5 : 13.5);
    nameFont.setWeight(QFont::DemiBold);
    m_name = lineLabel(hit.name, ElidedText::atEnd, nameFont, QColor(), toolTip(), this);
    texts->addWidget(m_name);
    auto *place = new QHBoxLayout;
    place->setSpacing(6);
    QFont small = font();
    small.setPointSizeF(11);
    if (!hit.volume.isEmpty()) {
        QColor volumeColor = accentColor();
        volumeColor.setAlphaF(0.9f);
        ElidedLabel *volume
            = lineLabel(hit.volume, ElidedText::atEnd, small, volumeColor, toolTip(), this);
        // Never wider than its name, so that a short one leaves no gap before the place.
        volume->setMaximumWidth(volume->sizeHint().width());
        place->addWidget(volume);
    }
    // The place takes the room left; when the line is short of room, both are shortened.
    ElidedLabel *parentLabel
        = lineLabel(hit.parent, elidedAtStart, small, secondaryTextColor(), toolTip(), this);
    place->addWidget(parentLabel, 1);
    texts->addLayout(place);
    row->addLayout(texts, 1);
    row->addSpacing(6);

    m_count = plainLabel(photoCountText(hit.photos), this);
    // Digits of one width, so that the counts of the rows line up.
    m_count->setFont(EqualDigits::font(small));
    m_count->setStyleSheet(
        QStringLiteral("color: %1").arg(secondaryTextColor().name(QColor::HexArgb)));
    m_count->setVisible(!m_count->text().isEmpty());
    row->addWidget(m_count);

    m_offline = plainLabel(QStringLiteral("No conectado"), this);
    QFont capsule = font();
    capsule.setPointSizeF(10.5);
    capsule.setWeight(QFont::Medium);
    m_offline->setFont(capsule);
    m_offline->setContentsMargins(6, 2, 6, 2);
    // A capsule: its own height, ends rounded by half of it.
    m_offline->setStyleSheet(
        QStringLiteral("color: %1; background: rgba(255,255,255,20); border-radius: %2px")
            .arg(secondaryTextColor().name(QColor::HexArgb),
                QString::number(m_offline->sizeHint().height() / 2)));
    m_offline->setVisible(!hit.online);
    row->addWidget(m_offline, 0, Qt::AlignVCenter);

    m_revealButton = new QToolButton(this);
    m_revealButton->setAutoRaise(true);
    m_revealButton->setIcon(
        Symbol::icon(QStringLiteral("magnifyingglass.circle"), secondaryTextColor(), 16));
    m_revealButton->setToolTip(QStringLiteral("Mostrar en el gestor de archivos"));
    m_revealButton->setVisible(false);
    connect(m_revealButton, &QToolButton::clicked, this, [this] {
        if (m_reveal)
            m_reveal();
    });
    row->addWidget(m_revealButton);
}

QString FolderHitRow::iconName() const
{
    return m_hit.online ? QStringLiteral("folder.fill")
                        : QStringLiteral("externaldrive.badge.xmark");
}

QString FolderHitRow::photoCountText(std::optional<int> photos)
{
    if (!photos || *photos <= 0)
        return {};
    return groupedNumber(*photos)
        + (*photos == 1 ? QStringLiteral(" imagen") : QStringLiteral(" imágenes"));
}

QString FolderHitRow::dropdownTitle(qsizetype hits)
{
    if (hits == 0)
        return QStringLiteral("Buscando carpetas…");
    return QStringLiteral("Carpetas · ") + QString::number(hits)
        + (hits >= 300 ? QStringLiteral("+") : QString());
}

void FolderHitRow::setHover(bool hover)
{
    if (m_hover == hover)
        return;
    m_hover = hover;
    m_revealButton->setVisible(hover && m_hit.online);
    update();
}

void FolderHitRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHover(true);
}

void FolderHitRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHover(false);
}

void FolderHitRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && m_hit.online && m_open) {
        m_open();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void FolderHitRow::paintEvent(QPaintEvent *)
{
    if (!m_hover)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, QColor::fromRgbF(1, 1, 1, 0.08f));
}
