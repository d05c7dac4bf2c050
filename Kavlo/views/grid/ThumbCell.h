#pragma once

#include "model/ThumbField.h"
#include "model/BrowseMode.h"
#include "views/grid/ThumbSettings.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Photo;
class QFont;
class QPainter;

// One photo of the grid as it is drawn: the picture scaled into a box derived from the grid's
// thumbnail size, the badges over it, the caption lines under it, the colour-label strip, the
// name row, the tile behind the cell and the selection frame around it. The grid's delegate
// paints every cell through here, so a cell is never a widget of its own.
//
// Lengths are in points (the widgets' logical pixels); "rounded" is to the nearest whole number,
// halves away from zero.
class ThumbCell final
{
public:
    ThumbCell() = delete;

    // The ten stored settings every cell reads ("showThumbNames", "thumbLine1"...).
    using Settings = ThumbSettings::Values;

    // Where everything of a cell goes, relative to the cell's top-left corner.
    struct Geometry
    {
        double size = 0; // the nominal thumbnail size
        double innerWidth = 0; // w = size - 8
        double boxHeight = 0; // b = 0.75 (size - 8), rounded
        double aspect = 1.5; // a, width over height of the picture
        double pictureWidth = 0; // pw = min(b a, w)
        double pictureHeight = 0; // ph = pw / a
        double inset = 0; // x = (w - pw) / 2, rounded
        int lines = 0; // n, caption lines shown
        double lineHeight = 0; // l = infoFont + 3, rounded
        double captionHeight = 0; // c = 0 for no line, else n l + 3 + (n - 1)
        double width = 0; // size + 8
        double height = 0; // b + c + 34

        QRectF picture; // pw x ph, standing on the bottom of the box, right above the captions
        QRectF box; // the w x b box the picture is fitted into
        QRectF strip; // the colour-label strip, (size - 12) x 6
        QRectF nameRow; // size x 14, its content inset by 4 on both sides

        // Caption line `index` (0 to lines - 1): w x l.
        QRectF captionLine(int index) const;
    };

    // What stands in the picture frame: the picture, the spinner while it is on its way, or the
    // sign that the file gives no picture at all (empty, cut short, of a kind that cannot be
    // decoded).
    enum class PictureState { loading, shown, unreadable };

    // The text of a cell whose file gives no picture.
    static QString unreadableText();

    // What a cell looks like besides its photo and its settings.
    struct Look
    {
        bool isCurrent = false;
        bool isSelected = false;
        BrowseMode browseMode = BrowseMode::folder;
        // The photo was sent to an upload server.
        bool sent = false;
        // Angle of the placeholder's spinner, in degrees; negative: no spinner (it is drawn
        // over the cell with paintSpinner()).
        int spinnerAngle = 0;
        // No picture will come: the frame says the file cannot be read instead of spinning.
        bool unreadable = false;
    };

    // The cell's geometry for a size, a number of caption lines, their font size and the
    // picture's aspect.
    static Geometry geometry(double size, int lines, double infoFont, double aspect);
    // The cell's height alone: every cell of a grid has the same one.
    static double height(double size, int lines, double infoFont);
    // The aspect a cell lays its picture out with: the picture's own when one is shown, else the
    // photo's oriented size, else 1.5 (3:2 landscape).
    static double aspect(QSize picture, const Photo &photo);

    // The caption fields shown: none while the data is off or "Solo imagen" is on; otherwise
    // lines 1 to 4 that name a field other than none, in order (a field may come twice).
    static QList<ThumbField> infoLines(const Settings &settings);
    // The texts of the caption lines for a photo: a line whose field has no value is a single
    // space, so that it keeps its height.
    static QStringList captionTexts(const QList<ThumbField> &lines, const Photo &photo);
    // Calls `changed` whenever `photo` changes what its caption lines, badges or name row show,
    // until `context` goes. Its picture (preview file, turn) is not among these.
    static void followCaptions(
        const Photo &photo, const QObject *context, const std::function<void()> &changed);
    // The part of a badge ("CR3+JPG") that names the second file ("+JPG"); nothing without a
    // "+" or with nothing after it.
    static std::optional<QString> pairSuffix(const QString &badge);
    // The tooltip of the pair suffix: "Esta imagen tiene dos archivos: CR3 y JPG".
    static QString pairToolTip(const QString &badge);
    // Whether the photo is a video: its main file's extension, lower-cased, is a video's.
    static bool isVideo(const Photo &photo);

    // Draws the cell with its top-left corner at `origin`. `picture` is the picture already
    // scaled to the picture frame (null: the placeholder, or the unreadable sign when the look
    // says so); `captions` are the caption texts.
    static void paint(QPainter &painter, QPointF origin, const Geometry &geometry,
        const Photo &photo, const QPixmap &picture, const QStringList &captions,
        const Settings &settings, const Look &look);

    // The placeholder's spinner, centred in the picture frame (in the painter's coordinates).
    static void paintSpinner(QPainter &painter, const QRectF &frame, int angle);

    // The tooltip of the point (relative to the cell's top-left corner): a badge's, the name's in
    // the tree and results views, the pair suffix's, or the unreadable sign's; empty where there
    // is none.
    static QString toolTipAt(QPointF point, const Geometry &geometry, const Photo &photo,
        const Settings &settings, const Look &look);

    // One caption line in `area`, with the painter's pen: shrunk down to 80 % of its size when
    // it is too wide, then cut short at its end.
    static void drawCaption(
        QPainter &painter, const QRectF &area, const QString &text, const QFont &font);

    // The colours of the cells.
    static QColor tileFill();
    static QColor starColor();
    // The fonts of the cells, at a size in the cells' own points (logical pixels, as every
    // length here). The cell's rows are laid out from these sizes (a caption line is its size
    // plus 3), so the text keeps to the same unit: in desktop points, 4/3 of a pixel at 96 dpi,
    // every line would be taller than its row.
    static QFont font(const QFont &base, double points, int weight);

    // The pieces of the name row as drawn, laid out from its leading edge (relative to the
    // cell's top-left corner).
    struct NameRow
    {
        // The name as drawn (possibly shortened); in the tree and results views `prefix` is the
        // part that names the folder, drawn dimmer.
        QString name;
        QString prefix;
        QRectF nameRect;
        QString nameToolTip;
        std::optional<QString> suffix;
        QRectF suffixRect;
        // The stars, or where they would shorten the name, their count and one star ("4★").
        QString stars;
        QRectF starsRect;
    };
    static NameRow nameRow(
        const Geometry &geometry, const Photo &photo, const Settings &settings, const Look &look);

private:
    static NameRow nameRow(const Geometry &geometry, const Photo &photo, const Settings &settings,
        const Look &look, const QFont &font);
};
