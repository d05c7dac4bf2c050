#include "views/bars/GridLookButtons.h"

#include "platform/prefs/Preferences.h"
#include "views/common/Accent.h"
#include "views/common/SymbolDrawing.h"
#include "views/grid/GridLookMotion.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace {

const QString kBoxes = QStringLiteral("thumbBoxes");
const QString kOnlyImage = QStringLiteral("thumbOnlyImage");

// One toggle: its symbol white on the accent while on, dimmed on nothing while off.
class LookToggle final : public QAbstractButton
{
public:
    LookToggle(const QString &symbol, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
    {
        setCheckable(true);
        setFixedSize(28, 22);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        m_fade = new QVariantAnimation(this);
        // A toggle lights up or goes out along with the grid's cells.
        m_fade->setDuration(GridLookMotion::kDurationMs);
        m_fade->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_level = value.toDouble();
            update();
        });
    }

    // Shows the setting's state: fading from where the toggle stands when the change came from a
    // click on it, at once when it was made elsewhere.
    void showOn(bool on, bool fade)
    {
        setChecked(on);
        if (on == m_on)
            return;
        m_on = on;
        m_fade->stop();
        if (fade) {
            m_fade->setStartValue(m_level);
            m_fade->setEndValue(on ? 1.0 : 0.0);
            m_fade->start();
        } else {
            m_level = on ? 1 : 0;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_level > 0) {
            QColor fill = accentColor();
            fill.setAlphaF(float(m_level));
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect()), 5, 5);
        }
        SymbolDrawing::draw(
            painter, m_symbol, rect(), SymbolDrawing::white(0.55 + 0.45 * m_level), 13);
    }

private:
    QString m_symbol;
    bool m_on = false;
    // How far the toggle is lit: 0 off, 1 on, in between while it fades.
    double m_level = 0;
    QVariantAnimation *m_fade = nullptr;
};

} // namespace

GridLookButtons::GridLookButtons(Preferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
{
    setObjectName(QStringLiteral("GridLookButtons"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    m_boxes = new LookToggle(QStringLiteral("squareshape.split.2x2"), this);
    m_onlyImage = new LookToggle(QStringLiteral("photo"), this);
    row->addWidget(m_boxes);
    row->addWidget(m_onlyImage);
    setFixedSize(sizeHint());
    // A click flips the stored setting, and the grids move to the new look gradually; the buttons
    // show what is stored.
    connect(m_boxes, &QAbstractButton::clicked, this, [this] {
        const GridLookMotion::Scope gradually;
        m_preferences.setValue(kBoxes, !m_preferences.boolValue(kBoxes).value_or(true));
    });
    connect(m_onlyImage, &QAbstractButton::clicked, this, [this] {
        const GridLookMotion::Scope gradually;
        m_preferences.setValue(kOnlyImage, !m_preferences.boolValue(kOnlyImage).value_or(false));
    });
    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == kBoxes || key == kOnlyImage)
            refresh();
    });
    refresh();
}

QString GridLookButtons::boxesHelp(bool on)
{
    return on ? QStringLiteral("Recuadros: cada miniatura en su recuadro. Pulsa para quitarlos")
              : QStringLiteral("Sin recuadros. Pulsa para poner cada miniatura en su recuadro");
}

QString GridLookButtons::onlyImageHelp(bool on)
{
    return on ? QStringLiteral("Solo imagen: sin nombre ni datos. Pulsa para volver a verlos")
              : QStringLiteral(
                  "Solo imagen: quita el nombre y los datos de debajo (se quedan las marcas)");
}

void GridLookButtons::refresh()
{
    const bool boxes = m_preferences.boolValue(kBoxes).value_or(true);
    const bool onlyImage = m_preferences.boolValue(kOnlyImage).value_or(false);
    // A toggle whose setting changes with a click fades; one that does not change stays as it is.
    static_cast<LookToggle *>(m_boxes)->showOn(boxes, GridLookMotion::isActive());
    static_cast<LookToggle *>(m_onlyImage)->showOn(onlyImage, GridLookMotion::isActive());
    m_boxes->setToolTip(boxesHelp(boxes));
    m_onlyImage->setToolTip(onlyImageHelp(onlyImage));
}

void GridLookButtons::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SymbolDrawing::white(0.06));
    painter.drawRoundedRect(QRectF(rect()), 7, 7);
}
