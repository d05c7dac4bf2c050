// The thumbnail cell: its geometry for sizes, caption lines and picture shapes; the caption lines
// the settings ask for; the pair suffix, the duration text; the badges, their texts' fonts and
// tooltips over a picture.

#include "GridTestSupport.h"

#include "model/PhotoMeta.h"
#include "platform/colors/SystemColors.h"
#include "upload/UploadStore.h"
#include "views/grid/ThumbBadges.h"
#include "views/grid/ThumbCell.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using Kind = ThumbBadge::Kind;

ThumbCell::Settings settingsWith(
    const QList<ThumbField> &lines, bool showInfo = true, bool onlyImage = false)
{
    ThumbCell::Settings settings;
    settings.lines = lines;
    settings.showThumbInfo = showInfo;
    settings.onlyImage = onlyImage;
    return settings;
}

QList<Kind> kinds(const QList<ThumbBadge> &badges)
{
    QList<Kind> out;
    for (const ThumbBadge &badge : badges)
        out.append(badge.kind);
    return out;
}

// A paint device that keeps each text drawn on it with the font it was drawn in, and draws nothing.
class TextRecorder final : public QPaintDevice
{
public:
    struct Text
    {
        QString text;
        QFont font;
    };

    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QList<Text> &texts() const { return m_engine.texts; }
    // The font of the text drawn as `text`; none when it was not drawn.
    std::optional<QFont> fontOf(const QString &text) const
    {
        for (const Text &drawn : texts()) {
            if (drawn.text == text)
                return drawn.font;
        }
        return std::nullopt;
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 400;
        case PdmWidthMM:
        case PdmHeightMM:
            return 106;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine final : public QPaintEngine
    {
    public:
        Engine()
            : QPaintEngine(QPaintEngine::AllFeatures)
        { }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override { }
        void drawPath(const QPainterPath &) override { }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
        void drawTextItem(const QPointF &, const QTextItem &item) override
        {
            texts.append({ item.text(), item.font() });
        }
        Type type() const override { return QPaintEngine::User; }

        QList<Text> texts;
    };

    mutable Engine m_engine;
};

class ThumbCellTest : public ViewsTest
{
protected:
    static std::shared_ptr<Photo> video(const QString &name, std::optional<double> duration)
    {
        std::shared_ptr<Photo> made = photo(name);
        PhotoMeta meta;
        meta.duration = duration;
        made->setMeta(meta);
        return made;
    }

    static std::shared_ptr<Photo> sized(const QString &name, int width, int height)
    {
        std::shared_ptr<Photo> made = photo(name);
        PhotoMeta meta;
        meta.width = width;
        meta.height = height;
        made->setMeta(meta);
        return made;
    }
};

} // namespace

TEST_F(ThumbCellTest, GeometryFollowsSizeCaptionLinesAndAspect)
{
    struct Case
    {
        const char *name;
        double size;
        int lines;
        double font;
        double aspect;
        // w, b, l, c, cell width, cell height, pw, ph, inset
        double expected[9];
    };
    const Case cases[] = {
        { "default 3:2", 170, 1, 9.5, 1.5, { 162, 122, 13, 16, 178, 172, 162, 108, 0 } },
        { "default 2:3", 170, 1, 9.5, 2.0 / 3, { 162, 122, 13, 16, 178, 172, 81.3333, 122, 40 } },
        { "default square", 170, 1, 9.5, 1, { 162, 122, 13, 16, 178, 172, 122, 122, 20 } },
        { "no caption lines", 170, 0, 9.5, 1.5, { 162, 122, 13, 0, 178, 156, 162, 108, 0 } },
        { "four lines", 170, 4, 9.5, 1.5, { 162, 122, 13, 58, 178, 214, 162, 108, 0 } },
        { "two lines, font 12", 250, 2, 12, 1.5, { 242, 182, 15, 34, 258, 250, 242, 161.3333, 0 } },
        { "panorama", 170, 1, 9.5, 4, { 162, 122, 13, 16, 178, 172, 162, 40.5, 0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ThumbCell::Geometry g = ThumbCell::geometry(c.size, c.lines, c.font, c.aspect);
        const double got[9] = { g.innerWidth, g.boxHeight, g.lineHeight, g.captionHeight, g.width,
            g.height, g.pictureWidth, g.pictureHeight, g.inset };
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(got[i], c.expected[i], 0.001) << "value " << i;
        // The picture stands on the bottom of its box, right above the captions, centred in w.
        EXPECT_NEAR(g.picture.bottom(), g.box.bottom(), 0.001);
        EXPECT_NEAR(g.picture.left(), g.box.left() + g.inset, 0.001);
        EXPECT_NEAR(g.box.left(), 8, 0.001);
        // Strip and name row close the cell: 3 + 6 + 3 + 14 + 4 below the captions.
        EXPECT_NEAR(g.strip.width(), c.size - 12, 0.001);
        EXPECT_NEAR(g.strip.top(), 4 + g.boxHeight + g.captionHeight + 3, 0.001);
        EXPECT_NEAR(g.nameRow.bottom() + 4, g.height, 0.001);
        if (c.lines > 0) {
            EXPECT_NEAR(g.captionLine(0).top(), g.box.bottom() + 3, 0.001);
            EXPECT_NEAR(g.captionLine(c.lines - 1).bottom() + 3, g.strip.top(), 0.001);
        }
    }
}

TEST_F(ThumbCellTest, AspectComesFromThePictureThenTheOrientedSizeThenThreeToTwo)
{
    const std::shared_ptr<Photo> portrait = sized(QStringLiteral("p.jpg"), 4000, 6000);
    EXPECT_DOUBLE_EQ(ThumbCell::aspect(QSize(300, 100), *portrait), 3.0);
    EXPECT_DOUBLE_EQ(ThumbCell::aspect(QSize(), *portrait), 4000.0 / 6000.0);
    // A quarter turn turns the recorded size too.
    portrait->setRotation(1);
    EXPECT_DOUBLE_EQ(ThumbCell::aspect(QSize(), *portrait), 6000.0 / 4000.0);
    EXPECT_DOUBLE_EQ(ThumbCell::aspect(QSize(), *photo(QStringLiteral("none.jpg"))), 1.5);
    // A picture of height 0 is no picture.
    EXPECT_DOUBLE_EQ(ThumbCell::aspect(QSize(10, 0), *photo(QStringLiteral("none.jpg"))), 1.5);
}

TEST_F(ThumbCellTest, InfoLinesSkipNoneAndUnknownFieldsAndFollowTheSwitches)
{
    using F = ThumbField;
    struct Case
    {
        const char *name;
        ThumbCell::Settings settings;
        QList<ThumbField> expected;
    };
    const Case cases[] = {
        { "defaults", settingsWith({ F::dimsSize, F::none, F::none, F::none }), { F::dimsSize } },
        { "gaps close up", settingsWith({ F::none, F::iso, F::none, F::camera }),
            { F::iso, F::camera } },
        { "a field twice", settingsWith({ F::iso, F::iso, F::none, F::none }), { F::iso, F::iso } },
        { "all none", settingsWith({ F::none, F::none, F::none, F::none }), {} },
        { "data off", settingsWith({ F::dimsSize, F::iso, F::none, F::none }, false), {} },
        { "only image", settingsWith({ F::dimsSize, F::iso, F::none, F::none }, true, true), {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThumbCell::infoLines(c.settings), c.expected);
    }

    // The stored settings: a text that names no field (another version's) is skipped.
    m_prefs->setValue(QStringLiteral("thumbLine1"), QStringLiteral("noSuchField"));
    m_prefs->setValue(QStringLiteral("thumbLine2"), QStringLiteral("iso"));
    EXPECT_EQ(ThumbCell::infoLines(ThumbCell::Settings::read(*m_prefs)), QList<F> { F::iso });
    m_prefs->remove(QStringLiteral("thumbLine1"));
    m_prefs->remove(QStringLiteral("thumbLine2"));
    EXPECT_EQ(ThumbCell::infoLines(ThumbCell::Settings::read(*m_prefs)), QList<F> { F::dimsSize });
}

TEST_F(ThumbCellTest, CaptionWithoutAValueKeepsItsLine)
{
    const std::shared_ptr<Photo> bare = photo(QStringLiteral("a.jpg"));
    const QStringList texts
        = ThumbCell::captionTexts({ ThumbField::iso, ThumbField::typeSize }, *bare);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts.at(0), QStringLiteral(" "));
    EXPECT_EQ(texts.at(1), *ThumbFields::text(ThumbField::typeSize, *bare));
}

TEST_F(ThumbCellTest, PairSuffixAndItsToolTip)
{
    struct Case
    {
        QString badge;
        std::optional<QString> suffix;
    };
    const Case cases[] = {
        { QStringLiteral("CR3+JPG"), QStringLiteral("+JPG") },
        { QStringLiteral("NEF"), std::nullopt },
        { QStringLiteral("CR3+"), std::nullopt },
        { QStringLiteral("RAF+JPG+TIF"), QStringLiteral("+JPG+TIF") },
        { QString(), std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.badge.toStdString());
        EXPECT_EQ(ThumbCell::pairSuffix(c.badge), c.suffix);
    }
    EXPECT_EQ(ThumbCell::pairToolTip(QStringLiteral("CR3+JPG")),
        QStringLiteral("Esta imagen tiene dos archivos: CR3 y JPG"));
}

TEST_F(ThumbCellTest, FormatDurationRoundsHalvesAwayFromZero)
{
    const std::pair<double, const char *> cases[] = {
        { 0, "0:00" },
        { 59.4, "0:59" },
        { 59.5, "1:00" },
        { 599.5, "10:00" },
        { 3599.4, "59:59" },
        { 3599.6, "1:00:00" },
        { 3725, "1:02:05" },
        { 25 * 3600 + 61, "25:01:01" },
        { 0.49, "0:00" },
        // Outside what a video can be: no crash, no negative text.
        { -5, "0:00" },
        { std::nan(""), "0:00" },
    };
    for (const auto &[seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(formatDuration(seconds), QString::fromUtf8(text));
    }
    EXPECT_EQ(
        formatDuration(std::numeric_limits<double>::infinity()), QStringLiteral("100000000:00:00"));
}

TEST_F(ThumbCellTest, BadgesOverThePicture)
{
    const QRectF picture(8, 18, 162, 108);
    {
        SCOPED_TRACE("a video with its length: play symbol and duration, no burst");
        const std::shared_ptr<Photo> clip = video(QStringLiteral("clip.MOV"), 3725);
        clip->setBurstCount(5);
        clip->setBurstIndex(2);
        const QList<ThumbBadge> badges = ThumbBadges::layout(*clip, picture, false, false);
        EXPECT_EQ(kinds(badges), (QList<Kind> { Kind::play, Kind::duration }));
        EXPECT_EQ(badges.at(1).text, QStringLiteral("1:02:05"));
        // A quarter of the picture's width, at most 34.
        EXPECT_DOUBLE_EQ(badges.at(0).rect.width(), 34);
        EXPECT_EQ(badges.at(0).rect.center(), picture.center());
        EXPECT_DOUBLE_EQ(
            ThumbBadges::layout(*clip, QRectF(0, 0, 100, 60), false, false).at(0).rect.width(), 25);
        // Top trailing, 4 points in.
        EXPECT_DOUBLE_EQ(badges.at(1).rect.right(), picture.right() - 4);
        EXPECT_DOUBLE_EQ(badges.at(1).rect.top(), picture.top() + 4);
    }
    {
        SCOPED_TRACE("a video without a length shows its burst");
        const std::shared_ptr<Photo> clip = video(QStringLiteral("clip.mp4"), std::nullopt);
        clip->setBurstCount(3);
        clip->setBurstIndex(1);
        EXPECT_EQ(kinds(ThumbBadges::layout(*clip, picture, false, false)),
            (QList<Kind> { Kind::play, Kind::burst }));
    }
    {
        SCOPED_TRACE("the burst, the best frame");
        const std::shared_ptr<Photo> frame = photo(QStringLiteral("b.jpg"));
        frame->setBurstCount(5);
        frame->setBurstIndex(3);
        frame->setBurstBest(true);
        const QList<ThumbBadge> badges = ThumbBadges::layout(*frame, picture, false, false);
        ASSERT_EQ(kinds(badges), QList<Kind> { Kind::burst });
        EXPECT_EQ(badges.at(0).text, QStringLiteral("3/5"));
        EXPECT_TRUE(badges.at(0).best);
        EXPECT_EQ(badges.at(0).toolTip, QStringLiteral("Ráfaga de 5 imágenes · la más nítida"));
    }
    {
        SCOPED_TRACE("crop only while not selected; offline; new; sent");
        const std::shared_ptr<Photo> marked = photo(QStringLiteral("m.jpg"));
        marked->setCrop(CropSpec { 0.1, 0.1, 0.5, 0.5, 0 });
        marked->setOffline(true);
        marked->setNew(true);
        const QList<ThumbBadge> badges = ThumbBadges::layout(*marked, picture, false, true);
        EXPECT_EQ(
            kinds(badges), (QList<Kind> { Kind::sent, Kind::crop, Kind::offline, Kind::isNew }));
        EXPECT_EQ(badges.at(0).toolTip, QStringLiteral("Enviada por FTP"));
        EXPECT_EQ(badges.at(1).toolTip,
            QStringLiteral("Recortada en Kavlo (se aplica al exportar y al enviar)"));
        EXPECT_EQ(badges.at(2).toolTip, QStringLiteral("Disco «» no conectado"));
        EXPECT_EQ(badges.at(3).text, QStringLiteral("NUEVA"));
        EXPECT_EQ(badges.at(3).toolTip, QStringLiteral("Ha llegado con la carpeta abierta"));
        // Bottom centre, bottom leading.
        EXPECT_DOUBLE_EQ(badges.at(2).rect.center().x(), picture.center().x());
        EXPECT_DOUBLE_EQ(badges.at(3).rect.left(), picture.left() + 4);
        EXPECT_DOUBLE_EQ(badges.at(3).rect.bottom(), picture.bottom() - 4);
        marked->setVolumeName(QStringLiteral("Tarjeta <SD>"));
        EXPECT_EQ(ThumbBadges::layout(*marked, picture, true, false).at(0).toolTip,
            QStringLiteral("Disco «Tarjeta <SD>» no conectado"));
        EXPECT_EQ(kinds(ThumbBadges::layout(*marked, picture, true, false)),
            (QList<Kind> { Kind::offline, Kind::isNew }));
    }
    EXPECT_TRUE(
        ThumbBadges::layout(*photo(QStringLiteral("plain.jpg")), picture, false, false).isEmpty());
}

// The badges' texts as the cell draws them: the new badge heavy at 8.5 points, the duration and
// the burst semibold at 9.5; a text's capsule is measured in the font it is drawn in.
TEST_F(ThumbCellTest, BadgeTextsAreDrawnInTheirWeights)
{
    const std::shared_ptr<Photo> clip = video(QStringLiteral("clip.MOV"), 3725);
    clip->setNew(true);
    const std::shared_ptr<Photo> frame = photo(QStringLiteral("b.jpg"));
    frame->setBurstCount(5);
    frame->setBurstIndex(3);
    const ThumbCell::Settings settings = ThumbCell::Settings::read(*m_prefs);
    const ThumbCell::Geometry g = ThumbCell::geometry(170, 1, 9.5, 1.5);
    const struct
    {
        const Photo &photo;
        QString text;
        QFont::Weight weight;
        int pixels;
        bool capsule; // the text alone in its capsule
    } cases[] = {
        { *clip, QStringLiteral("NUEVA"), QFont::ExtraBold, 9, true },
        { *clip, QStringLiteral("1:02:05"), QFont::DemiBold, 10, true },
        { *frame, QStringLiteral("3/5"), QFont::DemiBold, 10, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TextRecorder device;
        {
            QPainter painter(&device);
            ThumbCell::paint(painter, QPointF(0, 0), g, c.photo, QPixmap(), {}, settings, {});
        }
        const std::optional<QFont> font = device.fontOf(c.text);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->weight(), c.weight);
        EXPECT_EQ(font->pixelSize(), c.pixels);
        if (!c.capsule)
            continue;
        const QList<ThumbBadge> badges = ThumbBadges::layout(c.photo, g.picture, false, false);
        const auto badge = std::find_if(badges.cbegin(), badges.cend(),
            [&c](const ThumbBadge &shown) { return shown.text == c.text; });
        ASSERT_NE(badge, badges.cend());
        EXPECT_DOUBLE_EQ(
            badge->rect.width(), std::ceil(QFontMetricsF(*font).horizontalAdvance(c.text)) + 10);
    }
}

TEST_F(ThumbCellTest, ToolTipsOfTheNameRow)
{
    ScannedItem item;
    item.url = QStringLiteral("/fotos/boda/IMG_7.CR3");
    item.previewURL = item.url;
    item.files = { item.url, QStringLiteral("/fotos/boda/IMG_7.JPG") };
    item.badge = QStringLiteral("CR3+JPG");
    const std::shared_ptr<Photo> pair = Photo::make(item);
    const ThumbCell::Settings settings = ThumbCell::Settings::read(*m_prefs);
    const ThumbCell::Geometry g = ThumbCell::geometry(170, 1, 9.5, 1.5);

    // The suffix sits after the name: find it by walking the row.
    ThumbCell::Look look;
    QString suffixTip;
    QString nameTip;
    for (double x = g.nameRow.left(); x < g.nameRow.right(); x += 1) {
        const QString tip
            = ThumbCell::toolTipAt(QPointF(x, g.nameRow.center().y()), g, *pair, settings, look);
        if (!tip.isEmpty())
            suffixTip = tip;
    }
    EXPECT_EQ(suffixTip, QStringLiteral("Esta imagen tiene dos archivos: CR3 y JPG"));

    // In the tree view the name's tooltip is the photo's folder.
    look.browseMode = BrowseMode::tree;
    nameTip = ThumbCell::toolTipAt(
        QPointF(g.nameRow.left() + 6, g.nameRow.center().y()), g, *pair, settings, look);
    EXPECT_EQ(nameTip, pair->dirPath());
    // Over the picture without badges: nothing.
    EXPECT_TRUE(ThumbCell::toolTipAt(g.picture.center(), g, *pair, settings, look).isEmpty());
}

TEST_F(ThumbCellTest, PaintingShowsTheLabelTheStarsAndTheSelectionFrame)
{
    const std::shared_ptr<Photo> rated = photo(QStringLiteral("r.jpg"), ColorClass::c1, 3);
    const ThumbCell::Settings settings = ThumbCell::Settings::read(*m_prefs);
    const ThumbCell::Geometry g = ThumbCell::geometry(170, 1, 9.5, 1.5);
    const auto render = [&](const ThumbCell::Look &look, const QPixmap &picture) {
        QImage image(int(g.width), int(g.height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        ThumbCell::paint(
            painter, QPointF(0, 0), g, *rated, picture, { QStringLiteral("x") }, settings, look);
        return image;
    };
    QPixmap picture(int(g.pictureWidth), int(g.pictureHeight));
    picture.fill(Qt::white);
    const QImage plain = render(ThumbCell::Look {}, picture);
    // The picture fills its frame.
    EXPECT_EQ(plain.pixelColor(g.picture.center().toPoint()), QColor(Qt::white));
    // The strip in the label's colour.
    const QColor strip = plain.pixelColor(g.strip.center().toPoint());
    EXPECT_GT(strip.red(), 150);
    EXPECT_LT(strip.green(), 120);
    // Yellow stars at the end of the name row.
    bool yellow = false;
    for (int x = int(g.nameRow.right()) - 30; x < int(g.nameRow.right()) - 2; ++x) {
        const QColor c = plain.pixelColor(x, int(g.nameRow.center().y()));
        yellow = yellow || (c.red() > 200 && c.green() > 150 && c.blue() < 100);
    }
    EXPECT_TRUE(yellow);

    ThumbCell::Look current;
    current.isSelected = true;
    current.isCurrent = true;
    const QImage framed = render(current, picture);
    // The frame: accent on the edge, where the unselected cell has the label-tinted tile.
    const QColor edge = framed.pixelColor(int(g.width / 2), 1);
    EXPECT_LT(edge.red(), 90);
    EXPECT_GT(edge.green(), 120);
    EXPECT_NE(edge, plain.pixelColor(int(g.width / 2), 1));
}

// The sent badge shows for a photo in the record of sent files of any upload server, and goes
// when that server's record is forgotten.
TEST_F(ThumbCellTest, TheSentBadgeFollowsTheRecordOfSentFiles)
{
    const std::shared_ptr<Photo> sent = photo(QStringLiteral("enviada.jpg"));
    const std::shared_ptr<Photo> other = photo(QStringLiteral("otra.jpg"));
    const QUuid server = QUuid::createUuid();
    UploadStore &store = UploadStore::shared();
    EXPECT_FALSE(ThumbBadges::isSent(*sent));
    store.markSent(*sent, server);
    EXPECT_TRUE(ThumbBadges::isSent(*sent));
    EXPECT_FALSE(ThumbBadges::isSent(*other));
    store.forgetSent(server);
    EXPECT_FALSE(ThumbBadges::isSent(*sent));
}

// The sent badge's disc is the desktop's green of the dark look, at 90 %, over the picture.
TEST_F(ThumbCellTest, TheSentBadgeStandsOnTheDesktopGreen)
{
    const std::shared_ptr<Photo> sent = photo(QStringLiteral("enviada.jpg"));
    const ThumbCell::Settings settings = ThumbCell::Settings::read(*m_prefs);
    const ThumbCell::Geometry g = ThumbCell::geometry(170, 1, 9.5, 1.5);
    ThumbCell::Look look;
    look.sent = true;
    QPixmap picture(int(g.pictureWidth), int(g.pictureHeight));
    picture.fill(Qt::black);
    QImage image(int(g.width), int(g.height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        ThumbCell::paint(
            painter, QPointF(0, 0), g, *sent, picture, { QStringLiteral("x") }, settings, look);
    }
    const QList<ThumbBadge> badges = ThumbBadges::layout(*sent, g.picture, false, true);
    ASSERT_EQ(kinds(badges), QList<Kind> { Kind::sent });
    // Inside the disc, below the arrow's head and to the left of its shaft.
    const QRectF disc = badges.first().rect;
    const QColor drawn
        = image.pixelColor(QPointF(disc.left() + 3, disc.center().y() + 2.5).toPoint());
    const QColor green = SystemColors::green();
    EXPECT_NEAR(drawn.red(), green.red() * 0.9, 3);
    EXPECT_NEAR(drawn.green(), green.green() * 0.9, 3);
    EXPECT_NEAR(drawn.blue(), green.blue() * 0.9, 3);
}
