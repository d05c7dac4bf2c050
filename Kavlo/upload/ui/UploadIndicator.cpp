#include "upload/ui/UploadIndicator.h"

#include "model/GroupedNumber.h"
#include "upload/UploadQueue.h"
#include "upload/ui/UploadPasswordPrompt.h"
#include "upload/ui/UploadQueueList.h"
#include "upload/ui/UploadQueueListModel.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/Popover.h"
#include "views/common/Symbol.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kMarginX = 6;
constexpr int kPaddingX = 10;
constexpr int kPaddingY = 4;
constexpr int kSpacing = 6;
constexpr int kIconSize = 14;
// The popover's size; wider only when its header needs more.
constexpr QSize kPopoverSize(420, 360);

// 12 points, with digits of equal width: "<done> de <all>" keeps its width as it counts.
QFont labelFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(12);
    return EqualDigits::font(font);
}

QString progressText(qint64 done, qint64 all)
{
    return groupedNumber(done) + QStringLiteral(" de ") + groupedNumber(all);
}

QString failedText(qint64 failed)
{
    return groupedNumber(failed) + QStringLiteral(" sin enviar");
}

QString sentText(qint64 done)
{
    return groupedNumber(done) + QStringLiteral(" enviadas");
}

} // namespace

UploadIndicator::UploadIndicator(UploadQueue &queue, QWidget *parent)
    : QAbstractButton(parent)
    , m_queue(queue)
{
    setObjectName(QStringLiteral("UploadIndicator"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QStringLiteral("Envíos por FTP"));
    connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
    connect(&m_queue, &UploadQueue::jobsChanged, this, &UploadIndicator::refresh);
    connect(&m_queue, &UploadQueue::passwordNeeded, this, &UploadIndicator::askPassword);
    refresh();
}

UploadPasswordPrompt *UploadIndicator::passwordPrompt() const
{
    return m_prompt;
}

void UploadIndicator::askPassword(
    const QUuid &server, const QString &serverName, KeychainStatus problem)
{
    // Each of the server's jobs that fails asks: one prompt answers them all.
    if (m_prompt)
        return;
    m_prompt = new UploadPasswordPrompt(m_queue, server, serverName, problem, window());
    m_prompt->open();
}

UploadIndicator::~UploadIndicator()
{
    // The frame still sends events while it is destroyed: they must not reach this filter.
    if (m_popover) {
        m_popover->removeEventFilter(this);
        delete m_popover;
    }
}

UploadIndicator::Label UploadIndicator::label(const UploadQueue &queue)
{
    if (queue.pendingCount() > 0) {
        const std::optional<UploadJob> current = queue.currentJob();
        return { Label::Kind::progress, progressText(queue.doneCount(), queue.jobs().size()),
            current ? std::clamp(current->progress, 0.0, 1.0) : 0.0 };
    }
    if (queue.failedCount() > 0)
        return { Label::Kind::failed, failedText(queue.failedCount()), 0 };
    return { Label::Kind::sent, sentText(queue.doneCount()), 0 };
}

QString UploadIndicator::widestText(const UploadQueue &queue)
{
    // No count of a queue goes past its number of jobs, and with digits of one width a count
    // of as many digits is as wide.
    const qint64 all = queue.jobs().size();
    switch (label(queue).kind) {
    case Label::Kind::progress:
        return progressText(all, all);
    case Label::Kind::failed:
        return failedText(all);
    case Label::Kind::sent:
        break;
    }
    return sentText(all);
}

void UploadIndicator::refresh()
{
    const bool hasJobs = !m_queue.jobs().isEmpty();
    if (!hasJobs)
        setOpen(false);
    setVisible(hasJobs);
    const Label label = UploadIndicator::label(m_queue);
    const QString widest = widestText(m_queue);
    if (widest != m_widest) {
        m_widest = widest;
        updateGeometry();
    }
    if (label != m_label) {
        m_label = label;
        updateGeometry();
        update();
    }
}

bool UploadIndicator::isOpen() const
{
    return m_popover && m_popover->isVisible();
}

void UploadIndicator::setOpen(bool open)
{
    if (open == isOpen())
        return;
    if (!open) {
        m_popover->hide();
        return;
    }
    auto *list = new UploadQueueList(m_queue);
    m_popover = makePopover(QStringLiteral("UploadQueuePopover"), list);
    m_popover->installEventFilter(this);
    fitPopover(*list);
    // The header's buttons come and go with the queue (the list has shown or hidden them by
    // now): the popover follows its header's width.
    connect(&m_queue, &UploadQueue::jobsChanged, list, [this, list] {
        if (m_popover)
            fitPopover(*list);
    });
    showPopoverBelow(m_popover, this);
}

void UploadIndicator::fitPopover(const UploadQueueList &list)
{
    // Never narrower than the title and the buttons shown need, so that no button is cut.
    const int header = list.headerWidth() + 2 * m_popover->frameWidth();
    m_popover->setFixedSize(std::max(kPopoverSize.width(), header), kPopoverSize.height());
}

bool UploadIndicator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popover && event->type() == QEvent::Hide) {
        // Dismissed by a click outside, or closed from here: the list goes with it.
        QFrame *popover = m_popover;
        m_popover = nullptr;
        popover->removeEventFilter(this);
        popover->deleteLater();
    }
    return QAbstractButton::eventFilter(watched, event);
}

QSize UploadIndicator::sizeHint() const
{
    const QFontMetrics metrics(labelFont(font()));
    const int width = kMarginX + kPaddingX + kIconSize + kSpacing
        + std::max(metrics.horizontalAdvance(m_label.text), metrics.horizontalAdvance(m_widest))
        + kPaddingX + kMarginX;
    return QSize(width, std::max(metrics.height(), kIconSize) + 2 * kPaddingY);
}

QSize UploadIndicator::minimumSizeHint() const
{
    // The label is never cut: the bar's flexible spaces give way first.
    return sizeHint();
}

void UploadIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(kMarginX, 0, -kMarginX, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, isDown() ? 0.16f : 0.08f));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

    const QRectF icon(
        capsule.left() + kPaddingX, capsule.center().y() - kIconSize / 2.0, kIconSize, kIconSize);
    switch (m_label.kind) {
    case Label::Kind::progress: {
        const QRectF ring = icon.adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withOpacity(palette().color(QPalette::WindowText), 0.2), 2.5));
        painter.drawEllipse(ring);
        if (m_label.progress > 0) {
            painter.setPen(QPen(accentColor(), 2.5, Qt::SolidLine, Qt::FlatCap));
            painter.drawArc(ring, 90 * 16, -int(m_label.progress * 360 * 16));
        }
        break;
    }
    case Label::Kind::failed:
        painter.drawPixmap(icon.toRect(),
            Symbol::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                UploadQueueListModel::statusColor(UploadJob::Status::failed), kIconSize,
                devicePixelRatioF()));
        break;
    case Label::Kind::sent:
        painter.drawPixmap(icon.toRect(),
            Symbol::pixmap(QStringLiteral("checkmark.circle.fill"),
                UploadQueueListModel::statusColor(UploadJob::Status::done), kIconSize,
                devicePixelRatioF()));
        break;
    }

    painter.setFont(labelFont(font()));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

QRectF UploadIndicator::textRect() const
{
    const qreal left = kMarginX + kPaddingX + kIconSize + kSpacing;
    return QRectF(left, 0, std::max<qreal>(0, width() - kMarginX - kPaddingX - left), height());
}

QString UploadIndicator::shownText() const
{
    // Only a bar too narrow for even its least items squeezes the label; it then says so.
    return ElidedText::atEnd(
        m_label.text, QFontMetrics(labelFont(font())), int(std::floor(textRect().width())));
}
