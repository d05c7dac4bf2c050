// The thumbnail settings pane and its preview: what the presets store, how the controls show
// stored values they cannot choose, the value rows of the caption lines, and the preview's
// geometry and pictures.

#include "ViewsTestSupport.h"

#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/ThumbPreset.h"
#include "views/common/Accent.h"
#include "views/common/Divider.h"
#include "views/common/EqualDigits.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"
#include "views/grid/ThumbCell.h"
#include "views/grid/ThumbSettings.h"
#include "views/grid/ThumbSettingsPreview.h"

#include "support/FixtureMaker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QVariantAnimation>

#include <cmath>
#include <functional>

namespace {

using F = ThumbField;

class ThumbSettingsTest : public ViewsTest
{
protected:
    void TearDown() override { ImagePipeline::shared().thumbCache().clear(); }

    QStringList storedLines() const
    {
        QStringList lines;
        for (int i = 1; i <= 4; ++i)
            lines.append(m_prefs->string(QStringLiteral("thumbLine%1").arg(i)).value_or("-"));
        return lines;
    }
};

} // namespace

TEST_F(ThumbSettingsTest, EachPresetStoresItsFourLines)
{
    ThumbSettings pane(*m_state);
    const QList<ThumbPreset> &presets = ThumbPreset::all();
    for (qsizetype i = 0; i < presets.size(); ++i) {
        SCOPED_TRACE(presets.at(i).name.toStdString());
        click(pane.presetCard(int(i)));
        QStringList expected;
        for (const ThumbField field : presets.at(i).lines)
            expected.append(ThumbFields::rawValue(field));
        EXPECT_EQ(storedLines(), expected);
        EXPECT_EQ(ThumbSettings::lines(*m_prefs), presets.at(i).lines);
        // Only the preset just chosen is marked (no two presets have the same lines).
        for (qsizetype j = 0; j < presets.size(); ++j)
            EXPECT_EQ(pane.presetCard(int(j))->property("active").toBool(), i == j);
        EXPECT_TRUE(ThumbSettings::isActive(presets.at(i), *m_prefs));
    }
    EXPECT_EQ(storedLines(), (QStringList { "none", "none", "none", "none" }));
}

TEST_F(ThumbSettingsTest, APresetCardDrawsItsSymbolAtFifteenPointsOnItsTile)
{
    ThumbSettings pane(*m_state);
    pane.resize(900, 700);
    // Where the symbol is drawn: the pixels far lighter than the accent tile it lies on.
    const auto symbolBounds = [](const QImage &image, const QRect &area) {
        QRect bounds;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (image.pixelColor(x, y).red() > 160)
                    bounds |= QRect(x, y, 1, 1);
            }
        }
        return bounds;
    };
    const QList<ThumbPreset> &presets = ThumbPreset::all();
    for (qsizetype i = 0; i < presets.size(); ++i) {
        SCOPED_TRACE(presets.at(i).name.toStdString());
        QAbstractButton *card = pane.presetCard(int(i));
        click(card);
        ASSERT_TRUE(card->property("active").toBool());
        card->resize(card->sizeHint().expandedTo(QSize(200, 0)));
        // The active card: the white symbol on a 28-point accent tile, 8 points in; the tile's
        // rounded corners are left out.
        const QImage drawn = card->grab().toImage();

        QImage expected(28, 28, QImage::Format_ARGB32_Premultiplied);
        expected.fill(accentColor());
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(Qt::white));
        painter.setFont(Symbol::font(SymbolDrawing::pixels(15)));
        painter.drawText(QRectF(0, 0, 28, 28), Qt::AlignCenter, Symbol::glyph(presets.at(i).icon));
        painter.end();

        const QRect reference = symbolBounds(expected, QRect(2, 2, 24, 24));
        ASSERT_FALSE(reference.isEmpty());
        EXPECT_EQ(symbolBounds(drawn, QRect(10, 10, 24, 24)), reference.translated(8, 8));
    }
}

// However narrow the columns, a card's texts stay inside its padding: the name wraps, the
// description keeps to two lines, and the grid gives each card the height its texts need.
TEST_F(ThumbSettingsTest, APresetCardsTextsStayInsideItsPaddingInNarrowColumns)
{
    ThumbSettings pane(*m_state);
    pane.show();
    const QList<ThumbPreset> &presets = ThumbPreset::all();
    int narrowest = 1000;
    int wrapped = 0;
    // From three columns of wide cards down to two of the narrowest.
    for (int width = 900; width >= 640; width -= 10) {
        pane.resize(width, 800);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (qsizetype i = 0; i < presets.size(); ++i) {
            SCOPED_TRACE(
                presets.at(i).name.toStdString() + " in a pane " + std::to_string(width) + " wide");
            QAbstractButton *card = pane.presetCard(int(i));
            ASSERT_NE(card, nullptr);
            narrowest = std::min(narrowest, card->width());
            EXPECT_TRUE(card->hasHeightForWidth());
            if (card->hasHeightForWidth()) {
                EXPECT_GE(card->height(), card->heightForWidth(card->width()));
            }
            const QImage drawn = card->grab().toImage();
            const int w = drawn.width();
            const int h = drawn.height();
            // Nothing but the card's own fill in its bottom padding, inside the border and its
            // rounded corners.
            const QColor fill = drawn.pixelColor(4, h / 2);
            int inked = 0;
            for (int y = h - 7; y <= h - 3; ++y) {
                for (int x = 10; x < w - 10; ++x)
                    inked += drawn.pixelColor(x, y) != fill ? 1 : 0;
            }
            EXPECT_EQ(inked, 0);
            // A name too wide for the text column takes a second line and a taller card.
            const QFont name = [&] {
                QFont font = card->font();
                font.setPixelSize(12);
                font.setWeight(QFont::DemiBold);
                return font;
            }();
            const int textWidth = w - (8 + 28 + 8) - 8;
            if (QFontMetrics(name).horizontalAdvance(presets.at(i).name) > textWidth + 1) {
                ++wrapped;
                if (card->hasHeightForWidth()) {
                    EXPECT_GT(card->heightForWidth(w), card->heightForWidth(1000));
                }
            }
        }
    }
    EXPECT_LE(narrowest, 160);
    EXPECT_GT(wrapped, 0);
}

TEST_F(ThumbSettingsTest, PresetsAndTheResetButtonSwitchTheDataOnButCleanLeavesItAlone)
{
    ThumbSettings pane(*m_state);
    // On first launch: line 1 "dimsSize", data on, no preset active.
    EXPECT_EQ(ThumbSettings::lines(*m_prefs),
        (QList<ThumbField> { F::dimsSize, F::none, F::none, F::none }));
    for (const ThumbPreset &preset : ThumbPreset::all())
        EXPECT_FALSE(ThumbSettings::isActive(preset, *m_prefs));
    EXPECT_TRUE(pane.showInfoSwitch()->isChecked());
    EXPECT_EQ(pane.linePicker(1)->currentData().toString(), QStringLiteral("dimsSize"));
    EXPECT_EQ(pane.linePicker(2)->currentText(), QStringLiteral("Nada"));
    EXPECT_EQ(pane.fontPicker()->selected(), 9.5);
    EXPECT_TRUE(pane.firstBrightSwitch()->isChecked());
    EXPECT_TRUE(pane.namesSwitch()->isChecked());

    click(pane.showInfoSwitch());
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("showThumbInfo")), false);
    click(pane.resetButton());
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("showThumbInfo")), true);
    EXPECT_EQ(storedLines(), (QStringList { "dimsSize", "none", "none", "none" }));

    // "Limpio" empties the lines and leaves the data switch as it was.
    click(pane.presetCard(6));
    EXPECT_EQ(storedLines(), (QStringList { "none", "none", "none", "none" }));
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("showThumbInfo")), true);
    m_prefs->setValue(QStringLiteral("showThumbInfo"), false);
    click(pane.presetCard(6));
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("showThumbInfo")), false);
    EXPECT_FALSE(pane.showInfoSwitch()->isChecked());

    // Reached line by line, a preset shows as active.
    ThumbSettings::applyLines(*m_prefs, { F::camera, F::lens, F::serial, F::none });
    EXPECT_TRUE(ThumbSettings::isActive(ThumbPreset::all().at(5), *m_prefs));
    // Fewer than four fields change only their lines; none changes nothing.
    ThumbSettings::applyLines(*m_prefs, { F::stars });
    EXPECT_EQ(storedLines(), (QStringList { "stars", "lens", "serial", "none" }));
    ThumbSettings::applyLines(*m_prefs, {});
    EXPECT_EQ(storedLines(), (QStringList { "stars", "lens", "serial", "none" }));
}

TEST_F(ThumbSettingsTest, AStoredLineThatNamesNoFieldCountsAsNoneAndStaysStored)
{
    m_prefs->setValue(QStringLiteral("thumbLine2"), QStringLiteral("persons"));
    m_prefs->setValue(QStringLiteral("thumbLine3"), QStringLiteral("Persons"));
    ThumbSettings pane(*m_state);
    EXPECT_EQ(ThumbSettings::lines(*m_prefs),
        (QList<ThumbField> { F::dimsSize, F::persons, F::none, F::none }));
    EXPECT_EQ(pane.linePicker(2)->currentData().toString(), QStringLiteral("persons"));
    EXPECT_EQ(pane.linePicker(3)->currentIndex(), -1);
    EXPECT_FALSE(pane.valueRow(3)->isVisibleTo(&pane));
    EXPECT_EQ(m_prefs->string(QStringLiteral("thumbLine3")), QStringLiteral("Persons"));

    // Choosing an entry stores its raw value; group titles are not entries.
    QComboBox *picker = pane.linePicker(3);
    const int caption = picker->findData(QStringLiteral("caption"));
    ASSERT_GE(caption, 0);
    Q_EMIT picker->activated(caption);
    EXPECT_EQ(m_prefs->string(QStringLiteral("thumbLine3")), QStringLiteral("caption"));
    const int header = picker->findText(QStringLiteral("Descripción (IPTC)"));
    ASSERT_GE(header, 0);
    EXPECT_FALSE(picker->itemData(header).isValid());
}

TEST_F(ThumbSettingsTest, OnlyImageDisablesTheDataSwitchAndTheLines)
{
    ThumbSettings pane(*m_state);
    EXPECT_TRUE(pane.showInfoSwitch()->isEnabled());
    EXPECT_TRUE(pane.linePicker(1)->isEnabledTo(&pane));
    click(pane.presentationSwitch(1));
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("thumbOnlyImage")), true);
    EXPECT_FALSE(pane.showInfoSwitch()->isEnabled());
    EXPECT_FALSE(pane.linePicker(1)->isEnabledTo(&pane));
    EXPECT_TRUE(pane.presetCard(0)->isEnabled());
    EXPECT_TRUE(pane.fontPicker()->isEnabled());
    m_prefs->setValue(QStringLiteral("thumbOnlyImage"), false);
    m_prefs->setValue(QStringLiteral("showThumbInfo"), false);
    EXPECT_TRUE(pane.showInfoSwitch()->isEnabled());
    EXPECT_FALSE(pane.linePicker(1)->isEnabledTo(&pane));

    // The other switches store their keys.
    const char *keys[] = { "thumbBoxes", "thumbOnlyImage", "gridFolders", "gridOtherFiles" };
    const bool defaults[] = { true, false, true, false };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(keys[i]);
        m_prefs->remove(QString::fromLatin1(keys[i]));
        EXPECT_EQ(pane.presentationSwitch(i)->isChecked(), defaults[i]);
        click(pane.presentationSwitch(i));
        EXPECT_EQ(m_prefs->boolValue(QString::fromLatin1(keys[i])), !defaults[i]);
    }
}

TEST_F(ThumbSettingsTest, SizeSpacingAndLoupeControlsShowValuesTheyCannotChoose)
{
    ThumbSettings pane(*m_state);
    EXPECT_EQ(pane.sizeLabel()->text(), QStringLiteral("170 pt"));
    EXPECT_EQ(pane.quickSizes()->selected(), 170);

    QSignalSpy sizeChanged(m_state.get(), &AppState::cellSizeChanged);
    m_state->setCellSize(175.5);
    EXPECT_EQ(pane.sizeLabel()->text(), QStringLiteral("175 pt"));
    EXPECT_EQ(pane.quickSizes()->selected(), std::nullopt);
    // Shown, not rewritten.
    EXPECT_EQ(m_state->cellSize(), 175.5);
    EXPECT_EQ(sizeChanged.count(), 1);

    // The slider moves in steps of 10; a segment moves the slider.
    pane.sizeSlider()->setValue(20);
    EXPECT_EQ(m_state->cellSize(), 200);
    EXPECT_EQ(pane.quickSizes()->selected(), std::nullopt);
    click(pane.quickSizes()->segment(2));
    EXPECT_EQ(m_state->cellSize(), 230);
    EXPECT_EQ(pane.sizeSlider()->value(), 23);
    EXPECT_EQ(m_prefs->doubleValue(QStringLiteral("cellSize")), 230);

    m_prefs->setValue(QStringLiteral("thumbSpacing"), 10.0);
    EXPECT_EQ(pane.spacingLabel()->text(), QStringLiteral("10 pt"));
    EXPECT_EQ(pane.quickSpacings()->selected(), std::nullopt);
    EXPECT_EQ(pane.spacingSlider()->value(), 5);
    click(pane.quickSpacings()->segment(0));
    EXPECT_EQ(m_prefs->doubleValue(QStringLiteral("thumbSpacing")), 6);
    pane.spacingSlider()->setValue(20);
    EXPECT_EQ(m_prefs->doubleValue(QStringLiteral("thumbSpacing")), 40);

    EXPECT_EQ(pane.loupeSizePicker()->selected(), 1);
    EXPECT_EQ(pane.loupeZoomPicker()->selected(), 100);
    m_prefs->setValue(QStringLiteral("loupeSize"), qint64(5));
    m_prefs->setValue(QStringLiteral("loupeZoom"), 150.0);
    EXPECT_EQ(pane.loupeSizePicker()->selected(), std::nullopt);
    EXPECT_EQ(pane.loupeZoomPicker()->selected(), std::nullopt);
    click(pane.loupeSizePicker()->segment(2));
    click(pane.loupeZoomPicker()->segment(3));
    EXPECT_EQ(m_prefs->integer(QStringLiteral("loupeSize")), 2);
    EXPECT_EQ(m_prefs->doubleValue(QStringLiteral("loupeZoom")), 300);

    m_prefs->setValue(QStringLiteral("thumbInfoFont"), 10.0);
    EXPECT_EQ(pane.fontPicker()->selected(), std::nullopt);
    EXPECT_EQ(m_prefs->doubleValue(QStringLiteral("thumbInfoFont")), 10.0);
    click(pane.fontPicker()->segment(3));
    EXPECT_EQ(m_prefs->doubleValue(QStringLiteral("thumbInfoFont")), 11.5);
}

TEST_F(ThumbSettingsTest, ValueRowsShowTheCurrentPhotoOrTheSample)
{
    ThumbSettings::applyLines(*m_prefs, { F::fileName, F::city, F::none, F::none });
    ThumbSettings pane(*m_state);
    EXPECT_EQ(ThumbSettings::samplePhoto(*m_state), nullptr);
    // No folder: the samples, without a note.
    EXPECT_EQ(pane.valueText(1)->text(), QStringLiteral("_DSC2304.NEF"));
    EXPECT_EQ(pane.valueText(2)->text(), QStringLiteral("Bilbao"));
    EXPECT_FALSE(pane.valueNote(2)->isVisibleTo(&pane));
    EXPECT_FALSE(pane.valueRow(3)->isVisibleTo(&pane));

    // A photo without a city: its name, then the sample marked as missing.
    const std::shared_ptr<Photo> first = photo("uno.jpg");
    const std::shared_ptr<Photo> second = photo("dos.jpg");
    PhotoMeta meta;
    meta.city = QStringLiteral("Lugo");
    second->setMeta(meta);
    load({ first, second });
    EXPECT_EQ(ThumbSettings::samplePhoto(*m_state), first);
    EXPECT_EQ(pane.valueText(1)->text(), QStringLiteral("uno.jpg"));
    EXPECT_EQ(pane.valueText(2)->text(), QStringLiteral("Bilbao"));
    EXPECT_TRUE(pane.valueNote(2)->isVisibleTo(&pane));
    EXPECT_EQ(pane.valueNote(2)->text(), QStringLiteral("(esta imagen no lo tiene)"));

    // Moving to another photo follows it.
    m_state->setCurrentIndex(1);
    EXPECT_EQ(pane.valueText(1)->text(), QStringLiteral("dos.jpg"));
    EXPECT_EQ(pane.valueText(2)->text(), QStringLiteral("Lugo"));
    EXPECT_FALSE(pane.valueNote(2)->isVisibleTo(&pane));

    // No current photo: the first visible one.
    m_state->setCurrentIndex(7);
    EXPECT_EQ(ThumbSettings::samplePhoto(*m_state), first);
}

namespace {

QLabel *labelWithText(const QWidget &root, const QString &text)
{
    for (QLabel *label : root.findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    ADD_FAILURE() << "no label " << text.toStdString();
    static QLabel none;
    return &none;
}

} // namespace

// The pane's own texts are in points of the UI font: the preset cards' names at 12 semibold and
// descriptions at 10, a value row at 11 with digits of one width and its note at 10, the size
// and spacing values in digits of one width, and the preview column's headline at 13, its
// captions at 10 and its spacing value at 12 in digits of one width.
TEST_F(ThumbSettingsTest, ThePanesTextsAreInPointsOfTheUiFont)
{
    ThumbSettings::applyLines(*m_prefs, { F::fileName, F::city, F::none, F::none });
    ThumbSettings pane(*m_state);
    const QString family = QFontInfo(QApplication::font()).family();
    const struct
    {
        const char *name;
        QFont font;
        double points;
        bool digits;
    } cases[] = {
        { "value", pane.valueText(1)->font(), 11, true },
        { "note", pane.valueNote(2)->font(), 10, false },
        { "size", pane.sizeLabel()->font(), QApplication::font().pointSizeF(), true },
        { "spacing", pane.spacingLabel()->font(), QApplication::font().pointSizeF(), true },
        { "preview headline", labelWithText(pane, QStringLiteral("Vista previa"))->font(), 13,
            false },
        { "preview caption",
            labelWithText(pane,
                QStringLiteral("Así quedan unas junto a otras, a escala, con el tamaño de "
                               "miniatura de arriba."))
                ->font(),
            10, false },
        { "preview spacing", pane.findChild<QLabel *>(QStringLiteral("SpacingValue"))->font(), 12,
            true },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(QFontInfo(item.font).family(), family);
        EXPECT_DOUBLE_EQ(item.font.pointSizeF(), item.points);
        EXPECT_EQ(item.font.pixelSize(), -1);
        if (item.digits) {
            EXPECT_TRUE(EqualDigits::holds(item.font));
        }
    }

    // A card wide enough for its name and description on one line each is as tall as those two
    // lines in their point sizes, between its paddings.
    QAbstractButton *card = pane.presetCard(0);
    QFont name = card->font();
    name.setPointSizeF(12);
    name.setWeight(QFont::DemiBold);
    QFont detail = card->font();
    detail.setPointSizeF(10);
    const double text = QFontMetricsF(name).height() + 2 + QFontMetricsF(detail).height();
    EXPECT_EQ(card->heightForWidth(2000), int(std::ceil(8 + std::max(28.0, text) + 8)));
}

TEST_F(ThumbSettingsTest, ValueRowsAndThePreviewFollowChangesOfTheSamplePhoto)
{
    struct Case
    {
        F field;
        std::function<void(Photo &)> change;
    };
    const Case cases[] = {
        { F::city,
            [](Photo &photo) {
                PhotoMeta meta;
                meta.city = QStringLiteral("Lugo");
                photo.setMeta(meta);
            } },
        { F::fileName, [](Photo &photo) { photo.setName(QStringLiteral("otro.jpg")); } },
        { F::stars, [](Photo &photo) { photo.setRating(2); } },
        { F::sharpness, [](Photo &photo) { photo.setFaceSharpness(photo.sharpness()); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ThumbFields::rawValue(c.field).toStdString());
        ThumbSettings::applyLines(*m_prefs, { c.field, F::none, F::none, F::none });
        const std::shared_ptr<Photo> sample = photo(QStringLiteral("uno.jpg"));
        sample->setSharpness(400);
        load({ sample });
        ThumbSettings pane(*m_state);
        ThumbSettingsPreview preview(*m_state);
        const QString before = pane.valueText(1)->text();

        c.change(*sample);
        const std::optional<QString> after = ThumbFields::text(c.field, *sample);
        ASSERT_TRUE(after.has_value());
        ASSERT_NE(*after, before);
        EXPECT_EQ(pane.valueText(1)->text(), *after);
        EXPECT_FALSE(pane.valueNote(1)->isVisibleTo(&pane));
        EXPECT_EQ(preview.sampleLines(), QStringList { *after });
    }
}

TEST_F(ThumbSettingsTest, SpacingSketchGeometry)
{
    // Default settings: 170 points, spacing 14, one line and the name.
    const auto g = ThumbSettingsPreview::spacingGeometry(170, 14, 1, true, 260);
    const double s = 260.0 / (3 * 178 + 28 + 28);
    EXPECT_DOUBLE_EQ(g.scale, s);
    EXPECT_DOUBLE_EQ(g.margin, 14);
    EXPECT_EQ(g.bars, 2);
    EXPECT_DOUBLE_EQ(g.cellWidth, 178 * s);
    EXPECT_DOUBLE_EQ(g.cellHeight, (0.75 * 162 + 26 + 24) * s);
    EXPECT_DOUBLE_EQ(g.imageWidth, 162 * s);
    EXPECT_DOUBLE_EQ(g.imageHeight, 0.75 * 162 * s);
    // Three cells, two gaps and two margins fill the width exactly.
    EXPECT_DOUBLE_EQ(3 * g.cellWidth + 2 * g.gap + 2 * g.margin * g.scale, 260);
    // Spacing 6 still leaves a margin of 12.
    EXPECT_DOUBLE_EQ(ThumbSettingsPreview::spacingGeometry(170, 6, 0, false, 260).margin, 12);
    EXPECT_EQ(ThumbSettingsPreview::spacingGeometry(170, 6, 0, false, 260).bars, 0);
    // Bars are never thinner than 2 points.
    EXPECT_DOUBLE_EQ(ThumbSettingsPreview::spacingGeometry(320, 40, 4, true, 260).barHeight,
        std::max(4 * 260.0 / (3 * 328 + 80 + 80), 2.0));

    EXPECT_EQ(ThumbSettingsPreview::sampleSize(320), 250);
    EXPECT_EQ(ThumbSettingsPreview::sampleSize(140), 140);
    EXPECT_EQ(ThumbSettingsPreview::paletteEntry(0).first, QColor::fromRgbF(0.85f, 0.45f, 0.15f));
    EXPECT_EQ(ThumbSettingsPreview::paletteEntry(7), ThumbSettingsPreview::paletteEntry(1));
}

TEST_F(ThumbSettingsTest, ThePreviewFollowsTheSettingsAndTheCachedThumbnails)
{
    ThumbSettingsPreview preview(*m_state);
    EXPECT_EQ(preview.caption()->text(),
        QStringLiteral("Con datos de ejemplo: abre una carpeta para verlo con tus "
                       "imágenes."));
    EXPECT_EQ(preview.sampleLines(), (QStringList { QStringLiteral("8256 × 5504 · 93,9 MB") }));
    EXPECT_TRUE(preview.sampleShowsName());
    EXPECT_EQ(preview.spacingValue()->text(), QStringLiteral("14 pt"));
    for (const QImage &image : preview.sketchImages())
        EXPECT_TRUE(image.isNull());

    m_prefs->setValue(QStringLiteral("thumbOnlyImage"), true);
    EXPECT_TRUE(preview.sampleLines().isEmpty());
    EXPECT_FALSE(preview.sampleShowsName());
    m_prefs->setValue(QStringLiteral("thumbOnlyImage"), false);
    m_prefs->setValue(QStringLiteral("showThumbInfo"), false);
    EXPECT_TRUE(preview.sampleLines().isEmpty());
    EXPECT_TRUE(preview.sampleShowsName());
    m_prefs->setValue(QStringLiteral("thumbSpacing"), 24.0);
    EXPECT_EQ(preview.spacingValue()->text(), QStringLiteral("24 pt"));
    m_prefs->setValue(QStringLiteral("thumbSpacing"), 1e300);
    EXPECT_TRUE(preview.spacingValue()->text().endsWith(QStringLiteral(" pt")));

    // Two photos, their thumbnails in the memory cache, one turned: the first two cells show
    // them, the rest their gradients; nothing is decoded.
    m_prefs->setValue(QStringLiteral("showThumbInfo"), true);
    const std::shared_ptr<Photo> a = photo("a.jpg");
    const std::shared_ptr<Photo> b = photo("b.jpg");
    a->setRotation(1);
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (const std::shared_ptr<Photo> &shot : { a, b })
        ImagePipeline::shared().thumbCache().insert(
            shot->previewURL(), std::make_shared<ImageBox>(picture, 0), picture.sizeInBytes());
    load({ a, b, photo("c.jpg") });
    const QList<QImage> images = preview.sketchImages();
    ASSERT_EQ(images.size(), 6);
    EXPECT_EQ(images.at(0).size(), QSize(40, 60));
    EXPECT_EQ(images.at(1).size(), QSize(60, 40));
    for (int i = 2; i < 6; ++i)
        EXPECT_TRUE(images.at(i).isNull());
    EXPECT_EQ(preview.caption()->text(),
        QStringLiteral("Con la imagen actual. Los cambios se ven al momento en la rejilla."));
    EXPECT_EQ(preview.sampleLines(), (QStringList { QStringLiteral("2,5 MB") }));
}

TEST_F(ThumbSettingsTest, TheSpacingSketchEasesIntoANewSpacing)
{
    ThumbSettingsPreview preview(*m_state);
    QWidget *sketch = preview.spacingSketch();
    const ThumbSettings::Values values = ThumbSettings::Values::read(*m_prefs);
    const auto heightAt = [&](double spacing) {
        const auto g = ThumbSettingsPreview::spacingGeometry(
            m_state->cellSize(), spacing, int(values.shownLines().size()), values.showsName(), 260);
        return int(std::ceil(2 * g.margin * g.scale + 2 * g.cellHeight + g.gap));
    };
    ASSERT_NE(heightAt(14), heightAt(40));
    EXPECT_EQ(sketch->minimumHeight(), heightAt(14));

    // The new spacing is reached in 0.15 s, easing out, from the one drawn.
    m_prefs->setValue(QStringLiteral("thumbSpacing"), 40.0);
    EXPECT_EQ(sketch->minimumHeight(), heightAt(14));
    const auto *motion = sketch->findChild<QVariantAnimation *>();
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->state(), QAbstractAnimation::Running);
    EXPECT_EQ(motion->duration(), 150);
    EXPECT_EQ(motion->easingCurve().type(), QEasingCurve::OutCubic);
    EXPECT_TRUE(waitUntil([&] { return sketch->minimumHeight() == heightAt(40); }));
    EXPECT_TRUE(waitUntil([&] { return motion->state() == QAbstractAnimation::Stopped; }));
    EXPECT_EQ(sketch->minimumHeight(), heightAt(40));

    // Other settings show at once, at the spacing drawn.
    m_prefs->setValue(QStringLiteral("thumbOnlyImage"), true);
    const auto bare = ThumbSettingsPreview::spacingGeometry(m_state->cellSize(), 40, 0, false, 260);
    EXPECT_EQ(sketch->minimumHeight(),
        int(std::ceil(2 * bare.margin * bare.scale + 2 * bare.cellHeight + bare.gap)));
    EXPECT_EQ(motion->state(), QAbstractAnimation::Stopped);
}

TEST_F(ThumbSettingsTest, TheSampleOfAPhotoIsTheGridCellOfThatPhoto)
{
    // Two caption lines, the second without a value for this photo: the cell keeps its line, as
    // the grid does.
    ThumbSettings::applyLines(*m_prefs, { F::fileName, F::city, F::none, F::none });
    const std::shared_ptr<Photo> shot = photo("a.jpg", ColorClass::c3, 4);
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ImagePipeline::shared().thumbCache().insert(
        shot->previewURL(), std::make_shared<ImageBox>(picture, 0), picture.sizeInBytes());
    load({ shot });
    ThumbSettingsPreview preview(*m_state);
    EXPECT_EQ(
        preview.sampleLines(), (QStringList { QStringLiteral("a.jpg"), QStringLiteral(" ") }));

    const ThumbCell::Settings settings = ThumbCell::Settings::read(*m_prefs);
    const ThumbCell::Geometry g = ThumbCell::geometry(170, 2, settings.infoFont, 1.5);
    QWidget *sample = preview.sample();
    ASSERT_EQ(sample->size(), QSize(int(std::ceil(g.width)), int(std::ceil(g.height))));

    // Drawn exactly as the grid's cell draws that photo, neither current nor selected.
    const auto drawn = [sample] {
        QImage image(sample->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // What the widget paints itself, without a window background behind it.
        sample->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const auto cell = [&](const QStringList &captions) {
        QImage image(sample->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPixmap scaled(int(std::lround(g.pictureWidth)), int(std::lround(g.pictureHeight)));
        scaled.fill(Qt::red);
        QPainter painter(&image);
        ThumbCell::paint(painter, QPointF(0, 0), g, *shot, scaled, captions,
            ThumbCell::Settings::read(*m_prefs), ThumbCell::Look { .spinnerAngle = -1 });
        painter.end();
        return image;
    };
    EXPECT_EQ(drawn(), cell({ QStringLiteral("a.jpg"), QStringLiteral(" ") }));

    // A change of the photo shows at once.
    shot->setRating(1);
    shot->setColorClass(ColorClass::c5);
    EXPECT_EQ(drawn(), cell({ QStringLiteral("a.jpg"), QStringLiteral(" ") }));
    PhotoMeta meta;
    meta.city = QStringLiteral("Lugo");
    shot->setMeta(meta);
    EXPECT_EQ(
        preview.sampleLines(), (QStringList { QStringLiteral("a.jpg"), QStringLiteral("Lugo") }));
    EXPECT_EQ(drawn(), cell({ QStringLiteral("a.jpg"), QStringLiteral("Lugo") }));
}

TEST_F(ThumbSettingsTest, TheSampleCellAsksForThePictureOfItsPhoto)
{
    // A real file whose thumbnail is in no cache yet: the sample cell gets it made, as a grid
    // cell does, while the spacing sketch only looks into the memory cache.
    FixtureMaker::JpegOptions options;
    options.size = QSize(300, 200);
    options.fill = QColor(0, 0, 220);
    const QString path = m_dir.filePath(QStringLiteral("azul.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(path, options));
    ScannedItem item;
    item.url = path;
    item.previewURL = path;
    item.files = { path };
    item.badge = QStringLiteral("JPG");
    const std::shared_ptr<Photo> shot = Photo::make(item);
    load({ shot });
    ThumbSettingsPreview preview(*m_state);
    QWidget *sample = preview.sample();
    const ThumbCell::Geometry g
        = ThumbCell::geometry(170, 1, ThumbCell::Settings::read(*m_prefs).infoFont, 1.5);
    // A point of the picture away from its red top-left quarter.
    const QPoint blue = (g.picture.center() + g.picture.bottomRight()).toPoint() / 2;
    const auto shownColour = [sample, blue] {
        QImage image(sample->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        sample->render(&image);
        return image.pixelColor(blue);
    };
    EXPECT_TRUE(waitUntil([&] {
        const QColor colour = shownColour();
        return colour.blue() > 180 && colour.red() < 80 && colour.green() < 80;
    })) << shownColour().name(QColor::HexArgb).toStdString();
}

TEST_F(ThumbSettingsTest, TheMockCellShrinksALongSampleBeforeCuttingIt)
{
    // At the smallest size the full exposure sample is wider than the mock's line: it is drawn
    // as the grid draws a caption line, shrunk first, cut short only past 80 %.
    m_state->setCellSize(110);
    m_prefs->setValue(QStringLiteral("thumbBoxes"), false);
    ThumbSettings::applyLines(*m_prefs, { F::expoFull, F::none, F::none, F::none });
    ThumbSettingsPreview preview(*m_state);
    QWidget *sample = preview.sample();
    const QFont font = ThumbCell::font(sample->font(), 9.5, QFont::Normal);
    const double w = 110 - 8;
    const QRectF line(8, 8 + w / 1.5 + 3, w, QFontMetricsF(font).height());
    ASSERT_GT(QFontMetricsF(font).horizontalAdvance(ThumbFields::sample(F::expoFull)), w);

    QImage drawn(sample->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    sample->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage expected(sample->size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font);
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.8f));
        ThumbCell::drawCaption(painter, line, ThumbFields::sample(F::expoFull), font);
    }
    const QRect strip = line.toAlignedRect();
    EXPECT_EQ(drawn.copy(strip), expected.copy(strip));
}

TEST_F(ThumbSettingsTest, TheMockCellsPictureCarriesThePhotoSymbolAtTwentyEightPoints)
{
    // The mock's picture, the sample gradient with the symbol "photo" centred on it, at the
    // smallest and the largest sample sizes.
    for (const double size : { 110.0, 250.0 }) {
        SCOPED_TRACE(size);
        m_state->setCellSize(size);
        ThumbSettingsPreview preview(*m_state);
        QWidget *sample = preview.sample();
        const double w = size - 8;
        const QRectF picture(8, 8, w, w / 1.5);

        QImage drawn(sample->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        sample->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage expected(sample->size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            QLinearGradient gradient(picture.topLeft(), picture.bottomRight());
            gradient.setColorAt(0, QColor::fromRgbF(0.85f, 0.45f, 0.15f));
            gradient.setColorAt(1, QColor::fromRgbF(0.2f, 0.25f, 0.4f));
            painter.fillRect(picture, gradient);
            painter.setPen(QColor::fromRgbF(1, 1, 1, 0.6f));
            painter.setFont(Symbol::font(SymbolDrawing::pixels(28)));
            painter.drawText(picture, Qt::AlignCenter, Symbol::glyph(QStringLiteral("photo")));
        }
        const QRect area = picture.toAlignedRect().adjusted(1, 1, -1, -1);
        EXPECT_EQ(drawn.copy(area), expected.copy(area));
    }
}

TEST_F(ThumbSettingsTest, ThePreviewsDividerIsTheWindowsDivider)
{
    ThumbSettingsPreview preview(*m_state);
    QFrame *line = nullptr;
    for (QFrame *frame : preview.findChildren<QFrame *>()) {
        if (frame->frameShape() == QFrame::HLine)
            line = frame;
    }
    ASSERT_NE(line, nullptr);
    QWidget host;
    QFrame *reference = faintDivider(&host);
    const QSize size(260, line->sizeHint().height());
    line->resize(size);
    reference->resize(size);
    const auto drawn = [&size](QFrame *frame) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        frame->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    QImage blank(size, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::black);
    const QImage shown = drawn(line);
    // The line is there at all, and drawn as every other divider of the windows.
    EXPECT_NE(shown, blank);
    EXPECT_EQ(shown, drawn(reference));
}
