/*
 * Shows shutter speed, aperture and ISO of the current photo in three equal cells. follow() runs
 * when the state's current index or visible list changes, moves the metadata connection to the new
 * photo and refreshes the texts; showValues() also runs alone when that photo's metadata changes.
 * Each value label chooses its font size while painting, from the width the layout has given it,
 * so a new text or a resized panel needs no further call.
 */
#include "zoom/ui/ExposureStrip.h"

#include "model/CoreState.h"
#include "model/FacetFormat.h"
#include "model/Photo.h"
#include "model/PhotoMeta.h"
#include "views/common/ControlColors.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

const QString missing = QStringLiteral("—");

constexpr double kMarkPoints = 12;
constexpr double kValuePoints = 15;
constexpr double kSmallestValuePoints = 8;

QFont valueFont(const QFont &base, double points)
{
    QFont font = base;
    font.setPointSizeF(points);
    font.setWeight(QFont::DemiBold);
    // The desktop's UI fonts give every digit one width already (tabular by default; this Qt has
    // no font features to ask for them), so the values of photo after photo keep their place.
    return font;
}

// A value at 15 points when its cell has the room, else at the largest size down to 8 points
// that fits, else shortened with "…": a narrow panel never lets one value run over the next.
class ValueLabel final : public QLabel
{
public:
    explicit ValueLabel(QWidget *parent)
        : QLabel(missing, parent)
    {
        setObjectName(QStringLiteral("exposureValue"));
        setTextFormat(Qt::PlainText);
        // The label's own font stays at 15 points. Smaller sizes are used only for measuring and
        // painting, so shrinking a value doesn't alter the size hint and set off another layout.
        setFont(valueFont(font(), kValuePoints));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // The size and the text as drawn at the label's width.
    std::pair<double, QString> drawn() const
    {
        // Tries 15, 14.5, 14 and so on down to 8. Steps of 0.5 are exact in a double, so the last
        // size is really reached.
        for (double points = kValuePoints; points >= kSmallestValuePoints; points -= 0.5) {
            const QFontMetricsF metrics(valueFont(font(), points));
            if (metrics.horizontalAdvance(text()) <= width())
                return { points, text() };
        }
        // Reached when the text is too wide even at 8 points; the elided text is measured in that
        // same font.
        const QFontMetrics metrics(valueFont(font(), kSmallestValuePoints));
        return { kSmallestValuePoints, metrics.elidedText(text(), Qt::ElideRight, width()) };
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The advance here is a whole number and may be rounded down, while drawn() compares the
        // fractional one. The extra 1 keeps a label that gets its preferred width at full size.
        return { metrics.horizontalAdvance(text()) + 1, metrics.height() };
    }
    QSize minimumSizeHint() const override
    {
        const QFontMetrics metrics(valueFont(font(), kSmallestValuePoints));
        // Lets the layout squeeze the cell to about one digit and the ellipsis, while the height
        // stays that of the full-size font, so the strip doesn't become lower when values shrink.
        return { metrics.horizontalAdvance(QStringLiteral("0…")), sizeHint().height() };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const auto [points, shown] = drawn();
        painter.setFont(valueFont(font(), points));
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
};

QLabel *valueLabel(QWidget *parent)
{
    return new ValueLabel(parent);
}

// One cell: its leading mark and its value, centred in an equal share of the row.
QWidget *cell(QWidget *mark, QLabel *value, const QString &toolTip, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    cell->setToolTip(toolTip);
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // This stretch and the one after the value take equal shares of the spare width, which keeps
    // mark and value together in the middle.
    row->addStretch(1);
    row->addWidget(mark);
    row->addWidget(value);
    row->addStretch(1);
    return cell;
}

QLabel *symbolMark(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("exposureMark"));
    label->setPixmap(Symbol::pixmap(name, secondaryTextColor(), SymbolDrawing::pixels(kMarkPoints),
        parent->devicePixelRatioF()));
    return label;
}

QLabel *isoMark(QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("ISO"), parent);
    QFont font = label->font();
    font.setPointSizeF(8);
    font.setWeight(QFont::ExtraBold);
    label->setFont(font);
    label->setContentsMargins(3, 1, 3, 1);
    label->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 140);"
                                        "border: 1px solid rgba(255, 255, 255, 140);"
                                        "border-radius: 3px;"));
    return label;
}

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("exposureDivider"));
    line->setFixedSize(1, 18);
    // A plain child widget doesn't paint its palette's Window colour by itself; without this the
    // line would be invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.10f));
    line->setPalette(palette);
    return line;
}

} // namespace

ExposureStrip::ExposureStrip(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("exposureStrip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(0);
    m_shutter = valueLabel(this);
    m_aperture = valueLabel(this);
    m_iso = valueLabel(this);
    // The three cells have stretch 1 and the dividers none, so spare width goes to the cells
    // alone.
    row->addWidget(cell(symbolMark(QStringLiteral("timer"), this), m_shutter,
                       QStringLiteral("Velocidad de obturación"), this),
        1);
    row->addWidget(divider(this));
    row->addWidget(cell(symbolMark(QStringLiteral("camera.aperture"), this), m_aperture,
                       QStringLiteral("Diafragma"), this),
        1);
    row->addWidget(divider(this));
    row->addWidget(cell(isoMark(this), m_iso, QStringLiteral("Sensibilidad ISO"), this), 1);
    connect(&m_state, &CoreState::currentIndexChanged, this, &ExposureStrip::follow);
    connect(&m_state, &CoreState::visibleChanged, this, &ExposureStrip::follow);
    // Fills in the photo that is current at construction, for which no signal will come.
    follow();
}

QStringList ExposureStrip::texts() const
{
    return { m_shutter->text(), m_aperture->text(), m_iso->text() };
}

QList<std::pair<double, QString>> ExposureStrip::drawnValues() const
{
    QList<std::pair<double, QString>> values;
    // The cast inside holds because the constructor makes all three labels with valueLabel(),
    // which returns a ValueLabel. Replacing one with another kind of QLabel would break it.
    for (const QLabel *label : { m_shutter, m_aperture, m_iso })
        values.append(static_cast<const ValueLabel *>(label)->drawn());
    return values;
}

void ExposureStrip::follow()
{
    const std::shared_ptr<Photo> photo = m_state.current();
    // Both signals may arrive while the photo is still the same; its connection is then left as it
    // is. Connecting again each time would make one metadata change call showValues() several
    // times.
    if (photo != m_photo) {
        // Done before m_photo is replaced, while the old photo can still be reached. Otherwise
        // going from one photo to another and back would leave two connections to the first.
        if (m_photo)
            m_photo->disconnect(this);
        m_photo = photo;
        // Metadata that arrives or changes after the photo became current reaches the labels
        // through this connection.
        if (m_photo)
            connect(m_photo.get(), &Photo::metaChanged, this, &ExposureStrip::showValues);
    }
    showValues();
}

void ExposureStrip::showValues()
{
    // Without a photo there is no metadata, and all three labels show the dash. Otherwise the
    // fields are tested one by one: a photo with an ISO value but no aperture shows the dash for
    // the aperture alone.
    const std::optional<PhotoMeta> meta = m_photo ? m_photo->meta() : std::nullopt;
    m_shutter->setText(meta && meta->exposure ? formatShutter(*meta->exposure) : missing);
    m_aperture->setText(meta && meta->aperture
            ? QStringLiteral("f/") + formatDecimal(1, *meta->aperture)
            : missing);
    m_iso->setText(meta && meta->iso ? QString::number(*meta->iso) : missing);
}

void ExposureStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Painted behind the cells, since a widget's children are drawn after it.
    path.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(path, QColor::fromRgbF(1, 1, 1, 0.05f));
}
