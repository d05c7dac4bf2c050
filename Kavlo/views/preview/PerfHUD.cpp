/*
 * Shows the meter's line as white text on a dark capsule. The constructor builds the widgets, then
 * connects the meter and the preference to refresh, the one place that sets the text, the
 * visibility and the size. The widget shows only while the preference is on and the meter has a
 * line to give.
 */
#include "views/preview/PerfHUD.h"

#include "imaging/PerfMeter.h"
#include "platform/prefs/Preferences.h"
#include "views/common/Symbol.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal kTextPoints = 11.5;

const QString &perfHUDKey()
{
    static const QString key = QStringLiteral("perfHUD");
    return key;
}

// The capsule behind the row: black at 60 %, ends fully rounded.
class Capsule final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = rect();
        const double radius = area.height() / 2;
        QPainterPath path;
        path.addRoundedRect(area, radius, radius);
        painter.fillPath(path, QColor(0, 0, 0, 153));
    }
};

} // namespace

PerfHUD::PerfHUD(QWidget *parent)
    : PerfHUD(PerfMeter::shared(), Preferences::shared(), parent)
{ }

// The meter and the preferences are used for as long as the widget lives but not owned by it, so
// both must outlive it.
PerfHUD::PerfHUD(PerfMeter &meter, Preferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_meter(meter)
    , m_preferences(preferences)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);

    QFont font = this->font();
    font.setPointSizeF(kTextPoints);
    font.setWeight(QFont::Medium);
    const QColor ink(255, 255, 255, 230);

    m_capsule = new Capsule(this);
    m_capsule->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_symbol = new QLabel(m_capsule);
    // The symbol font at the line's point size.
    QFont symbolFont = Symbol::font(1);
    symbolFont.setPointSizeF(kTextPoints);
    m_symbol->setFont(symbolFont);
    m_symbol->setTextFormat(Qt::PlainText);
    m_symbol->setText(Symbol::glyph(QStringLiteral("speedometer")));

    // The line's digits keep their width in the desktop's UI fonts (tabular by default), so the
    // text does not jitter as the figures change.
    m_text = new QLabel(m_capsule);
    m_text->setFont(font);
    m_text->setTextFormat(Qt::PlainText);

    for (QLabel *label : { m_symbol, m_text }) {
        QPalette palette = label->palette();
        // QLabel draws plain text in the WindowText colour, so this role sets the ink of symbol
        // and line alike.
        palette.setColor(QPalette::WindowText, ink);
        label->setPalette(palette);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    auto *row = new QHBoxLayout(m_capsule);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(6);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->addWidget(m_capsule);

    connect(&m_meter, &PerfMeter::hudChanged, this, &PerfHUD::refresh);
    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == perfHUDKey())
            refresh();
    });
    // The signals report only later changes, so the first state is read here, once m_text exists.
    refresh();
}

QString PerfHUD::text() const
{
    return m_text->text();
}

bool PerfHUD::isWanted() const
{
    // A preference that was never set counts as off. An empty line hides the widget even with the
    // preference on, as the capsule would otherwise stand there with the symbol alone.
    return m_preferences.boolValue(perfHUDKey()).value_or(false) && !m_meter.hud().isEmpty();
}

void PerfHUD::refresh()
{
    // The text comes first because adjustSize measures the layout around it. It is set even while
    // the widget is hidden, so text() follows the meter either way.
    m_text->setText(m_meter.hud());
    setVisible(isWanted());
    adjustSize();
}
