#include "views/common/Symbol.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace {

// Design symbol name -> Material Icons ligature. Keep the rows in alphabetical order.
const QHash<QString, QString> &symbolTable()
{
    static const QHash<QString, QString> table = {
        { QStringLiteral("arrow.clockwise"), QStringLiteral("refresh") },
        { QStringLiteral("arrow.clockwise.icloud.fill"), QStringLiteral("backup") },
        { QStringLiteral("arrow.counterclockwise"), QStringLiteral("replay") },
        { QStringLiteral("arrow.down"), QStringLiteral("arrow_downward") },
        { QStringLiteral("arrow.down.app.fill"), QStringLiteral("system_update") },
        { QStringLiteral("arrow.down.circle"), QStringLiteral("arrow_circle_down") },
        { QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("fullscreen_exit") },
        { QStringLiteral("arrow.left.and.right"), QStringLiteral("swap_horiz") },
        { QStringLiteral("arrow.right"), QStringLiteral("arrow_forward") },
        { QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("sync") },
        { QStringLiteral("arrow.turn.down.right"), QStringLiteral("subdirectory_arrow_right") },
        { QStringLiteral("arrow.up"), QStringLiteral("arrow_upward") },
        { QStringLiteral("arrow.up.arrow.down"), QStringLiteral("import_export") },
        { QStringLiteral("arrow.up.arrow.down.square.fill"), QStringLiteral("import_export") },
        { QStringLiteral("arrow.up.circle"), QStringLiteral("arrow_circle_up") },
        { QStringLiteral("arrow.up.forward.app"), QStringLiteral("open_in_new") },
        { QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("fullscreen") },
        { QStringLiteral("arrow.uturn.backward"), QStringLiteral("undo") },
        { QStringLiteral("bolt.fill"), QStringLiteral("bolt") },
        { QStringLiteral("bolt.horizontal.circle"), QStringLiteral("offline_bolt") },
        { QStringLiteral("bookmark"), QStringLiteral("bookmark_border") },
        { QStringLiteral("bookmark.fill"), QStringLiteral("bookmark") },
        { QStringLiteral("books.vertical"), QStringLiteral("library_books") },
        { QStringLiteral("brain"), QStringLiteral("psychology") },
        { QStringLiteral("briefcase"), QStringLiteral("work") },
        { QStringLiteral("c.circle"), QStringLiteral("copyright") },
        { QStringLiteral("cable.connector"), QStringLiteral("usb") },
        { QStringLiteral("calendar"), QStringLiteral("calendar_today") },
        { QStringLiteral("camera"), QStringLiteral("photo_camera") },
        { QStringLiteral("camera.aperture"), QStringLiteral("camera") },
        { QStringLiteral("camera.fill"), QStringLiteral("photo_camera") },
        { QStringLiteral("character.cursor.ibeam"), QStringLiteral("text_fields") },
        { QStringLiteral("character.textbox"), QStringLiteral("text_fields") },
        { QStringLiteral("chart.bar.xaxis"), QStringLiteral("bar_chart") },
        { QStringLiteral("checkmark"), QStringLiteral("check") },
        { QStringLiteral("checkmark.circle"), QStringLiteral("check_circle_outline") },
        { QStringLiteral("checkmark.circle.fill"), QStringLiteral("check_circle") },
        { QStringLiteral("checkmark.seal"), QStringLiteral("verified") },
        { QStringLiteral("checkmark.seal.fill"), QStringLiteral("verified") },
        { QStringLiteral("checkmark.square.fill"), QStringLiteral("check_box") },
        { QStringLiteral("chevron.compact.right"), QStringLiteral("chevron_right") },
        { QStringLiteral("chevron.down"), QStringLiteral("expand_more") },
        { QStringLiteral("chevron.left"), QStringLiteral("chevron_left") },
        { QStringLiteral("chevron.right"), QStringLiteral("chevron_right") },
        { QStringLiteral("circle.fill"), QStringLiteral("circle") },
        { QStringLiteral("circle.lefthalf.filled"), QStringLiteral("contrast") },
        { QStringLiteral("circle.slash"), QStringLiteral("block") },
        { QStringLiteral("clock"), QStringLiteral("schedule") },
        { QStringLiteral("clock.arrow.2.circlepath"), QStringLiteral("update") },
        { QStringLiteral("clock.arrow.circlepath"), QStringLiteral("history") },
        { QStringLiteral("clock.fill"), QStringLiteral("schedule") },
        { QStringLiteral("crop"), QStringLiteral("crop") },
        { QStringLiteral("crop.rotate"), QStringLiteral("crop_rotate") },
        { QStringLiteral("curlybraces"), QStringLiteral("data_object") },
        { QStringLiteral("cursorarrow"), QStringLiteral("north_west") },
        { QStringLiteral("desktopcomputer"), QStringLiteral("desktop_windows") },
        { QStringLiteral("doc"), QStringLiteral("description") },
        { QStringLiteral("doc.fill"), QStringLiteral("description") },
        { QStringLiteral("doc.on.clipboard"), QStringLiteral("content_paste") },
        { QStringLiteral("doc.on.doc"), QStringLiteral("content_copy") },
        { QStringLiteral("doc.on.doc.fill"), QStringLiteral("content_copy") },
        { QStringLiteral("doc.richtext"), QStringLiteral("article") },
        { QStringLiteral("doc.text"), QStringLiteral("description") },
        { QStringLiteral("doc.text.fill"), QStringLiteral("description") },
        { QStringLiteral("eject"), QStringLiteral("eject") },
        { QStringLiteral("eject.fill"), QStringLiteral("eject") },
        { QStringLiteral("envelope"), QStringLiteral("email") },
        { QStringLiteral("equal"), QStringLiteral("drag_handle") },
        { QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning") },
        { QStringLiteral("externaldrive"), QStringLiteral("usb") },
        { QStringLiteral("externaldrive.badge.xmark"), QStringLiteral("usb_off") },
        { QStringLiteral("externaldrive.fill"), QStringLiteral("usb") },
        { QStringLiteral("externaldrive.fill.badge.magnifyingglass"),
            QStringLiteral("saved_search") },
        { QStringLiteral("eye.fill"), QStringLiteral("visibility") },
        { QStringLiteral("eye.slash"), QStringLiteral("visibility_off") },
        { QStringLiteral("eye.slash.fill"), QStringLiteral("visibility_off") },
        { QStringLiteral("face.smiling"), QStringLiteral("face") },
        { QStringLiteral("figure.basketball"), QStringLiteral("sports_basketball") },
        { QStringLiteral("flag.checkered"), QStringLiteral("outlined_flag") },
        { QStringLiteral("flag.fill"), QStringLiteral("flag") },
        { QStringLiteral("folder"), QStringLiteral("folder_open") },
        { QStringLiteral("folder.badge.plus"), QStringLiteral("create_new_folder") },
        { QStringLiteral("folder.badge.questionmark"), QStringLiteral("manage_search") },
        { QStringLiteral("folder.fill"), QStringLiteral("folder") },
        { QStringLiteral("gearshape"), QStringLiteral("settings") },
        { QStringLiteral("gearshape.fill"), QStringLiteral("settings") },
        { QStringLiteral("hand.draw.fill"), QStringLiteral("gesture") },
        { QStringLiteral("hand.point.up.left"), QStringLiteral("touch_app") },
        { QStringLiteral("heart.fill"), QStringLiteral("favorite") },
        { QStringLiteral("heart.text.square"), QStringLiteral("favorite") },
        { QStringLiteral("heart.text.square.fill"), QStringLiteral("favorite") },
        { QStringLiteral("house"), QStringLiteral("home") },
        { QStringLiteral("info.circle"), QStringLiteral("info_outline") },
        { QStringLiteral("info.circle.fill"), QStringLiteral("info") },
        { QStringLiteral("internaldrive"), QStringLiteral("storage") },
        { QStringLiteral("internaldrive.fill"), QStringLiteral("storage") },
        { QStringLiteral("keyboard.fill"), QStringLiteral("keyboard") },
        { QStringLiteral("laptopcomputer.and.arrow.down"), QStringLiteral("laptop") },
        { QStringLiteral("level"), QStringLiteral("straighten") },
        { QStringLiteral("lightbulb"), QStringLiteral("lightbulb_outline") },
        { QStringLiteral("lightbulb.fill"), QStringLiteral("lightbulb") },
        { QStringLiteral("line.3.horizontal.decrease.circle"), QStringLiteral("filter_list") },
        { QStringLiteral("line.3.horizontal.decrease.circle.fill"), QStringLiteral("filter_alt") },
        { QStringLiteral("link"), QStringLiteral("link") },
        { QStringLiteral("link.badge.plus"), QStringLiteral("link_off") },
        { QStringLiteral("lock.circle.fill"), QStringLiteral("lock") },
        { QStringLiteral("lock.doc"), QStringLiteral("lock") },
        { QStringLiteral("lock.fill"), QStringLiteral("lock") },
        { QStringLiteral("lock.shield"), QStringLiteral("security") },
        { QStringLiteral("magnifyingglass"), QStringLiteral("search") },
        { QStringLiteral("magnifyingglass.circle"), QStringLiteral("manage_search") },
        { QStringLiteral("magnifyingglass.circle.fill"), QStringLiteral("saved_search") },
        { QStringLiteral("map"), QStringLiteral("map") },
        { QStringLiteral("map.fill"), QStringLiteral("map") },
        { QStringLiteral("mappin"), QStringLiteral("place") },
        { QStringLiteral("mappin.and.ellipse"), QStringLiteral("place") },
        { QStringLiteral("mappin.circle.fill"), QStringLiteral("location_on") },
        { QStringLiteral("menubar.dock.rectangle"), QStringLiteral("desktop_windows") },
        { QStringLiteral("minus"), QStringLiteral("remove") },
        { QStringLiteral("minus.circle"), QStringLiteral("remove_circle_outline") },
        { QStringLiteral("moon.stars"), QStringLiteral("nights_stay") },
        { QStringLiteral("newspaper"), QStringLiteral("newspaper") },
        { QStringLiteral("number"), QStringLiteral("tag") },
        { QStringLiteral("number.square"), QStringLiteral("tag") },
        { QStringLiteral("paintpalette.fill"), QStringLiteral("palette") },
        { QStringLiteral("paperplane"), QStringLiteral("send") },
        { QStringLiteral("paperplane.fill"), QStringLiteral("send") },
        { QStringLiteral("pause.fill"), QStringLiteral("pause") },
        { QStringLiteral("pencil"), QStringLiteral("edit") },
        { QStringLiteral("pencil.line"), QStringLiteral("edit") },
        { QStringLiteral("person.2"), QStringLiteral("people") },
        { QStringLiteral("person.2.crop.square.stack"), QStringLiteral("groups") },
        { QStringLiteral("person.crop.circle"), QStringLiteral("account_circle") },
        { QStringLiteral("person.crop.circle.badge.checkmark"), QStringLiteral("how_to_reg") },
        { QStringLiteral("person.crop.circle.badge.questionmark"),
            QStringLiteral("person_search") },
        { QStringLiteral("person.crop.rectangle.stack"), QStringLiteral("recent_actors") },
        { QStringLiteral("person.crop.square"), QStringLiteral("account_box") },
        { QStringLiteral("person.text.rectangle"), QStringLiteral("badge") },
        { QStringLiteral("photo"), QStringLiteral("image") },
        { QStringLiteral("photo.badge.exclamationmark"), QStringLiteral("broken_image") },
        { QStringLiteral("photo.fill"), QStringLiteral("image") },
        { QStringLiteral("photo.on.rectangle"), QStringLiteral("photo_library") },
        { QStringLiteral("photo.on.rectangle.angled"), QStringLiteral("collections") },
        { QStringLiteral("photo.stack"), QStringLiteral("photo_library") },
        { QStringLiteral("play.fill"), QStringLiteral("play_arrow") },
        { QStringLiteral("plus"), QStringLiteral("add") },
        { QStringLiteral("plus.circle.fill"), QStringLiteral("add_circle") },
        { QStringLiteral("plus.magnifyingglass"), QStringLiteral("zoom_in") },
        { QStringLiteral("plus.square.on.square"), QStringLiteral("library_add") },
        { QStringLiteral("point.topleft.down.to.point.bottomright.curvepath"),
            QStringLiteral("timeline") },
        { QStringLiteral("power"), QStringLiteral("power_settings_new") },
        { QStringLiteral("questionmark"), QStringLiteral("question_mark") },
        { QStringLiteral("questionmark.circle"), QStringLiteral("help_outline") },
        { QStringLiteral("rectangle"), QStringLiteral("crop_landscape") },
        { QStringLiteral("rectangle.fill"), QStringLiteral("rectangle") },
        { QStringLiteral("rectangle.portrait"), QStringLiteral("crop_portrait") },
        { QStringLiteral("rectangle.split.2x1"), QStringLiteral("vertical_split") },
        { QStringLiteral("rectangle.split.2x1.fill"), QStringLiteral("vertical_split") },
        { QStringLiteral("rectangle.split.3x3"), QStringLiteral("grid_on") },
        { QStringLiteral("rectangle.stack"), QStringLiteral("layers") },
        { QStringLiteral("rectangle.stack.fill"), QStringLiteral("layers") },
        { QStringLiteral("rotate.left"), QStringLiteral("rotate_left") },
        { QStringLiteral("rotate.right"), QStringLiteral("rotate_right") },
        { QStringLiteral("scope"), QStringLiteral("track_changes") },
        { QStringLiteral("sdcard"), QStringLiteral("sd_card") },
        { QStringLiteral("sdcard.fill"), QStringLiteral("sd_card") },
        { QStringLiteral("server.rack"), QStringLiteral("dns") },
        { QStringLiteral("shippingbox"), QStringLiteral("inventory_2") },
        { QStringLiteral("shippingbox.fill"), QStringLiteral("inventory_2") },
        // The font's panel is on the right: the left one is drawn mirrored (drawGlyph).
        { QStringLiteral("sidebar.left"), QStringLiteral("view_sidebar") },
        { QStringLiteral("sidebar.right"), QStringLiteral("view_sidebar") },
        { QStringLiteral("slash.circle"), QStringLiteral("block") },
        { QStringLiteral("slider.horizontal.3"), QStringLiteral("tune") },
        { QStringLiteral("sparkles"), QStringLiteral("auto_awesome") },
        { QStringLiteral("speedometer"), QStringLiteral("speed") },
        { QStringLiteral("square.and.arrow.down"), QStringLiteral("file_download") },
        { QStringLiteral("square.and.arrow.up"), QStringLiteral("ios_share") },
        { QStringLiteral("square.dashed"), QStringLiteral("crop_free") },
        { QStringLiteral("square.grid.2x2"), QStringLiteral("grid_view") },
        { QStringLiteral("square.grid.2x2.fill"), QStringLiteral("grid_view") },
        { QStringLiteral("square.grid.3x3"), QStringLiteral("apps") },
        { QStringLiteral("square.grid.3x3.fill"), QStringLiteral("apps") },
        { QStringLiteral("square.on.square"), QStringLiteral("filter_none") },
        { QStringLiteral("square.stack"), QStringLiteral("filter_none") },
        { QStringLiteral("square.stack.3d.down.right"), QStringLiteral("burst_mode") },
        { QStringLiteral("square.stack.3d.down.right.fill"), QStringLiteral("burst_mode") },
        { QStringLiteral("squareshape.split.2x2"), QStringLiteral("window") },
        { QStringLiteral("star"), QStringLiteral("star_border") },
        { QStringLiteral("star.circle.fill"), QStringLiteral("stars") },
        { QStringLiteral("star.fill"), QStringLiteral("star") },
        { QStringLiteral("star.leadinghalf.filled"), QStringLiteral("star_half") },
        { QStringLiteral("tag"), QStringLiteral("sell") },
        { QStringLiteral("tag.fill"), QStringLiteral("sell") },
        { QStringLiteral("text.alignleft"), QStringLiteral("format_align_left") },
        { QStringLiteral("text.badge.checkmark"), QStringLiteral("playlist_add_check") },
        { QStringLiteral("text.badge.xmark"), QStringLiteral("format_clear") },
        { QStringLiteral("text.below.photo"), QStringLiteral("subtitles") },
        { QStringLiteral("text.magnifyingglass"), QStringLiteral("find_in_page") },
        { QStringLiteral("text.quote"), QStringLiteral("format_quote") },
        { QStringLiteral("textformat"), QStringLiteral("text_fields") },
        { QStringLiteral("timer"), QStringLiteral("timer") },
        { QStringLiteral("trash"), QStringLiteral("delete_outline") },
        { QStringLiteral("trash.fill"), QStringLiteral("delete") },
        { QStringLiteral("triangle.fill"), QStringLiteral("warning") },
        { QStringLiteral("viewfinder"), QStringLiteral("filter_center_focus") },
        { QStringLiteral("wand.and.stars"), QStringLiteral("auto_fix_high") },
        { QStringLiteral("wifi"), QStringLiteral("wifi") },
        { QStringLiteral("xmark"), QStringLiteral("close") },
        { QStringLiteral("xmark.circle.fill"), QStringLiteral("cancel") },
    };
    return table;
}

} // namespace

QString Symbol::glyph(const QString &designName)
{
    return symbolTable().value(designName);
}

QFont Symbol::font(int px)
{
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(px);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

void Symbol::drawGlyph(QPainter &painter, const QString &designName, const QRectF &box, int px)
{
    painter.save();
    painter.setFont(font(px));
    if (designName == QLatin1String("sidebar.left")) {
        const double centre = box.center().x();
        painter.translate(centre, 0);
        painter.scale(-1, 1);
        painter.translate(-centre, 0);
    }
    painter.drawText(box, Qt::AlignCenter, glyph(designName));
    painter.restore();
}

QPixmap Symbol::pixmap(
    const QString &designName, const QColor &color, int px, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(px, px) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color);
    const QString text = glyph(designName);
    if (text.isEmpty()) {
        painter.drawRect(QRectF(0.5, 0.5, px - 1.0, px - 1.0));
        return pixmap;
    }
    drawGlyph(painter, designName, QRectF(0, 0, px, px), px);
    return pixmap;
}

QIcon Symbol::icon(const QString &designName, const QColor &color, int px)
{
    QIcon icon;
    icon.addPixmap(pixmap(designName, color, px, 1.0));
    icon.addPixmap(pixmap(designName, color, px, 2.0));
    return icon;
}
