#include "views/bars/ActionBar.h"

#include "model/CancelFlag.h"
#include "model/OpProgress.h"
#include "model/Toast.h"
#include "model/AppState.h"
#include "views/bars/PhotoCounter.h"
#include "views/bars/PhotoToolButtons.h"
#include "views/bars/SelectionSummary.h"
#include "views/bars/ViewerToolButtons.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/window/ToastView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>

#include <algorithm>

namespace {

constexpr int kProgressWidth = 220;

// A flexible space at least 8 points wide.
QWidget *flexibleSpace(QWidget *parent)
{
    auto *space = new QWidget(parent);
    space->setMinimumWidth(8);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    return space;
}

std::function<QWidget *(QWidget *)> &uploadIndicatorMaker()
{
    static std::function<QWidget *(QWidget *)> make;
    return make;
}

} // namespace

void ActionBar::setUploadIndicatorMaker(std::function<QWidget *(QWidget *parent)> make)
{
    uploadIndicatorMaker() = std::move(make);
}

ActionBar::ActionBar(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("ActionBar"));
    m_faces = new QStackedLayout(this);
    m_faces->setContentsMargins(0, 0, 0, 0);

    // Face A: a long operation runs.
    m_progressFace = new QWidget(this);
    auto *progressRow = new QHBoxLayout(m_progressFace);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(10);
    m_progress = new QProgressBar(m_progressFace);
    m_progress->setFixedWidth(kProgressWidth);
    m_progress->setTextVisible(false);
    // A title too long for the row gives way with "…" (the whole title in its tooltip).
    m_title = new ElidedLabel(m_progressFace);
    m_title->setTextFormat(Qt::PlainText);
    m_counts = new QLabel(m_progressFace);
    m_counts->setTextFormat(Qt::PlainText);
    // Digits of one width: the counts do not shift the row as they grow.
    m_counts->setFont(EqualDigits::font(m_counts->font()));
    QPalette countsPalette = m_counts->palette();
    countsPalette.setColor(QPalette::WindowText, secondaryTextColor());
    m_counts->setPalette(countsPalette);
    m_cancel = new QPushButton(QStringLiteral("Cancelar"), m_progressFace);
    m_cancel->setAutoDefault(false);
    m_cancel->setFocusPolicy(Qt::NoFocus);
    progressRow->addWidget(m_progress);
    progressRow->addWidget(m_title);
    progressRow->addWidget(m_counts);
    progressRow->addStretch(1);
    progressRow->addWidget(m_cancel);
    m_progressFace->installEventFilter(this);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Only the flag: the operation sees it, stops and clears the progress itself.
        if (const std::shared_ptr<CancelFlag> &flag = m_state.cancelFlag())
            flag->setCancelled(true);
    });

    // Face B: the counter or the viewer tools, the summary, the compact toast, the photo tools.
    m_toolsFace = new QWidget(this);
    auto *row = new QHBoxLayout(m_toolsFace);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_viewerTools = new ViewerToolButtons(m_state, m_toolsFace);
    m_counter = new PhotoCounter(m_state, m_toolsFace);
    m_summary = new SelectionSummary(m_toolsFace);
    m_toast = new ToastView(m_state, true, m_toolsFace);
    const ToastView::Fade fade = ToastView::makeFade(*m_toast, this);
    m_toastOpacity = fade.opacity;
    m_toastFade = fade.animation;
    connect(m_toastFade, &QPropertyAnimation::finished, this, [this] {
        if (m_toastOpacity->opacity() == 0) {
            m_toast->hide();
            m_toastSpace->hide();
        }
    });
    m_toastSpace = flexibleSpace(m_toolsFace);
    m_photoTools = new PhotoToolButtons(m_state, m_toolsFace);
    row->addWidget(m_viewerTools);
    row->addWidget(m_counter);
    row->addWidget(m_summary);
    m_space = flexibleSpace(m_toolsFace);
    row->addWidget(m_space, 1);
    row->addWidget(m_toast);
    row->addWidget(m_toastSpace, 1);
    // The upload indicator: with no job it is hidden and takes no room.
    if (uploadIndicatorMaker())
        row->addWidget(uploadIndicatorMaker()(m_toolsFace));
    row->addWidget(m_photoTools);

    m_faces->addWidget(m_toolsFace);
    m_faces->addWidget(m_progressFace);
    m_toolsFace->installEventFilter(this);

    for (auto signal : { &AppState::progressChanged, &AppState::modeChanged,
             &AppState::selectionChanged, &AppState::visibleChanged, &AppState::currentIndexChanged,
             &AppState::compareIDsChanged, &AppState::compareActiveChanged }) {
        connect(&m_state, signal, this, &ActionBar::refresh);
    }
    connect(&m_state, &AppState::toastChanged, this, [this] { refreshToast(true); });
    m_toast->hide();
    m_toastSpace->hide();
    refresh();
}

QString ActionBar::countsText(qint64 done, qint64 total)
{
    // A total of one reads in the singular, as the window's other counts do ("1 imagen").
    return QString::number(done) + QStringLiteral(" / ") + QString::number(total)
        + (total == 1 ? QStringLiteral(" archivo") : QStringLiteral(" archivos"));
}

QLabel *ActionBar::progressTitle() const
{
    return m_title;
}

bool ActionBar::showsProgress() const
{
    return m_faces->currentWidget() == m_progressFace;
}

void ActionBar::refresh()
{
    if (const std::optional<OpProgress> &progress = m_state.progress()) {
        const qint64 total = std::max<qint64>(progress->total, 1);
        m_progress->setRange(0, int(std::min<qint64>(total, INT_MAX)));
        m_progress->setValue(int(std::clamp<qint64>(progress->done, 0, total)));
        m_title->setText(progress->title);
        m_counts->setText(countsText(progress->done, progress->total));
        fitProgressBar();
        m_faces->setCurrentWidget(m_progressFace);
        return;
    }
    m_faces->setCurrentWidget(m_toolsFace);

    // In compare the tools act on the active pane's photo, as the marking keys do, whatever
    // was selected before the panes opened.
    const AppState::PhotoList targets
        = m_state.mode() == ViewMode::compare ? m_state.actionTargets() : m_state.selectedPhotos();
    const bool preview = m_state.mode() == ViewMode::preview;
    m_viewerTools->setVisible(preview);
    m_counter->setVisible(!preview);
    m_summary->setVisible(!(preview && targets.size() == 1));
    m_summary->setTargets(targets);
    m_photoTools->setTargets(targets);
    refreshToast(false);
}

bool ActionBar::eventFilter(QObject *watched, QEvent *event)
{
    // Before the row is laid out at its new width.
    if (watched == m_progressFace && event->type() == QEvent::Resize)
        fitProgressBar();
    // An item of the row took another width (the upload indicator came, the summary changed):
    // the room for the message is counted again.
    if (watched == m_toolsFace && event->type() == QEvent::LayoutRequest)
        refreshToast(false);
    return QWidget::eventFilter(watched, event);
}

void ActionBar::fitProgressBar()
{
    // The bar keeps its width while the title can give way; in a row too narrow even for the
    // shortened title, the counts and "Cancelar", it takes what they leave, so that nothing
    // overlaps and "Cancelar" stays in reach.
    const QLayout *row = m_progressFace->layout();
    int others = 0;
    int items = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem *item = row->itemAt(i);
        // The flexible space takes no room and no spacing.
        if (item->isEmpty())
            continue;
        ++items;
        if (item->widget() != m_progress)
            others += item->minimumSize().width();
    }
    others += row->spacing() * (items - 1);
    m_progress->setMinimumWidth(std::clamp(m_progressFace->width() - others, 0, kProgressWidth));
}

void ActionBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The room for the message changed: it comes into the row or leaves it at once.
    refreshToast(false);
}

bool ActionBar::toastFits() const
{
    // The row with the message in it: its other items at their width, the two spaces beside the
    // message at their least, and the spacing between them all.
    const QLayout *row = m_toolsFace->layout();
    int others = 0;
    int items = 0;
    for (int i = 0; i < row->count(); ++i) {
        const QWidget *item = row->itemAt(i)->widget();
        if (!item)
            continue;
        const bool space = item == m_space || item == m_toastSpace;
        if (item->isHidden() && !space && item != m_toast)
            continue;
        ++items;
        if (space)
            others += item->minimumWidth();
        else if (item != m_toast)
            others += item->sizeHint().width();
    }
    others += row->spacing() * (items - 1);
    return m_toast->sizeFor(QWIDGETSIZE_MAX).width() <= width() - others;
}

void ActionBar::refreshToast(bool fade)
{
    const bool message = m_state.mode() == ViewMode::preview && m_state.toast().has_value();
    if (message)
        m_toast->setToast(*m_state.toast());
    const bool shown = message && toastFits();
    // A message the row cannot hold whole leaves it at once, for the window to show.
    if (message && !shown)
        fade = false;
    if (shown == m_toastShown)
        return;
    m_toastShown = shown;
    emit toastInRowChanged();
    m_toastFade->stop();
    if (!fade) {
        // The row changes with the mode at once, the message with it.
        m_toastOpacity->setOpacity(1);
        m_toast->setVisible(shown);
        m_toastSpace->setVisible(shown);
        return;
    }
    // A message that comes or goes fades in or out; one going stays in the row until it has.
    if (shown && m_toast->isHidden()) {
        m_toastOpacity->setOpacity(0);
        m_toast->show();
        m_toastSpace->show();
    }
    m_toastFade->setStartValue(m_toastOpacity->opacity());
    m_toastFade->setEndValue(shown ? 1.0 : 0.0);
    m_toastFade->start();
}
