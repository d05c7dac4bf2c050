/*
 * Lays out the filter's controls in a row and keeps their look in step with the filter held by
 * AppState. A click on a colour or a pill copies that filter, changes one part of the copy and
 * hands it to applyFilter(); the chips themselves are redrawn only when filterChanged leads to
 * refresh(), which reads the whole filter again. Tooltips with counts are put together when asked
 * for, through the event filter. For narrow windows three of the controls have a compact form, and
 * widthFor() tells the width of either form without switching to it.
 */
#include "views/bars/FilterBar.h"

#include "fileops/FileOpsDialogs.h"
#include "model/Appearance.h"
#include "model/AppState.h"
#include "model/PeopleNames.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "people/PeopleLibrary.h"
#include "views/bars/ColorChip.h"
#include "views/bars/FocusFilterButton.h"
#include "views/bars/StarFilter.h"
#include "views/common/Accent.h"
#include "views/common/PlainText.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QAbstractButton>
#include <QConicalGradient>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// A capsule with a text: "Todas" and "Sin color". In the bar's compact form the text gives way
// to a symbol on a round chip of the colour chips' size; the tooltip still names it.
class TextChip final : public QAbstractButton
{
public:
    // The text serves as the object name too, so changing the wording changes the name by which
    // the chip is found. The size is worked out last, since it depends on the text and the font
    // set before it.
    TextChip(const QString &text, const QString &symbol, int paddingX, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_paddingX(paddingX)
    {
        setText(text);
        setObjectName(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        QFont font = this->font();
        font.setPointSizeF(12);
        setFont(font);
        refreshSize();
    }

    void setLook(bool semibold, double fill)
    {
        if (m_semibold == semibold && m_fill == fill)
            return;
        m_semibold = semibold;
        m_fill = fill;
        // The weight changes how wide the text is, so the fixed size has to be worked out again,
        // not just the drawing.
        refreshSize();
        update();
    }
    bool isSemibold() const { return m_semibold; }
    double fill() const { return m_fill; }

    void setCompact(bool compact)
    {
        if (m_compact == compact)
            return;
        m_compact = compact;
        refreshSize();
        update();
    }
    bool isCompact() const { return m_compact; }
    int widthFor(bool compact) const
    {
        // Answers for either form, whichever is shown now. A text 40 pixels wide with a padding of
        // 10 gives 60 in full and 22 in compact. The full width is that of the current weight, so
        // it may change with the next setLook().
        return compact ? kCompactSide
                       : QFontMetrics(chipFont()).horizontalAdvance(text()) + 2 * m_paddingX;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, float(m_fill)));
        const QRectF box(rect());
        // A radius of half the height rounds the ends fully; in the compact form, where both sides
        // are 22, the same call draws a circle.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(palette().color(QPalette::WindowText));
        if (m_compact) {
            painter.setFont(Symbol::font(14));
            painter.drawText(rect(), Qt::AlignCenter, Symbol::glyph(m_symbol));
            return;
        }
        painter.setFont(chipFont());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    static constexpr int kCompactSide = 22;

    // Both measuring and drawing take their font from here. If one of them used the plain font(),
    // the semibold text could be wider than the chip made for it.
    QFont chipFont() const
    {
        QFont font = this->font();
        font.setWeight(m_semibold ? QFont::DemiBold : QFont::Normal);
        return font;
    }
    void refreshSize()
    {
        if (m_compact) {
            setFixedSize(kCompactSide, kCompactSide);
            return;
        }
        const QFontMetrics metrics(chipFont());
        setFixedSize(widthFor(false), metrics.height() + 8);
    }

    QString m_symbol;
    int m_paddingX;
    bool m_semibold = false;
    bool m_compact = false;
    double m_fill = 0.06;
};

// The circle of all the label colours.
class AllColorsChip final : public QAbstractButton
{
public:
    explicit AllColorsChip(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("AllColors"));
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

    void setLook(bool ring, bool faded)
    {
        m_ring = ring;
        m_faded = faded;
        update();
    }
    bool hasRing() const { return m_ring; }
    bool isFaded() const { return m_faded; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_faded ? 0.35 : 1.0);
        const QRectF circle(0, 0, 22, 22);
        // Clockwise from three o'clock, back to the first colour.
        QConicalGradient gradient(circle.center(), 0);
        // Qt runs a conical gradient anticlockwise, so positions are counted down from 1 to go
        // clockwise. With eight colours the stops fall at 1.0, 0.875, 0.75 and so on to 0.125.
        const QList<ColorClass> &colors = ColorClasses::allColors();
        for (qsizetype i = 0; i < colors.size(); ++i) {
            gradient.setColorAt(1.0 - double(i) / colors.size(),
                Appearance::shared().labelColor(ColorClasses::rawValue(colors.at(i))));
        }
        // Positions 0 and 1 are the same angle. The loop stops short of 0, so this stop closes the
        // circle; without it the last colour would run flat up to a hard edge at three o'clock.
        gradient.setColorAt(0.0, Appearance::shared().labelColor(1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(circle);
        if (m_ring) {
            painter.setPen(QPen(Qt::white, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
        }
    }

private:
    bool m_ring = false;
    bool m_faded = false;
};

// The removable chip of a filter chosen elsewhere: a person, metadata values.
class PillChip final : public QAbstractButton
{
public:
    PillChip(const QString &symbol, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_symbolPixels(SymbolDrawing::pixels(kPoints))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        QFont font = this->font();
        font.setPointSizeF(kPoints);
        font.setWeight(QFont::Medium);
        setFont(font);
    }

    // Must be called before the chip is first shown, as nothing else gives it a size.
    void setLabel(const QString &label)
    {
        setText(label);
        const QFontMetrics metrics(font());
        // The widths here and the steps of x in paintEvent() must agree. With symbols of 15 pixels
        // and a text of 60, the symbols and their gaps take 38 and the chip 8 + 38 + 60 + 8 = 114;
        // painting puts the text at 27 and the cross at 91, which ends at 106 and leaves the 8 of
        // the right margin. Without a leading symbol the chip is 19 narrower.
        const int symbols = (m_symbol.isEmpty() ? 0 : m_symbolPixels + 4) + 4 + m_symbolPixels;
        setFixedSize(8 + symbols + metrics.horizontalAdvance(label) + 8, metrics.height() + 8);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = accentColor();
        fill.setAlphaF(0.35f);
        painter.setBrush(fill);
        const QRectF box(rect());
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(palette().color(QPalette::WindowText));
        int x = 8;
        if (!m_symbol.isEmpty()) {
            painter.setFont(Symbol::font(m_symbolPixels));
            painter.drawText(
                QRect(x, 0, m_symbolPixels, height()), Qt::AlignCenter, Symbol::glyph(m_symbol));
            x += m_symbolPixels + 4;
        }
        painter.setFont(font());
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
        // Names come from outside: drawn as plain text.
        painter.drawText(
            QRect(x, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += textWidth + 4;
        painter.setFont(Symbol::font(m_symbolPixels));
        // The cross is only drawn: the whole pill is one button, and a click anywhere on it
        // removes the filter.
        painter.drawText(QRect(x, 0, m_symbolPixels, height()), Qt::AlignCenter,
            Symbol::glyph(QStringLiteral("xmark")));
    }

private:
    // The size of the text and of the symbols beside it.
    static constexpr double kPoints = 11;

    QString m_symbol;
    int m_symbolPixels;
};

QWidget *separator(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedSize(1, 16);
    line->setAttribute(Qt::WA_StyledBackground);
    // The alpha is out of 255, so 31 is about 12 percent white.
    line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 31);"));
    return line;
}

} // namespace

// The state is kept by reference and used by every click, so it must outlive the bar. The order in
// which the controls are added is their order in the row.
FilterBar::FilterBar(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("FilterBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_all = new TextChip(QStringLiteral("Todas"), QStringLiteral("photo.on.rectangle"), 10, this);
    connect(m_all, &QAbstractButton::clicked, this, [this] { m_state.showAll(); });
    layout->addWidget(m_all);

    m_allColors = new AllColorsChip(this);
    connect(m_allColors, &QAbstractButton::clicked, this, [this] {
        // From the filter as last drawn.
        PhotoFilter filter = m_state.filter();
        // Decided once, before the copy is edited, so that all the colours go the same way. With
        // three of eight colours on, a click adds the other five; with all eight on, it removes
        // them all.
        const bool allOn = allColorsOn();
        for (const ColorClass color : ColorClasses::allColors()) {
            if (allOn)
                filter.colors.remove(color);
            else
                filter.colors.insert(color);
        }
        m_state.applyFilter(filter);
    });
    layout->addWidget(m_allColors);
    layout->addWidget(separator(this));

    for (const ColorClass color : ColorClasses::allColors()) {
        auto *chip = new ColorChip(color, this);
        // The colour is captured by value, because the loop's variable is gone by the time of a
        // click. Each chip toggles only its own colour, so several can be on together.
        connect(chip, &QAbstractButton::clicked, this, [this, color] {
            PhotoFilter filter = m_state.filter();
            if (filter.colors.contains(color))
                filter.colors.remove(color);
            else
                filter.colors.insert(color);
            m_state.applyFilter(filter);
        });
        m_colors.append(chip);
        layout->addWidget(chip);
    }

    m_noColor = new TextChip(QStringLiteral("Sin color"), QStringLiteral("circle.slash"), 9, this);
    connect(m_noColor, &QAbstractButton::clicked, this, [this] {
        PhotoFilter filter = m_state.filter();
        // Having no colour is one more value in the same set as the labels, so this chip can be
        // combined with them.
        if (filter.colors.contains(ColorClass::none))
            filter.colors.remove(ColorClass::none);
        else
            filter.colors.insert(ColorClass::none);
        m_state.applyFilter(filter);
    });
    layout->addWidget(m_noColor);
    layout->addWidget(separator(this));

    m_stars = new StarFilter(m_state, this);
    layout->addWidget(m_stars);

    auto *person = new PillChip(QStringLiteral("person.crop.circle"), this);
    person->setObjectName(QStringLiteral("PersonChip"));
    person->setToolTip(QStringLiteral("Quitar el filtro por persona"));
    connect(person, &QAbstractButton::clicked, this, [this] {
        PhotoFilter filter = m_state.filter();
        filter.person.reset();
        m_state.applyFilter(filter);
    });
    m_person = person;
    layout->addWidget(m_person);

    auto *meta = new PillChip(QString(), this);
    meta->setObjectName(QStringLiteral("MetaChip"));
    meta->setToolTip(QStringLiteral("Quitar el filtro por metadatos"));
    connect(meta, &QAbstractButton::clicked, this, [this] {
        PhotoFilter filter = m_state.filter();
        filter.meta.clear();
        m_state.applyFilter(filter);
    });
    m_meta = meta;
    layout->addWidget(m_meta);

    m_focus = new FocusFilterButton(m_state, this);
    layout->addWidget(m_focus);

    // Only these chips have tooltips made on demand, because theirs depend on the photos or the
    // label names. The pills keep the fixed ones set above.
    for (QWidget *chip : { static_cast<QWidget *>(m_all), static_cast<QWidget *>(m_allColors),
             static_cast<QWidget *>(m_noColor) })
        chip->installEventFilter(this);
    for (ColorChip *chip : std::as_const(m_colors))
        chip->installEventFilter(this);

    connect(&m_state, &AppState::filterChanged, this, &FilterBar::refresh);
    // A person renamed or removed in the library changes the person chip's name.
    connect(&PeopleLibrary::shared(), &PeopleLibrary::personsChanged, this, &FilterBar::refresh);
    // The chips look up the label colours while painting, and repainting the bar repaints its
    // children. No size or state depends on a colour, so refresh() is not needed.
    connect(&Appearance::shared(), &Appearance::labelsChanged, this, [this] { update(); });
    // Gives the chips their first look and hides the pills that have nothing to show, without
    // waiting for a change of the filter. It uses the controls made above, so it has to come after
    // them.
    refresh();
}

// Gives null for a class that has no chip in the bar, so the result needs a check before use.
ColorChip *FilterBar::colorChip(ColorClass color) const
{
    for (ColorChip *chip : m_colors) {
        if (chip->color() == color)
            return chip;
    }
    return nullptr;
}

void FilterBar::setCompact(bool compact)
{
    // The casts here and in refresh() hold only because the constructor stores exactly these
    // classes in the members; making one of them another kind of widget means changing its casts
    // too.
    static_cast<TextChip *>(m_all)->setCompact(compact);
    static_cast<TextChip *>(m_noColor)->setCompact(compact);
    m_focus->setCompact(compact);
}

bool FilterBar::isCompact() const
{
    // One control answers for all three, which holds as long as they are switched together,
    // through setCompact().
    return m_focus->isCompact();
}

int FilterBar::widthFor(bool compact) const
{
    // The bar's width now, with the three controls that change swapped for their other form.
    int width = layout()->sizeHint().width();
    // Each control adds the difference between the form asked for and the one shown, which is 0
    // when they are the same. In a full bar of 600 with texts of 60 and 80, asking for compact
    // takes off 38 and 58, leaving 504 before the focus button's share. Hidden pills take no room
    // in the layout's hint, so the answer changes when one appears or goes.
    for (const TextChip *chip :
        { static_cast<const TextChip *>(m_all), static_cast<const TextChip *>(m_noColor) })
        width += chip->widthFor(compact) - chip->widthFor(chip->isCompact());
    width += m_focus->widthFor(compact) - m_focus->widthFor(m_focus->isCompact());
    return width;
}

bool FilterBar::allColorsOn() const
{
    // Only missing label colours matter: ColorClass::none chosen beside them does not make the
    // answer false.
    const QSet<ColorClass> &colors = m_state.filter().colors;
    for (const ColorClass color : ColorClasses::allColors()) {
        if (!colors.contains(color))
            return false;
    }
    return true;
}

int FilterBar::countWithColor(std::optional<ColorClass> color) const
{
    int count = 0;
    for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
        // No value means any colour at all. For two red photos and one without a label,
        // std::nullopt gives 2 and ColorClass::none gives 1. Each call walks the whole photo list.
        if (color ? photo->colorClass() == *color : photo->colorClass() != ColorClass::none)
            ++count;
    }
    return count;
}

QString FilterBar::toolTipOf(const QWidget *chip) const
{
    if (chip == m_all)
        return QStringLiteral("Mostrar todas las imágenes (quita los filtros)");
    if (chip == m_allColors)
        return QStringLiteral("Con color: todas las que tienen alguna etiqueta de color — ")
            + imagesCountText(countWithColor(std::nullopt));
    if (chip == m_noColor)
        return imagesCountText(countWithColor(ColorClass::none)) + QStringLiteral(" sin color");
    for (const ColorChip *colorChip : m_colors) {
        if (chip != colorChip)
            continue;
        const int value = ColorClasses::rawValue(colorChip->color());
        return QString::number(value) + QStringLiteral(" · ")
            + Appearance::shared().labelName(value) + QStringLiteral(" — ")
            + imagesCountText(countWithColor(colorChip->color()));
    }
    // Any other widget answers with its own tooltip, and null, which matches no chip above, with
    // an empty text.
    return chip ? chip->toolTip() : QString();
}

bool FilterBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // The label names are the user's: shown as written, never read as markup.
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
            PlainText::toolTip(toolTipOf(widget)), widget);
        // Stops the event here; passed on, it would reach the chip's own tooltip handling, which
        // knows nothing of this text.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Sets every look from the current filter and keeps nothing from the call before, so it can run at
// any time, also when only a person's name has changed.
void FilterBar::refresh()
{
    const PhotoFilter &filter = m_state.filter();
    const bool active = filter.isActive();
    static_cast<TextChip *>(m_all)->setLook(!active, active ? 0.06 : 0.25);

    const bool allOn = allColorsOn();
    // Ring and fading exclude each other: all colours on gives the ring, some of the set chosen
    // but not all gives the fading, and an empty set gives neither.
    static_cast<AllColorsChip *>(m_allColors)->setLook(allOn, !filter.colors.isEmpty() && !allOn);
    for (ColorChip *chip : std::as_const(m_colors)) {
        const bool on = filter.colors.contains(chip->color());
        // With one label chosen, its chip gets the ring and the others fade. A set holding just
        // ColorClass::none is not empty either, so it fades every coloured chip.
        chip->setState(on, !filter.colors.isEmpty() && !on);
    }
    static_cast<TextChip *>(m_noColor)->setLook(
        false, filter.colors.contains(ColorClass::none) ? 0.25 : 0.06);

    // The label is set before the pill is shown, so it appears with its right size. A person for
    // whom no name is found still gets a pill, with a general word, so the filter can be removed.
    if (filter.person) {
        static_cast<PillChip *>(m_person)->setLabel(
            PeopleNames::shared().name(*filter.person).value_or(QStringLiteral("Persona")));
    }
    m_person->setVisible(filter.person.has_value());
    const int values = filter.metaValueCount();
    // At 0 the old label stays on the pill, which is hidden just below; three values read
    // "Metadatos · 3".
    if (values > 0)
        static_cast<PillChip *>(m_meta)->setLabel(
            QStringLiteral("Metadatos · ") + QString::number(values));
    m_meta->setVisible(values > 0);
}
