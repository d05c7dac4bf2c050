#include "views/common/SettingsHeader.h"

#include "settings/Palette.h"
#include "views/common/ControlColors.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int kBadgeSide = 30;

// The rounded square behind the symbol, filled with the accent at 0.16, the symbol in the accent.
class Badge final : public QWidget
{
public:
    Badge(const QString &symbol, QWidget *parent)
        : QWidget(parent)
        , m_symbol(symbol)
    {
        setFixedSize(kBadgeSide, kBadgeSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(Palette::accent(), 0.16));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        // The symbol is 14 points tall, drawn at the screen's size for them.
        const int px = SymbolDrawing::pixels(14);
        const QPixmap glyph = Symbol::pixmap(m_symbol, Palette::accent(), px, devicePixelRatioF());
        painter.drawPixmap((width() - px) / 2, (height() - px) / 2, glyph);
    }

private:
    QString m_symbol;
};

} // namespace

SettingsHeader::SettingsHeader(
    const QString &title, const std::optional<QString> &icon, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_symbol(icon ? *icon : symbolFor(title))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 4);
    layout->setSpacing(10);
    layout->addWidget(new Badge(m_symbol, this), 0, Qt::AlignVCenter);
    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setTextFormat(Qt::PlainText);
    QFont font = m_titleLabel->font();
    font.setPointSizeF(16);
    font.setWeight(QFont::DemiBold);
    font.setCapitalization(QFont::MixedCase);
    m_titleLabel->setFont(font);
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, Palette::accentLight());
    m_titleLabel->setPalette(palette);
    layout->addWidget(m_titleLabel, 0, Qt::AlignVCenter);
    layout->addStretch(1);
}

QString SettingsHeader::symbolFor(const QString &title)
{
    return symbolTable().value(title, QStringLiteral("slider.horizontal.3"));
}

const QHash<QString, QString> &SettingsHeader::symbolTable()
{
    static const QHash<QString, QString> table = {
        { QStringLiteral("Al abrir la app"), QStringLiteral("power") },
        { QStringLiteral("Marcado"), QStringLiteral("checkmark.circle.fill") },
        { QStringLiteral("Carpeta vigilada"), QStringLiteral("eye.fill") },
        { QStringLiteral("Arrastrar imágenes fuera de Kavlo"), QStringLiteral("hand.draw.fill") },
        { QStringLiteral("Orden de las imágenes"), QStringLiteral("arrow.up.arrow.down") },
        { QStringLiteral("Ráfagas y nitidez"), QStringLiteral("square.stack.3d.down.right.fill") },
        { QStringLiteral("Etiqueta de color"), QStringLiteral("circle.lefthalf.filled") },
        { QStringLiteral("Fondo"), QStringLiteral("rectangle.fill") },
        { QStringLiteral("Información"), QStringLiteral("info.circle.fill") },
        { QStringLiteral("Zoom"), QStringLiteral("plus.magnifyingglass") },
        { QStringLiteral("Medidor de velocidad"), QStringLiteral("speedometer") },
        { QStringLiteral("Vista previa"), QStringLiteral("photo.fill") },
        { QStringLiteral("Caché en disco"), QStringLiteral("internaldrive.fill") },
        { QStringLiteral("Copiar y mover"), QStringLiteral("doc.on.doc.fill") },
        { QStringLiteral("Importar"), QStringLiteral("sdcard.fill") },
        { QStringLiteral("Papelera"), QStringLiteral("trash.fill") },
        { QStringLiteral("Destinos recientes"), QStringLiteral("clock.arrow.circlepath") },
        { QStringLiteral("Favoritos de la columna de carpetas"), QStringLiteral("star.fill") },
        { QStringLiteral("Tamaño"), QStringLiteral("arrow.up.left.and.arrow.down.right") },
        { QStringLiteral("Plantillas rápidas"), QStringLiteral("rectangle.stack.fill") },
        { QStringLiteral("Texto"), QStringLiteral("textformat") },
        { QStringLiteral("Combinaciones"), QStringLiteral("square.on.square") },
        { QStringLiteral("Archivo"), QStringLiteral("doc.fill") },
        { QStringLiteral("Exposición"), QStringLiteral("camera.aperture") },
        { QStringLiteral("Cámara"), QStringLiteral("camera.fill") },
        { QStringLiteral("Fecha y hora"), QStringLiteral("calendar") },
        { QStringLiteral("Descripción (IPTC)"), QStringLiteral("text.quote") },
        { QStringLiteral("Marcas y análisis de Kavlo"), QStringLiteral("wand.and.stars") },
        { QStringLiteral("Ver"), QStringLiteral("eye.fill") },
        { QStringLiteral("Navegar"), QStringLiteral("arrow.left.and.right") },
        { QStringLiteral("Comparar"), QStringLiteral("rectangle.split.2x1.fill") },
        { QStringLiteral("Marcar"), QStringLiteral("tag.fill") },
        { QStringLiteral("Seleccionar"), QStringLiteral("checkmark.square.fill") },
        { QStringLiteral("Buscar"), QStringLiteral("magnifyingglass") },
        { QStringLiteral("Archivos"), QStringLiteral("folder.fill") },
        { QStringLiteral("Vista grande"), QStringLiteral("photo.fill") },
        { QStringLiteral("Miniaturas"), QStringLiteral("square.grid.2x2.fill") },
        { QStringLiteral("Zoom y vista grande"), QStringLiteral("plus.magnifyingglass") },
    };
    return table;
}
