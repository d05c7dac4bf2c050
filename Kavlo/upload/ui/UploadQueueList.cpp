/*
 * Shows the queue's jobs in a list view under a header of command buttons. The model supplies
 * symbol, tint, status text and progress through its roles; the delegate measures and paints each
 * row from them, breaking the status text with one shared helper so that the measured and the
 * painted lines agree. Button clicks go straight to the queue, and its jobsChanged signal comes
 * back to refreshButtons(), which shows or hides the retry and cancel buttons.
 */
#include "upload/ui/UploadQueueList.h"

#include "upload/UploadQueue.h"
#include "upload/ui/UploadQueueListModel.h"
#include "views/common/ControlColors.h"
#include "views/common/LabelLook.h"
#include "views/common/SmallControl.h"
#include "views/common/Symbol.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kPaddingX = 12;
constexpr int kPaddingY = 4;
constexpr int kSpacing = 10;
constexpr int kIconSize = 16;
constexpr int kLineSpacing = 2;
constexpr int kBarWidth = 80;
// Between rows, and above the first and below the last.
constexpr int kRowGap = 6;
// Between the header's title and buttons.
constexpr int kHeaderSpacing = 8;

QFont nameFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(12);
    font.setWeight(QFont::Medium);
    return font;
}

QFont statusFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(10.5);
    return font;
}

// The status line broken into at most two lines of `width`, the second elided.
QStringList statusLines(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QStringList lines;
    layout.beginLayout();
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        // An invalid line means that the text is used up: a status that fits in one line returns a
        // single entry.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The second line takes all the text from its start, not just what fits, so that the
        // ellipsis stands for whatever a third line would have held.
        if (lines.size() == 1) {
            lines.append(metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        // A break at a space leaves that space at the end of the first line; trimming drops it.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// The gap a row holds below its content: the last row's is the list's bottom margin.
int gapBelow(const QModelIndex &index)
{
    // With three jobs, row 2 gets 6 and rows 0 and 1 get 0.
    return index.row() == index.model()->rowCount() - 1 ? kRowGap : 0;
}

// One job's row: symbol, name over status line, and a progress bar while it is sent. Each row
// spans the list's width and holds the gap above its content, so that the gaps scroll with the
// rows.
class JobDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lays the row out from its two ends: the icon at the left, the bar, if there is one, at the
    // right, and the text in what remains. All three are centred on the same height.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        painter->save();
        // Takes off what sizeHint() adds around the content: 6 + 4 above, 4 below and, in the last
        // row, 6 more below. The two must change together, or the content is clipped or off
        // centre.
        const QRect row = option.rect.adjusted(
            kPaddingX, kRowGap + kPaddingY, -kPaddingX, -gapBelow(index) - kPaddingY);
        const QString symbol = index.data(UploadQueueListModel::SymbolRole).toString();
        const QColor tint = index.data(UploadQueueListModel::SymbolColorRole).value<QColor>();
        const QRect icon(row.left(), row.center().y() - kIconSize / 2, kIconSize, kIconSize);
        painter->drawPixmap(
            icon, Symbol::pixmap(symbol, tint, kIconSize, painter->device()->devicePixelRatioF()));

        const QVariant progress = index.data(UploadQueueListModel::ProgressRole);
        int textRight = row.right();
        // An invalid value means no bar, and the text then runs to the right edge.
        if (progress.isValid()) {
            QStyleOptionProgressBar bar;
            // QRect::right() is the last pixel inside, hence the + 1: with a right edge of 387 the
            // bar covers 308 to 387.
            bar.rect = QRect(row.right() - kBarWidth + 1, row.center().y() - 3, kBarWidth, 6);
            bar.minimum = 0;
            bar.maximum = 1000;
            // The style option counts in whole numbers, so the fraction is clamped and turned into
            // thousandths: 0.4567 gives 456, and 1.2 gives 1000.
            bar.progress = int(qBound(0.0, progress.toDouble(), 1.0) * 1000);
            bar.textVisible = false;
            bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
            // The option may come without a widget; the application's style then draws the bar.
            QStyle *style = option.widget ? option.widget->style() : QApplication::style();
            style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
            textRight -= kBarWidth + kSpacing;
        }

        // Again + 1 for the inclusive edge: an icon covering 12 to 27 puts the text at 38.
        const int textLeft = icon.right() + 1 + kSpacing;
        // A very narrow row could give zero or less; one pixel is the least the text layout and
        // the elision are handed.
        const int width = std::max(textRight - textLeft + 1, 1);
        const QFont name = nameFont(option.font);
        const QFont status = statusFont(option.font);
        const QStringList lines = statusLines(
            index.data(UploadQueueListModel::StatusTextRole).toString(), status, width);
        const QFontMetrics nameMetrics(name);
        const QFontMetrics statusMetrics(status);
        // The text block is measured whole before drawing, so that a name with one status line
        // sits centred just as one with two does.
        const int height
            = nameMetrics.height() + kLineSpacing + int(lines.size()) * statusMetrics.height();
        int y = row.center().y() - height / 2;
        painter->setFont(name);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(QRect(textLeft, y, width, nameMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            nameMetrics.elidedText(index.data().toString(), Qt::ElideRight, width));
        y += nameMetrics.height() + kLineSpacing;
        painter->setFont(status);
        painter->setPen(secondaryTextColor());
        for (const QString &line : lines) {
            painter->drawText(QRect(textLeft, y, width, statusMetrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter, line);
            y += statusMetrics.height();
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A rect without a width gives no line breaks to measure, so 400 is used until there is
        // one.
        const int rowWidth = option.rect.width() > 0 ? option.rect.width() : 400;
        // Must come to the same width as in paint(), or the text could break into more lines than
        // the row has room for. At 400 this is 400 - 24 - 16 - 10 = 350, and 260 beside a progress
        // bar.
        int width = rowWidth - 2 * kPaddingX - kIconSize - kSpacing;
        if (index.data(UploadQueueListModel::ProgressRole).isValid())
            width -= kBarWidth + kSpacing;
        const QFont status = statusFont(option.font);
        // At least one status line is counted, so the row's height does not collapse if there is
        // none to show.
        const qsizetype lines = std::max<qsizetype>(
            statusLines(index.data(UploadQueueListModel::StatusTextRole).toString(), status,
                std::max(width, 1))
                .size(),
            1);
        const int text = QFontMetrics(nameFont(option.font)).height() + kLineSpacing
            + int(lines) * QFontMetrics(status).height();
        return QSize(
            rowWidth, kRowGap + std::max(text, kIconSize) + 2 * kPaddingY + gapBelow(index));
    }
};

} // namespace

UploadQueueList::UploadQueueList(UploadQueue &queue, QWidget *parent)
    : QWidget(parent)
    , m_queue(queue)
{
    setObjectName(QStringLiteral("UploadQueueList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(12, 12, 12, 12);
    header->setSpacing(kHeaderSpacing);
    auto *title = plainLabel(QStringLiteral("Envíos"), m_header, 13, QFont::Bold);
    title->setObjectName(QStringLiteral("UploadQueueTitle"));
    header->addWidget(title);
    header->addStretch(1);
    // Makes a header button and adds it after the ones before, so the order of the calls is the
    // order on screen. It takes no focus and is no automatic default, so Return or Space typed
    // elsewhere in the window does not press it.
    const auto button = [this, header](const QString &text, const QString &name) {
        auto *created = new QPushButton(text, m_header);
        created->setObjectName(name);
        created->setAutoDefault(false);
        created->setFocusPolicy(Qt::NoFocus);
        SmallControl::apply(*created);
        header->addWidget(created);
        return created;
    };
    m_retry = button(QStringLiteral("Reintentar las fallidas"), QStringLiteral("retryFailed"));
    m_clear = button(QStringLiteral("Limpiar terminadas"), QStringLiteral("clearFinished"));
    m_cancel = button(QStringLiteral("Cancelar"), QStringLiteral("cancelAll"));
    connect(m_retry, &QPushButton::clicked, this, [this] { m_queue.retryFailed(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { m_queue.clearFinished(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_queue.cancelAll(); });
    column->addWidget(m_header);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    m_model = new UploadQueueListModel(m_queue, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("UploadQueueRows"));
    m_list->setModel(m_model);
    // A view does not own its delegate; the list is made its parent so that it is deleted with it.
    m_list->setItemDelegate(new JobDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    // With the bar shown at all times, the rows keep their width when the jobs outgrow the view,
    // and their status lines do not break anew.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Row heights depend on the width through the status line breaks, so the rows are laid out
    // again on each resize.
    m_list->setResizeMode(QListView::Adjust);
    m_list->viewport()->setAutoFillBackground(false);
    column->addWidget(m_list, 1);

    // The signal reports later changes only, so the first state is set by the direct call that
    // follows. Both need the three buttons to exist.
    connect(&m_queue, &UploadQueue::jobsChanged, this, &UploadQueueList::refreshButtons);
    refreshButtons();
}

void UploadQueueList::refreshButtons()
{
    m_retry->setVisible(m_queue.failedCount() > 0);
    m_cancel->setVisible(m_queue.pendingCount() > 0);
    // Now, not on the next layout pass: the popover reads the header's width at once.
    m_header->layout()->invalidate();
}

// A box layout leaves hidden widgets out of its hint, so the result changes each time
// refreshButtons() shows or hides a button.
int UploadQueueList::headerWidth() const
{
    return m_header->sizeHint().width();
}

QSize UploadQueueList::sizeHint() const
{
    // A header that needs 455 gives 455 × 360; one that needs 390 leaves the width at 420.
    return QSize(std::max(420, headerWidth()), 360);
}
