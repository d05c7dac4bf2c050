#include "views/bars/GridLookButtons.h"

#include "navigation/ui/SymbolDrawing.h"
#include "platform/prefs/Preferences.h"
#include "views/common/Accent.h"

#include <QHBoxLayout>
#include <QPainter>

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
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accentColor());
            painter.drawRoundedRect(QRectF(rect()), 5, 5);
        }
        SymbolDrawing::draw(painter, m_symbol, rect(),
            isChecked() ? QColor(Qt::white) : SymbolDrawing::white(0.55), 13);
    }

private:
    QString m_symbol;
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
    // A click flips the stored setting; the buttons show what is stored.
    connect(m_boxes, &QAbstractButton::clicked, this, [this] {
        m_preferences.setValue(kBoxes, !m_preferences.boolValue(kBoxes).value_or(true));
    });
    connect(m_onlyImage, &QAbstractButton::clicked, this, [this] {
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
    m_boxes->setChecked(boxes);
    m_onlyImage->setChecked(onlyImage);
    m_boxes->setToolTip(boxesHelp(boxes));
    m_onlyImage->setToolTip(onlyImageHelp(onlyImage));
    m_boxes->update();
    m_onlyImage->update();
}

void GridLookButtons::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SymbolDrawing::white(0.06));
    painter.drawRoundedRect(QRectF(rect()), 7, 7);
}
