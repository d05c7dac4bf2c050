#include "views/preview/InfoBar.h"

#include "imaging/PerfMeter.h"
#include "views/preview/PerfHUD.h"
#include "marks/ColorClass.h"
#include "model/Appearance.h"
#include "model/Photo.h"
#include "platform/colors/SystemColors.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/Symbol.h"

#include <QFontInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace {

constexpr qreal kTextPoints = 12;
// The characters of the name given room before any other text, enough for the end that tells a
// series' names apart ("IMG_…a_0042.CR2"), and those it is given before the other texts are
// whole ("IMG_2024…_boda_0042.CR2").
constexpr int kNameLeastCharacters = 13;
constexpr int kNameCharacters = 24;

// A text of the bar. The bar gives way from its words when it is narrower than its items: they
// are shortened with "…" (a name in its middle, so its extension stays), while the stars, the
// speed meter and the position keep their widths (see fitToWidth for who gives way first, and
// for when even the shortened words leave no room). Without an elider the label stays whole.
QLabel *textLabel(QWidget *parent, QFont::Weight weight = QFont::Normal,
    const ElidedLabel::Elider &elider = ElidedText::atEnd)
{
    auto *label = elider ? new ElidedLabel(parent, elider) : new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(kTextPoints);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

void paint(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QColor colorOf(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// A symbol before its title, in one colour.
QWidget *symbolItem(QWidget *parent, QLabel *&icon, QLabel *&text,
    const ElidedLabel::Elider &elider = ElidedText::atEnd)
{
    auto *item = new QWidget(parent);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    icon = new QLabel(item);
    text = textLabel(item, QFont::Normal, elider);
    row->addWidget(icon);
    row->addWidget(text);
    return item;
}

void setSymbolItem(
    QLabel *icon, QLabel *text, const QString &symbol, const QString &title, const QColor &color)
{
    icon->setPixmap(Symbol::pixmap(
        symbol, color, QFontInfo(text->font()).pixelSize() + 1, icon->devicePixelRatioF()));
    text->setText(title);
    paint(text, color);
}

} // namespace

InfoBar::InfoBar(Preferences &preferences, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("InfoBar"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(14, 8, 14, 8);
    m_row->setSpacing(14);

    m_label = new QWidget(this);
    auto *labelRow = new QHBoxLayout(m_label);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(6);
    m_labelDot = new QLabel(m_label);
    m_labelDot->setFixedSize(12, 12);
    m_labelText = textLabel(m_label);
    labelRow->addWidget(m_labelDot);
    labelRow->addWidget(m_labelText);

    m_name = textLabel(this, QFont::DemiBold, ElidedText::fileName);
    m_kinds = textLabel(this);
    paint(m_kinds, secondaryTextColor());
    m_stars = textLabel(this, QFont::Normal, nullptr);
    paint(m_stars, SystemColors::yellow());
    m_burst = symbolItem(this, m_burstIcon, m_burstText, ElidedText::atParts);
    m_focus = textLabel(this, QFont::Normal, ElidedText::atParts);
    m_taste = symbolItem(this, m_tasteIcon, m_tasteText);
    m_perf = new PerfHUD(PerfMeter::shared(), preferences, this);
    // In the bar the capsule stands in the row, without the margins it keeps over an image.
    if (m_perf->layout())
        m_perf->layout()->setContentsMargins(0, 0, 0, 0);
    m_position = textLabel(this, QFont::Normal, nullptr);
    // Digits of one width, so that the position keeps its width from photo to photo.
    m_position->setFont(EqualDigits::font(m_position->font()));
    paint(m_position, secondaryTextColor());

    for (QWidget *item : { m_label, static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_kinds),
             static_cast<QWidget *>(m_stars), m_burst, static_cast<QWidget *>(m_focus), m_taste }) {
        m_row->addWidget(item);
    }
    m_row->addStretch(1);
    m_row->addWidget(m_perf);
    m_row->addWidget(m_position);

    // The bar only shows: a shortened text does not offer its whole text in a tip.
    for (ElidedLabel *text : findChildren<ElidedLabel *>())
        text->installEventFilter(this);

    connect(&Appearance::shared(), &Appearance::labelsChanged, this, &InfoBar::refresh);
    refresh();
}

void InfoBar::setPhoto(const std::shared_ptr<Photo> &photo, int index, int total, bool showPerf)
{
    m_index = index;
    m_total = total;
    m_showPerf = showPerf;
    if (photo != m_photo) {
        for (const QMetaObject::Connection &connection : std::as_const(m_connections))
            disconnect(connection);
        m_connections.clear();
        m_photo = photo;
        if (m_photo) {
            const Photo *p = m_photo.get();
            for (auto signal : { &Photo::colorClassChanged, &Photo::nameChanged,
                     &Photo::ratingChanged, &Photo::burstIndexChanged, &Photo::burstCountChanged,
                     &Photo::burstBestChanged, &Photo::sharpnessChanged,
                     &Photo::faceSharpnessChanged, &Photo::tasteScoreChanged }) {
                m_connections << connect(p, signal, this, &InfoBar::refresh);
            }
        }
    }
    refresh();
}

void InfoBar::refresh()
{
    const Photo *photo = m_photo.get();
    const int label = photo ? ColorClasses::rawValue(photo->colorClass()) : 0;
    want(m_label, label != 0);
    if (label != 0) {
        const QColor colour = Appearance::shared().labelColor(label);
        QPixmap dot(QSize(12, 12) * devicePixelRatioF());
        dot.setDevicePixelRatio(devicePixelRatioF());
        dot.fill(Qt::transparent);
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(0, 0, 12, 12));
        painter.end();
        m_labelDot->setPixmap(dot);
        m_labelText->setText(
            QString::number(label) + QStringLiteral(" · ") + Appearance::shared().labelName(label));
    }

    m_name->setText(photo ? photo->name() : QString());
    m_kinds->setText(photo ? photo->badge() : QString());

    const int rating = photo ? photo->rating() : 0;
    want(m_stars, rating > 0);
    m_stars->setText(QString(std::max(0, rating), QChar(0x2605)));

    const bool burst = photo && photo->burstCount() > 0;
    want(m_burst, burst);
    if (burst) {
        QString title = QStringLiteral("Ráfaga ") + QString::number(photo->burstIndex())
            + QLatin1Char('/') + QString::number(photo->burstCount());
        if (photo->isBurstBest())
            title += QStringLiteral(" · la más nítida");
        setSymbolItem(m_burstIcon, m_burstText, QStringLiteral("square.stack.3d.down.right"), title,
            photo->isBurstBest() ? accentColor() : secondaryTextColor());
    }

    const std::optional<QString> caption = photo ? photo->sharpnessCaption() : std::nullopt;
    want(m_focus, caption.has_value());
    if (caption) {
        m_focus->setText(*caption);
        paint(m_focus,
            photo->sharpnessVerdict() == 1 ? SystemColors::orange() : secondaryTextColor());
    }

    const std::optional<int> taste = photo ? photo->tasteScore() : std::nullopt;
    want(m_taste, taste.has_value());
    if (taste) {
        setSymbolItem(m_tasteIcon, m_tasteText, QStringLiteral("heart.fill"),
            QStringLiteral("Gusto ") + QString::number(*taste),
            *taste >= 70 ? accentColor() : secondaryTextColor());
    }

    m_perf->setVisible(m_showPerf && m_perf->isWanted());
    m_position->setText(
        QString::number(m_index + 1) + QStringLiteral(" / ") + QString::number(m_total));
    fitToWidth();
}

void InfoBar::want(QWidget *item, bool wanted)
{
    m_wanted.removeAll(item);
    if (wanted)
        m_wanted.append(item);
}

// Shortened to a few letters, the words of a narrow bar may still leave the stars, the speed
// meter or the position no room. Then the items that tell least about the photo on screen make
// way, the one nearest the middle first: the taste, the focus caption, the burst, the label and
// the file kinds. The name, the stars, the meter and the position always stay.
void InfoBar::fitToWidth()
{
    const QList<QWidget *> items = { m_label, m_name, m_kinds, m_stars, m_burst, m_focus, m_taste };
    QList<QWidget *> kept;
    for (QWidget *item : items) {
        if (item == m_name || item == m_kinds || m_wanted.contains(item))
            kept.append(item);
    }
    const auto needed = [&] {
        QList<QWidget *> row = kept;
        if (!m_perf->isHidden())
            row.append(m_perf);
        row.append(m_position);
        const QMargins margins = m_row->contentsMargins();
        int width = margins.left() + margins.right() + m_row->spacing() * int(row.size() - 1);
        for (const QWidget *item : std::as_const(row))
            width += item->minimumSizeHint().width();
        return width;
    };
    for (QWidget *item :
        std::initializer_list<QWidget *> { m_taste, m_focus, m_burst, m_label, m_kinds }) {
        if (needed() <= width())
            break;
        kept.removeAll(item);
    }
    // The focus caption, which the info panel shows too, also makes way while the name, the label
    // and the burst lack the room of their first round (see shareRoom).
    if (kept.contains(m_focus)) {
        int wanted = std::max(0, nameLeast() - m_name->minimumSizeHint().width());
        if (kept.contains(m_label))
            wanted += m_labelText->sizeHint().width() - m_labelText->minimumSizeHint().width();
        if (kept.contains(m_burst))
            wanted += std::max(
                0, firstPartWidth(m_burstText) - m_burstText->minimumSizeHint().width());
        if (width() - needed() < wanted)
            kept.removeAll(m_focus);
    }
    for (QWidget *item : items) {
        const bool shown = kept.contains(item);
        if (item->isHidden() == shown)
            item->setVisible(shown);
    }
    shareRoom(kept, width() - needed());
}

// Left alone, the row would shorten every text alike, down to a few letters each. The room the
// kept items leave beyond their least goes instead to their texts by what they tell of the photo,
// in rounds: first the name, as far as the end that tells it from its neighbours, the label
// whole, the burst and the focus caption to their first part ("Ráfaga 3/5…"), the file kinds and
// the taste whole; then more of the name; then the burst and the focus caption whole; last the
// rest of the name. A text given less than its whole width is held to it, so the row cannot share
// it out again.
void InfoBar::shareRoom(const QList<QWidget *> &kept, int extra)
{
    const QList<std::pair<QWidget *, QLabel *>> texts
        = { { m_name, m_name }, { m_label, m_labelText }, { m_burst, m_burstText },
              { m_kinds, m_kinds }, { m_focus, m_focus }, { m_taste, m_tasteText } };
    QHash<const QLabel *, int> given;
    for (const auto &[item, text] : texts) {
        if (kept.contains(item))
            given.insert(text, text->minimumSizeHint().width());
    }
    const auto whole = [](const QLabel *text) { return text->sizeHint().width(); };
    const auto firstPart = [](const QLabel *text) { return firstPartWidth(text); };
    const auto nameUpTo = [&](int characters) {
        return std::min(whole(m_name), m_name->fontMetrics().averageCharWidth() * characters);
    };
    const std::pair<const QLabel *, int> steps[] = {
        { m_name, nameLeast() },
        { m_labelText, whole(m_labelText) },
        { m_burstText, firstPart(m_burstText) },
        { m_kinds, whole(m_kinds) },
        { m_focus, firstPart(m_focus) },
        { m_tasteText, whole(m_tasteText) },
        { m_name, nameUpTo(kNameCharacters) },
        { m_burstText, whole(m_burstText) },
        { m_focus, whole(m_focus) },
        { m_name, whole(m_name) },
    };
    for (const auto &[text, upTo] : steps) {
        if (!given.contains(text))
            continue;
        const int more = std::clamp(upTo - given.value(text), 0, std::max(extra, 0));
        given[text] += more;
        extra -= more;
    }
    for (const auto &[item, text] : texts) {
        const int width = given.value(text, QWIDGETSIZE_MAX);
        text->setMaximumWidth(width >= whole(text) ? QWIDGETSIZE_MAX : width);
    }
}

int InfoBar::firstPartWidth(const QLabel *text)
{
    const int whole = text->sizeHint().width();
    const qsizetype cut = text->text().indexOf(QStringLiteral(" · "));
    if (cut < 0)
        return whole;
    const QString part = text->text().left(cut) + QStringLiteral("…");
    return std::min(whole,
        whole - text->fontMetrics().horizontalAdvance(text->text())
            + text->fontMetrics().horizontalAdvance(part));
}

int InfoBar::nameLeast() const
{
    return std::min(m_name->sizeHint().width(),
        m_name->fontMetrics().averageCharWidth() * kNameLeastCharacters);
}

QSize InfoBar::sizeHint() const
{
    // The texts held to less than their whole width would make the row's own hint narrower.
    const QSize row = QWidget::sizeHint();
    int width = 0;
    int items = 0;
    for (int i = 0; i < m_row->count(); ++i) {
        const QWidget *item = m_row->itemAt(i)->widget();
        if (!item || item->isHidden())
            continue;
        ++items;
        if (item != m_label && item != m_burst && item != m_taste) {
            width += item->sizeHint().width();
            continue;
        }
        // A symbol or dot before its text.
        const QLayout *inner = item->layout();
        for (int j = 0; j < inner->count(); ++j) {
            if (const QWidget *part = inner->itemAt(j)->widget())
                width += part->sizeHint().width() + (j > 0 ? inner->spacing() : 0);
        }
    }
    const QMargins margins = m_row->contentsMargins();
    width += margins.left() + margins.right() + m_row->spacing() * std::max(items - 1, 0);
    return { std::max(width, row.width()), row.height() };
}

bool InfoBar::event(QEvent *event)
{
    // A text of a new length (the speed meter's line changes with every preview) asks the row
    // for another layout: the room is counted again first.
    if (event->type() == QEvent::LayoutRequest)
        fitToWidth();
    return QWidget::event(event);
}

void InfoBar::resizeEvent(QResizeEvent *event)
{
    fitToWidth();
    QWidget::resizeEvent(event);
}

bool InfoBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip)
        return true;
    return QWidget::eventFilter(watched, event);
}

void InfoBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.09f, 0.09f, 0.09f));
}

QWidget *InfoBar::widget(Item item) const
{
    switch (item) {
    case Item::label:
        return m_label;
    case Item::name:
        return m_name;
    case Item::kinds:
        return m_kinds;
    case Item::stars:
        return m_stars;
    case Item::burst:
        return m_burst;
    case Item::focus:
        return m_focus;
    case Item::taste:
        return m_taste;
    case Item::perf:
        return m_perf;
    case Item::position:
        return m_position;
    }
    return nullptr;
}

bool InfoBar::isShown(Item item) const
{
    if (item == Item::perf)
        return m_showPerf;
    return !widget(item)->isHidden();
}

QString InfoBar::text(Item item) const
{
    switch (item) {
    case Item::label:
        return m_labelText->text();
    case Item::burst:
        return m_burstText->text();
    case Item::taste:
        return m_tasteText->text();
    case Item::perf:
        return m_perf->text();
    default:
        return static_cast<QLabel *>(widget(item))->text();
    }
}

QString InfoBar::shownText(Item item) const
{
    const QLabel *label = nullptr;
    switch (item) {
    case Item::label:
        label = m_labelText;
        break;
    case Item::burst:
        label = m_burstText;
        break;
    case Item::taste:
        label = m_tasteText;
        break;
    case Item::perf:
        return m_perf->text();
    default:
        label = static_cast<QLabel *>(widget(item));
        break;
    }
    if (const auto *elided = qobject_cast<const ElidedLabel *>(label))
        return elided->shown();
    return label->text();
}

QColor InfoBar::color(Item item) const
{
    switch (item) {
    case Item::label:
        return m_labelDot->pixmap().toImage().pixelColor(m_labelDot->pixmap().rect().center());
    case Item::burst:
        return colorOf(m_burstText);
    case Item::taste:
        return colorOf(m_tasteText);
    case Item::perf:
        return {};
    default:
        return colorOf(static_cast<QLabel *>(widget(item)));
    }
}

QList<InfoBar::Item> InfoBar::shownItems() const
{
    QList<Item> items;
    for (Item item : { Item::label, Item::name, Item::kinds, Item::stars, Item::burst, Item::focus,
             Item::taste, Item::perf, Item::position }) {
        if (isShown(item))
            items.append(item);
    }
    return items;
}
