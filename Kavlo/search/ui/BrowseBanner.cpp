/*
 * Shows one strip of controls that mirrors the browsing state held by AppState. The constructor
 * builds every control once and connects a list of state signals to refresh(), which rereads the
 * whole state, sets texts and visibility, and ends by choosing the line the buttons sit on. The
 * buttons never touch the strip themselves: they ask the state for a change, and the strip follows
 * through those signals. A resize repeats only the choice of line.
 */
#include "search/ui/BrowseBanner.h"

#include "model/AppState.h"
#include "model/PhotoFilter.h"
#include "search/BrowseBannerText.h"
#include "search/SearchState.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// keepingSummary() recognises the summary by this separator, so it has to match the one between
// the parts of the subtitle; with another one the text is simply shortened at its end.
const QString kPartSeparator = QStringLiteral(" · ");
// The room between the texts and the controls beside them, besides the row's spacing.
constexpr int kControlsGap = 8;
// The mode symbol's size in points.
constexpr double kSymbolPoints = 14;

// The subtitle shortened to `width`: the parts before the search's summary, its last part, give
// way first (shortened at their end), so that the summary stays whole while it fits alone;
// without a summary, or when not even it fits with one letter before it, the text is shortened
// at its end.
QString keepingSummary(
    const QString &text, const QString &summary, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // With the text "A · B · S" and the summary "S", the tail is " · S" and only "A · B" is
    // shortened.
    const QString tail = kPartSeparator + summary;
    if (summary.isEmpty() || !text.endsWith(tail))
        return ElidedText::atEnd(text, metrics, width);
    // What is left for the earlier parts once the tail has its full width; zero or less when the
    // tail alone fills the label.
    const int room = width - metrics.horizontalAdvance(tail);
    const QString head = metrics.elidedText(text.chopped(tail.size()), Qt::ElideRight, room);
    // Fewer than two characters means that at most the ellipsis is left of the earlier parts. They
    // are then dropped with their separator, and the summary gets the whole width.
    if (room <= 0 || head.size() < 2)
        return ElidedText::atEnd(summary, metrics, width);
    return head + tail;
}

} // namespace

BrowseBanner::BrowseBanner(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("BrowseBanner"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_strip = new QFrame(this);
    m_strip->setObjectName(QStringLiteral("BrowseBannerStrip"));
    m_strip->setStyleSheet(
        QStringLiteral("#BrowseBannerStrip { background: %1; border-bottom: 1px solid %2; }")
            .arg(withOpacity(accentColor(), 0.1).name(QColor::HexArgb),
                withOpacity(accentColor(), 0.25).name(QColor::HexArgb)));
    outer->addWidget(m_strip);

    auto *lines = new QVBoxLayout(m_strip);
    lines->setContentsMargins(14, 7, 14, 7);
    lines->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    lines->addLayout(row);
    m_row = row;
    m_below = new QHBoxLayout;
    m_below->setSpacing(10);
    // The stretch stays first in this line, so controls appended later by placeButtons() line up
    // at its right end.
    m_below->addStretch(1);
    lines->addLayout(m_below);
    m_symbol = new QLabel(m_strip);
    row->addWidget(m_symbol);
    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    m_title = new ElidedLabel(m_strip, ElidedText::inMiddle);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(12);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    // The summary is read from the filter each time the text is shortened, not stored here, so it
    // is the one in force at that moment.
    m_subtitle = new ElidedLabel(
        m_strip, [this](const QString &text, const QFontMetrics &metrics, int width) {
            const auto &advanced = m_state.filter().advanced;
            return keepingSummary(text, advanced ? advanced->summary() : QString(), metrics, width);
        });
    QFont subtitleFont = m_subtitle->font();
    subtitleFont.setPointSizeF(11);
    m_subtitle->setFont(subtitleFont);
    QPalette palette = m_subtitle->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor());
    m_subtitle->setPalette(palette);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    // The texts take all the spare width, which keeps the controls at the right edge.
    row->addLayout(column, 1);
    row->addSpacing(kControlsGap);
    m_progress = new QProgressBar(m_strip);
    m_progress->setFixedWidth(110);
    m_progress->setTextVisible(false);
    row->addWidget(m_progress);
    m_edit = new QPushButton(QStringLiteral("Editar…"), m_strip);
    m_remove = new QPushButton(QStringLiteral("Quitar la búsqueda"), m_strip);
    m_onlyFolder = new QPushButton(QStringLiteral("Mostrar solo esta carpeta"), m_strip);
    m_close = new QPushButton(QStringLiteral("Cerrar la búsqueda"), m_strip);
    // The row's controls are small, so that the texts keep their room.
    for (QPushButton *button : { m_edit, m_remove, m_onlyFolder, m_close }) {
        QFont small = button->font();
        small.setPointSizeF(11);
        button->setFont(small);
        row->addWidget(button);
    }

    connect(m_edit, &QPushButton::clicked, this, [this] { m_state.search().openAdvancedSearch(); });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        if (!m_state.filter().advanced)
            return;
        // Works on a copy in which only the advanced search is dropped, so the other criteria of
        // the filter stay as they are.
        PhotoFilter filter = m_state.filter();
        filter.advanced.reset();
        m_state.applyFilter(filter);
    });
    connect(m_onlyFolder, &QPushButton::clicked, this, [this] {
        // The folder is optional and may only be dereferenced after this check.
        if (m_state.canAct() && m_state.folder())
            m_state.goToFolder(*m_state.folder(), false, false);
    });
    connect(m_close, &QPushButton::clicked, &m_state.search(), &SearchState::exitSearchResults);

    // The loop deduces one type for the list, so a signal with other parameters cannot join it and
    // needs a connection of its own.
    for (const auto signal :
        { &AppState::browseModeChanged, &AppState::filterChanged, &AppState::resultsTitleChanged,
            &AppState::resultsPlaceChanged, &AppState::folderChanged, &AppState::photosChanged,
            &AppState::visibleChanged, &AppState::folderCountChanged, &AppState::loadingChanged,
            &AppState::scanCountChanged, &AppState::truncatedScanChanged,
            &AppState::metaDoneChanged, &AppState::metaTotalChanged }) {
        connect(&m_state, signal, this, &BrowseBanner::refresh);
    }
    refresh();
}

bool BrowseBanner::isShown() const
{
    // Asks for the strip's own hidden flag rather than its visibility, so the answer also holds
    // before the window is on screen.
    return !m_strip->isHidden();
}

QString BrowseBanner::title() const
{
    return m_title->text();
}

QString BrowseBanner::subtitle() const
{
    return m_subtitle->text();
}

void BrowseBanner::refresh()
{
    const BrowseBannerText text = BrowseBannerText::of(m_state);
    m_strip->setHidden(!text.shown);
    // The former texts stay in the labels while the strip is hidden, so title() and subtitle()
    // mean something only while isShown() is true.
    if (!text.shown)
        return;
    const BrowseMode mode = m_state.browseMode();
    const bool advanced = m_state.filter().advanced.has_value();
    const QString symbol = mode == BrowseMode::folder ? QStringLiteral("slider.horizontal.3")
        : mode == BrowseMode::tree                    ? QStringLiteral("square.stack.3d.down.right")
                                                      : QStringLiteral("magnifyingglass");
    m_symbol->setPixmap(Symbol::pixmap(
        symbol, accentColor(), SymbolDrawing::pixels(kSymbolPoints), devicePixelRatioF()));
    m_title->setText(text.title);
    m_subtitle->setText(text.subtitle);
    m_progress->setVisible(advanced && m_state.metaTotal() > 0);
    // The maximum is at least 1 because QProgressBar shows a busy animation for the range 0 to 0.
    m_progress->setRange(0, std::max(1, m_state.metaTotal()));
    // The value is capped because QProgressBar ignores one beyond its maximum: 12 done of 10 shows
    // as 10.
    m_progress->setValue(std::min(m_state.metaDone(), std::max(1, m_state.metaTotal())));
    m_edit->setVisible(advanced);
    m_remove->setVisible(advanced);
    m_onlyFolder->setVisible(mode == BrowseMode::tree);
    m_close->setVisible(mode == BrowseMode::results);
    // Comes last, since the width needed depends on the title and on which controls were just
    // hidden.
    placeButtons();
}

void BrowseBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void BrowseBanner::placeButtons()
{
    const QList<QWidget *> controls { m_progress, m_edit, m_remove, m_onlyFolder, m_close };
    const QMargins margins = m_strip->layout()->contentsMargins();
    // Only the title counts, as the subtitle may be shortened. With a symbol 18 wide and a title
    // of 200 this gives 14 + 18 + 10 + 200 + 8 + 14 = 264; one button of 120 adds 130, so a banner
    // 394 wide keeps it beside the texts and one of 393 does not.
    int needed = margins.left() + m_symbol->sizeHint().width() + m_row->spacing()
        + m_title->fontMetrics().horizontalAdvance(m_title->text()) + kControlsGap
        + margins.right();
    for (QWidget *control : controls) {
        if (!control->isHidden())
            needed += m_row->spacing() + control->sizeHint().width();
    }
    const bool below = needed > width();
    // Most resizes change nothing, and the layouts are then left alone.
    if (below == m_buttonsBelow)
        return;
    m_buttonsBelow = below;
    QHBoxLayout *from = below ? m_row : m_below;
    QHBoxLayout *to = below ? m_below : m_row;
    // Hidden controls move too, so that they are on the right line when shown later. The list's
    // order is the order on screen, and the strip stays the parent of them all.
    for (QWidget *control : controls) {
        from->removeWidget(control);
        to->addWidget(control);
    }
}
