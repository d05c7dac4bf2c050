#include "catalog/ui/FolderHitRow.h"

#include "model/GroupedNumber.h"
#include "settings/Palette.h"
#include "views/common/Accent.h"
#include "views/common/LabelLook.h"
#include "views/common/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QColor secondaryColor()
{
    return QColor::fromRgbF(1, 1, 1, 0.55f);
}

// A label of outside text, shown as plain text.
// A label whose text is cut at its start when it does not fit.
class LeftElidedLabel final : public QLabel
{
public:
    LeftElidedLabel(const QString &text, QWidget *parent)
        : QLabel(parent)
        , m_full(text)
    {
        setTextFormat(Qt::PlainText);
        setMinimumWidth(20);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(text);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(m_full, Qt::ElideLeft, width()));
    }

private:
    QString m_full;
};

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
    setToolTip(hit.online ? QStringLiteral("Abrir «") + hit.name + QStringLiteral("» en Kavlo")
                          : QStringLiteral("El disco «") + hit.volume + QStringLiteral("» no está conectado"));
    auto *row = new QHBoxLayout(this);
    row->setSpacing(10);
    const int vertical = compact ? 6 : 8;
    row->setContentsMargins(10, vertical, 10, vertical);

    auto *icon = new QLabel(this);
    icon->setFixedWidth(24);
    icon->setAlignment(Qt::AlignCenter);
    const QColor iconColor = hit.online ? Palette::accentMuted() : secondaryColor();
    icon->setPixmap(Symbol::pixmap(iconName(), iconColor, compact ? 15 : 18, devicePixelRatioF()));
    row->addWidget(icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *name = plainLabel(hit.name, this);
    QFont nameFont = name->font();
    nameFont.setPointSizeF(compact ? 12.5 : 13.5);
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    texts->addWidget(name);
    auto *place = new QHBoxLayout;
    place->setSpacing(6);
    QFont small = font();
    small.setPointSizeF(11);
    if (!hit.volume.isEmpty()) {
        QLabel *volume = plainLabel(hit.volume, this);
        volume->setFont(small);
        QColor volumeColor = accentColor();
        volumeColor.setAlphaF(0.9f);
        volume->setStyleSheet(QStringLiteral("color: %1").arg(volumeColor.name(QColor::HexArgb)));
        place->addWidget(volume);
    }
    auto *parentLabel = new LeftElidedLabel(hit.parent, this);
    parentLabel->setFont(small);
    parentLabel->setStyleSheet(QStringLiteral("color: %1").arg(secondaryColor().name(QColor::HexArgb)));
    place->addWidget(parentLabel, 1);
    texts->addLayout(place);
    row->addLayout(texts, 1);
    row->addSpacing(6);

    m_count = plainLabel(photoCountText(hit.photos), this);
    m_count->setFont(small);
    m_count->setStyleSheet(QStringLiteral("color: %1").arg(secondaryColor().name(QColor::HexArgb)));
    m_count->setVisible(!m_count->text().isEmpty());
    row->addWidget(m_count);

    m_offline = plainLabel(QStringLiteral("No conectado"), this);
    QFont capsule = font();
    capsule.setPointSizeF(10.5);
    capsule.setWeight(QFont::Medium);
    m_offline->setFont(capsule);
    m_offline->setContentsMargins(6, 2, 6, 2);
    m_offline->setStyleSheet(QStringLiteral("color: %1; background: rgba(255,255,255,20); border-radius: 8px")
                                 .arg(secondaryColor().name(QColor::HexArgb)));
    m_offline->setVisible(!hit.online);
    row->addWidget(m_offline);

    m_revealButton = new QToolButton(this);
    m_revealButton->setAutoRaise(true);
    m_revealButton->setIcon(Symbol::icon(QStringLiteral("magnifyingglass.circle"), secondaryColor(), 16));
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
    return m_hit.online ? QStringLiteral("folder.fill") : QStringLiteral("externaldrive.badge.xmark");
}

QString FolderHitRow::photoCountText(std::optional<int> photos)
{
    if (!photos || *photos <= 0)
        return {};
    return groupedNumber(*photos) + (*photos == 1 ? QStringLiteral(" imagen") : QStringLiteral(" imágenes"));
}

QString FolderHitRow::dropdownTitle(qsizetype hits)
{
    if (hits == 0)
        return QStringLiteral("Buscando carpetas…");
    return QStringLiteral("Carpetas · ") + QString::number(hits) + (hits >= 300 ? QStringLiteral("+") : QString());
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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_hit.online
        && m_open) {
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
