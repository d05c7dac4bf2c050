/*
 * Turns design symbol names into pictures drawn with the Material Icons font. glyph() finds the
 * ligature, font() provides the typeface and pixmap() paints the two together; icon() collects
 * pixmaps for two screen densities.
 */
#include "views/Symbol.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace {

// Design symbol name -> Material Icons ligature. Keep the rows in alphabetical order.
const QHash<QString, QString> &symbolTable()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("folder"), QStringLiteral("folder_open")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder")},
        {QStringLiteral("gearshape"), QStringLiteral("settings")},
        {QStringLiteral("lock.fill"), QStringLiteral("lock")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("photo"), QStringLiteral("image")},
        {QStringLiteral("photo.stack"), QStringLiteral("photo_library")},
        {QStringLiteral("xmark"), QStringLiteral("close")},
    };
    return table;
}

} // namespace

// An unlisted name gives an empty string, which pixmap() takes as its sign to draw an outline.
QString Symbol::glyph(const QString &designName)
{
    return symbolTable().value(designName);
}

QFont Symbol::font(int px)
{
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(px);
    // Without merging, Qt doesn't borrow glyphs from other fonts.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QPixmap Symbol::pixmap(const QString &designName, const QColor &color, int px,
                       qreal devicePixelRatio)
{
    // Sized in device pixels but painted in logical ones: 18 at ratio 2 makes a 36 by 36 pixmap.
    QPixmap pixmap(QSize(px, px) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color);
    const QString text = glyph(designName);
    if (text.isEmpty()) {
        // The half-pixel inset centres the one-pixel outline on the pixels, from 0.5 to 17.5 for a
        // size of 18.
        painter.drawRect(QRectF(0.5, 0.5, px - 1.0, px - 1.0));
        return pixmap;
    }
    painter.setFont(font(px));
    painter.drawText(QRect(0, 0, px, px), Qt::AlignCenter, text);
    return pixmap;
}

QIcon Symbol::icon(const QString &designName, const QColor &color, int px)
{
    QIcon icon;
    icon.addPixmap(pixmap(designName, color, px, 1.0));
    icon.addPixmap(pixmap(designName, color, px, 2.0));
    return icon;
}
