/*
 * A panel whose controls are built once in the constructor and afterwards only brought up to date
 * by refresh(). A choice changes a copy of the current filter and hands it to AppState; the panel
 * learns of the filter in force through filterChanged, as it does of changes made elsewhere. The
 * focus rows store neither their selection nor their count: they ask the state and count() each
 * time they are measured or painted. Since both affect the room left for a title, refresh() fits
 * the row heights again before repainting.
 */
#include "views/bars/FocusFilterPanel.h"

#include "focus/FocusState.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "platform/colors/SystemColors.h"
#include "platform/prefs/Preferences.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/Divider.h"
#include "views/common/EqualDigits.h"
#include "views/common/SmallControl.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// What sets one focus row apart. The title is read as UTF-8, for its accents, and the symbol name
// as Latin-1.
struct RowKind
{
    SharpFilter sharp;
    const char *title;
    const char *symbol;
    QColor symbolColor;
};

// The order here is the order on screen and in m_rows, and row() relies on the two lists matching
// index by index.
QList<RowKind> rowKinds()
{
    return {
        { SharpFilter::any, "Todas", "square.grid.2x2", secondaryTextColor() },
        { SharpFilter::sharp, "Nítidas", "checkmark.circle.fill", SystemColors::green() },
        { SharpFilter::blurry, "Desenfocadas o movidas", "exclamationmark.triangle.fill",
            SystemColors::orange() },
        { SharpFilter::eyesClosed, "Ojos cerrados", "eye.slash.fill", SystemColors::red() },
    };
}

constexpr int kPanelWidth = 310;
constexpr int kPadding = 16;
// The progress row's spacing, and the least width of its bar beside the progress text.
constexpr int kStatusSpacing = 6;
constexpr int kLeastBar = 16;

// A focus row's lengths, in points; its texts are at 13 points and its checkmark at 11.
constexpr double kRowPoints = 13;
constexpr double kCheckPoints = 11;
constexpr int kSymbolFrame = 18;
constexpr int kSpacing = 9;
// The least distance between the title and the count; titleRoom() and paintEvent() must both
// subtract it.
constexpr int kMinGap = 8;
constexpr int kPadX = 8;
constexpr int kPadY = 6;

// A focus row: its symbol, its title, its count and, on the chosen row, a checkmark. The title
// is read whole: where it does not fit on one line beside the count, it goes on to a second and
// the row grows to hold it.
class FocusRow final : public QAbstractButton
{
public:
    FocusRow(
        const RowKind &kind, const FocusFilterPanel &panel, const AppState &state, QWidget *parent)
        : QAbstractButton(parent)
        , m_kind(kind)
        , m_panel(panel)
        , m_state(state)
    {
        setObjectName(QString::fromUtf8(kind.title));
        setText(QString::fromUtf8(kind.title));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFont(SymbolDrawing::uiFont(kRowPoints));
        // One line high until the panel's refresh() calls fitTo().
        setFixedHeight(QFontMetrics(font()).height() + 2 * kPadY);
        // The panel's width rules; the height follows the title's lines.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // Read from the filter each time, so exactly the row matching it shows as chosen and a click
    // alone selects nothing.
    bool isSelected() const { return m_state.filter().sharp == m_kind.sharp; }

    // The width the row takes with its title on one line and the gap before the count at its
    // least.
    QSize sizeHint() const override
    {
        return { 2 * kPadX + kSymbolFrame + kSpacing
                + QFontMetrics(font()).horizontalAdvance(text()) + kMinGap + trailingWidth(),
            height() };
    }

    // The title as drawn in a row `width` wide: one line, or where that does not fit, its words
    // over as many lines as they take.
    QStringList titleLines(int width) const
    {
        // The room depends on the count and the checkmark as well as on `width`, so a title can go
        // from one line to two when its row is chosen or its count gains a digit.
        const int room = titleRoom(width);
        if (QFontMetrics(font()).horizontalAdvance(text()) <= room)
            return { text() };
        QTextLayout layout(text(), font());
        QTextOption option;
        // Breaks between words where it can, and inside a word only when that word alone is wider
        // than the room.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how many characters the line takes, so it must be set before the
            // line's start and length are read and before the next line is created.
            line.setLineWidth(room);
            // The space at a break belongs to the line before it; trimming drops it.
            lines.append(text().mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return lines;
    }

    // Takes the height of its title's lines at `width`.
    void fitTo(int width)
    {
        // Only lines after the first add a line spacing. With a spacing of 18 and a font height of
        // 17, two lines give 18 + 17 + 12 = 47, and one line gives 29.
        const int lines = int(titleLines(width).size());
        setFixedHeight(QFontMetrics(font()).lineSpacing() * (lines - 1)
            + QFontMetrics(font()).height() + 2 * kPadY);
    }

protected:
    // Works inwards from both ends: the symbol from the left, the checkmark and then the count
    // from the right, and the title in what remains. That remainder equals titleRoom(), so the
    // lines broken there fit here; a length changed in one place must change in the other.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isSelected();
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(accentColor(), 0.18));
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        const QRect content = rect().adjusted(kPadX, kPadY, -kPadX, -kPadY);
        const int lineHeight = QFontMetrics(font()).height();
        // The symbol, the count and the checkmark stand on the title's first line.
        const QRect first(content.left(), content.top(), content.width(), lineHeight);
        int x = first.left();
        SymbolDrawing::draw(painter, QString::fromLatin1(m_kind.symbol),
            QRectF(x, first.top(), kSymbolFrame, first.height()), m_kind.symbolColor, kRowPoints);
        x += kSymbolFrame + kSpacing;

        // QRect::right() is the last pixel inside the rectangle; one more gives the edge that
        // widths are subtracted from.
        int right = first.right() + 1;
        if (selected) {
            const int checkWidth = SymbolDrawing::pixels(kCheckPoints);
            const QRect check(right - checkWidth, first.top(), checkWidth, first.height());
            SymbolDrawing::draw(
                painter, QStringLiteral("checkmark"), QRectF(check), accentColor(), kCheckPoints);
            right = check.left() - kSpacing;
        }

        painter.setFont(countFont());
        painter.setPen(secondaryTextColor());
        const QString count = QString::number(m_panel.count(m_kind.sharp));
        const int countWidth = QFontMetrics(painter.font()).horizontalAdvance(count);
        const QRect countRect(right - countWidth, first.top(), countWidth, first.height());
        painter.drawText(countRect, Qt::AlignVCenter | Qt::AlignRight, count);

        // Back from the count's font to the one titleLines() measures with.
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QStringList lines = titleLines(width());
        const int titleWidth = countRect.left() - kMinGap - x;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRect line(x, first.top() + int(i) * QFontMetrics(font()).lineSpacing(),
                titleWidth, lineHeight);
            painter.drawText(line, Qt::AlignVCenter | Qt::AlignLeft, lines.at(i));
        }
    }

private:
    // The count's digits are all of one width, so a growing count does not jitter.
    QFont countFont() const { return EqualDigits::font(font()); }

    // Each call goes through the loaded photos again by way of count(), so the width belongs to
    // the number of this moment.
    int countWidth() const
    {
        return QFontMetrics(countFont())
            .horizontalAdvance(QString::number(m_panel.count(m_kind.sharp)));
    }

    // The count and, on the chosen row, the checkmark after it.
    int trailingWidth() const
    {
        return countWidth() + (isSelected() ? kSpacing + SymbolDrawing::pixels(kCheckPoints) : 0);
    }

    // In a row 278 wide, 278 - 16 - 18 - 9 - 8 leaves 227 before the trailing part. A count 21
    // wide leaves 206; on the chosen row, a checkmark of 15 and its spacing of 9 bring that down
    // to 182.
    int titleRoom(int width) const
    {
        return width - 2 * kPadX - kSymbolFrame - kSpacing - kMinGap - trailingWidth();
    }

    // A copy, because the list from rowKinds() lasts only as long as the constructor's loop. The
    // colours are therefore those of the moment the panel was built.
    RowKind m_kind;
    const FocusFilterPanel &m_panel;
    const AppState &m_state;
};

// The colour is set in the label's own palette when it is created.
QLabel *smallLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(SymbolDrawing::uiFont(11));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor());
    label->setPalette(palette);
    return label;
}

} // namespace

FocusFilterPanel::FocusFilterPanel(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("FocusFilterPanel"));
    // refresh() computes with this constant, not with width(), so its results don't depend on a
    // layout having run.
    setFixedWidth(kPanelWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("headerSymbol"));
    icon->setPixmap(Symbol::pixmap(QStringLiteral("viewfinder"), accentColor(),
        SymbolDrawing::pixels(14), devicePixelRatioF()));
    header->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("Enfoque y ráfagas"), this);
    title->setObjectName(QStringLiteral("headerTitle"));
    title->setFont(SymbolDrawing::uiFont(14, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    layout->addLayout(header);

    auto *rows = new QVBoxLayout;
    rows->setSpacing(2);
    for (const RowKind &kind : rowKinds()) {
        auto *row = new FocusRow(kind, *this, m_state, this);
        // Copied for the lambda, which outlives `kind`.
        const SharpFilter sharp = kind.sharp;
        connect(row, &QAbstractButton::clicked, this, [this, sharp] {
            // Taken at the click, not when the row is built, so the burst and new-photo choices
            // made since then are kept.
            PhotoFilter filter = m_state.filter();
            filter.sharp = sharp;
            m_state.applyFilter(filter);
        });
        m_rows.append(row);
        rows->addWidget(row);
    }
    layout->addLayout(rows);
    layout->addWidget(faintDivider(this));

    auto *burstBox = new QVBoxLayout;
    burstBox->setSpacing(1);
    m_burst = new QCheckBox(QStringLiteral("Solo la mejor de cada ráfaga"), this);
    SmallControl::apply(*m_burst);
    burstBox->addWidget(m_burst);
    m_burstNote = smallLabel(this);
    // The note starts where the switch's text starts, past its indicator.
    QStyleOptionButton option;
    // The style is asked for the offset, since the indicator's width differs from style to style.
    option.initFrom(m_burst);
    m_burstNote->setContentsMargins(
        m_burst->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, m_burst).left(), 0,
        0, 0);
    burstBox->addWidget(m_burstNote);
    layout->addLayout(burstBox);
    // The comparison stops a toggle that only repeats the filter's value from applying it again.
    connect(m_burst, &QCheckBox::toggled, this, [this](bool on) {
        PhotoFilter filter = m_state.filter();
        if (filter.burstBestOnly == on)
            return;
        filter.burstBestOnly = on;
        m_state.applyFilter(filter);
    });

    m_new = new QCheckBox(this);
    SmallControl::apply(*m_new);
    layout->addWidget(m_new);
    connect(m_new, &QCheckBox::toggled, this, [this](bool on) {
        PhotoFilter filter = m_state.filter();
        if (filter.newOnly == on)
            return;
        filter.newOnly = on;
        m_state.applyFilter(filter);
    });

    m_clearNew = new QPushButton(QStringLiteral("Quitar la marca de nuevas"), this);
    // Together with the left alignment below, this keeps the button at its natural width instead
    // of the panel's.
    m_clearNew->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    SmallControl::apply(*m_clearNew);
    connect(m_clearNew, &QPushButton::clicked, this, [this] { m_state.clearNewMarks(); });
    layout->addWidget(m_clearNew, 0, Qt::AlignLeft);
    layout->addWidget(faintDivider(this));

    // The direction is only a start: refresh() turns the row vertical when the progress text is
    // too long.
    m_statusRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_statusRow->setSpacing(kStatusSpacing);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    // The bar gives way to the progress text beside it.
    m_progress->setMinimumWidth(kLeastBar);
    m_statusRow->addWidget(m_progress, 1);
    m_status = smallLabel(this);
    // Needed for the explanation shown when nothing is being measured; refresh() keeps the
    // progress text from wrapping by giving the label a minimum width.
    m_status->setWordWrap(true);
    m_statusRow->addWidget(m_status);
    layout->addLayout(m_statusRow);

    connect(&m_state, &AppState::filterChanged, this, &FocusFilterPanel::refresh);
    connect(&m_state, &AppState::photosChanged, this, &FocusFilterPanel::refresh);
    connect(&m_state.focus(), &FocusState::burstTotalChanged, this, &FocusFilterPanel::refresh);
    connect(&m_state, &AppState::newCountChanged, this, &FocusFilterPanel::refresh);
    // Each step of the measurement refreshes the whole panel, so the row counts move along with
    // the bar.
    connect(&m_state.focus(), &FocusState::sharpDoneChanged, this, &FocusFilterPanel::refresh);
    connect(&m_state.focus(), &FocusState::sharpTotalChanged, this, &FocusFilterPanel::refresh);
    connect(&m_state.preferences(), &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == QStringLiteral("sharpSensitivity"))
            refresh();
    });
    // The signals report only later changes; this call fills in the texts, checks and row heights
    // for the first time.
    refresh();
}

// The classes need not add up to the total. A photo with verdict 3 and closed eyes counts in two
// rows besides "Todas", and one with a verdict other than 1 or 3 and open eyes counts in "Todas"
// alone. Of ten photos, four with verdict 3 and three with verdict 1 give 10, 4 and 3.
int FocusFilterPanel::count(SharpFilter row) const
{
    int count = 0;
    for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
        switch (row) {
        case SharpFilter::any:
            ++count;
            break;
        case SharpFilter::sharp:
            count += photo->sharpnessVerdict() == 3 ? 1 : 0;
            break;
        case SharpFilter::blurry:
            count += photo->sharpnessVerdict() == 1 ? 1 : 0;
            break;
        case SharpFilter::eyesClosed:
            count += photo->eyesClosed() ? 1 : 0;
            break;
        }
    }
    return count;
}

// The cast holds because the constructor puts nothing but FocusRow objects into m_rows. The lines
// are those for the row's present width, and a value without a row gives an empty list.
QStringList FocusFilterPanel::titleLines(SharpFilter sharp) const
{
    const QAbstractButton *shown = row(sharp);
    return shown ? static_cast<const FocusRow *>(shown)->titleLines(shown->width()) : QStringList();
}

QAbstractButton *FocusFilterPanel::row(SharpFilter sharp) const
{
    const QList<RowKind> kinds = rowKinds();
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        if (kinds.at(i).sharp == sharp)
            return m_rows.at(i);
    }
    return nullptr;
}

void FocusFilterPanel::refresh()
{
    const PhotoFilter &filter = m_state.filter();
    for (QAbstractButton *row : std::as_const(m_rows)) {
        // The inner width, 310 - 32 = 278. Every row is fitted, since a new selection changes two
        // of them and new photos can change the width of any count.
        static_cast<FocusRow *>(row)->fitTo(kPanelWidth - 2 * kPadding);
        // Asked for explicitly, because a count or selection can change while the height stays the
        // same.
        row->update();
    }

    const int bursts = m_state.focus().burstTotal();
    {
        // Keeps setChecked() from emitting toggled(), so a value coming from the state is not
        // handled as a choice of the user. The block around it ends the silence right after.
        const QSignalBlocker blocker(m_burst);
        m_burst->setChecked(filter.burstBestOnly);
    }
    // Only the enabled state depends on the bursts. With burstBestOnly set in a folder without
    // bursts, the switch is checked and greyed.
    m_burst->setEnabled(bursts > 0);
    m_burstNote->setText(bursts > 0 ? QString::number(bursts)
                + (bursts == 1 ? QStringLiteral(" ráfaga") : QStringLiteral(" ráfagas"))
                + QStringLiteral(" en esta carpeta")
                                    : QStringLiteral("No hay ráfagas en esta carpeta"));

    // With three new photos the switch reads "Solo las nuevas (3)" and the clearing button shows;
    // with none, the number and the button both go.
    const int fresh = m_state.newCount();
    {
        const QSignalBlocker blocker(m_new);
        m_new->setChecked(filter.newOnly);
    }
    m_new->setText(fresh > 0 ? QStringLiteral("Solo las nuevas (%1)").arg(fresh)
                             : QStringLiteral("Solo las nuevas"));
    m_clearNew->setVisible(fresh > 0);

    const int total = m_state.focus().sharpTotal();
    m_progress->setVisible(total > 0);
    if (total > 0) {
        m_progress->setRange(0, std::max(1, total));
        // The done and total counts arrive by separate signals and may not match for a moment.
        // QProgressBar ignores a value outside its range, so the clamp makes 12 of 10 a full bar
        // instead of leaving the old value. The range is set first for the same reason.
        m_progress->setValue(std::clamp(m_state.focus().sharpDone(), 0, std::max(1, total)));
        m_status->setText(
            QStringLiteral("Analizando el enfoque… %1 de %2")
                .arg(QString::number(m_state.focus().sharpDone()), QString::number(total)));
    } else {
        m_status->setText(QStringLiteral("Se mide en los ojos, a resolución completa, en tu "
                                         "ordenador. Si hay varias personas, cuenta la mejor "
                                         "enfocada."));
    }
    // The progress text keeps to one line beside its bar, which takes the rest of the row; a text
    // too long for that puts the bar on a line of its own above it. The explanation wraps at the
    // panel's width.
    const int textWidth
        = int(std::ceil(QFontMetricsF(m_status->font()).horizontalAdvance(m_status->text()))) + 1;
    // The width is rounded up with a pixel to spare, so the text doesn't wrap for a fraction. A
    // text of 256 just fits, as 256 + 6 + 16 = 278; at 257 the bar moves above it.
    const bool besideBar
        = total > 0 && textWidth + kStatusSpacing + kLeastBar <= kPanelWidth - 2 * kPadding;
    m_statusRow->setDirection(
        total > 0 && !besideBar ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // A label with word wrap may be squeezed narrower than its text; this minimum prevents that
    // beside the bar. Zero lifts it again for the stacked form and for the explanation, which must
    // be free to wrap.
    m_status->setMinimumWidth(besideBar ? textWidth : 0);
}
