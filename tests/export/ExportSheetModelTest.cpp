// The export sheet's logic without its window: its size, targets and title, the footer, the
// file list and example name, presets, remembered settings, the debounced preview with its
// estimate, and the run with its colour labels and reveal.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include "export/ExportRunner.h"
#include "export/ExportSheetModel.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/PhotoMeta.h"
#include "model/ScannedItem.h"
#include "model/ThumbField.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>

#include <gtest/gtest.h>

namespace {

// The id stays the one a new ExportSize gets, so two calls with equal arguments need not give
// equal sizes.
ExportSize size(const QString &name, SizeMode mode, qint64 value, bool enabled = true)
{
    ExportSize made;
    made.name = name;
    made.mode = mode;
    made.value = value;
    made.enabled = enabled;
    return made;
}

// A folder of small JPEGs opened in a state of its own, and sheets made over it.
class ExportSheetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the state is built on the preferences, and each sheet model is built
        // on the state.
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        m_folder = m_dir.mkdir(QStringLiteral("Boda"));
    }
    void TearDown() override
    {
        // Taken down in the reverse order of use: the model refers to the state, so it goes first.
        // The mark writes are flushed while the temporary folder still exists, as m_dir is
        // destroyed after this method. The image pipeline is shared by the whole process, so it is
        // emptied before the next test.
        m_model.reset();
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
    }

    void writePhotos(const QStringList &names, QSize pixels = QSize(64, 48))
    {
        for (const QString &name : names) {
            FixtureMaker::JpegOptions options;
            options.size = pixels;
            // A fatal failure in a helper leaves only the helper. The test body goes on, so the
            // error of a photo that was not written may be followed by others.
            ASSERT_TRUE(FixtureMaker::writeJpeg(m_folder + QLatin1Char('/') + name, options));
        }
    }
    // Opens the folder, selects the photos of the named files (all when none) and makes a
    // sheet as it appears.
    void open(const QStringList &names = {}, ExportSheetModel::Hooks hooks = {})
    {
        // The spy is connected before the folder opens. Its wait succeeds when the signal arrives
        // while the event loop runs, and a folder not loaded within a minute ends this helper.
        QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
        m_state->goToFolder(m_folder, false, false);
        ASSERT_TRUE(loaded.wait(60000));
        QSet<QUuid> selection;
        for (const std::shared_ptr<Photo> &photo : m_state->visible()) {
            // An empty list selects what is visible, videos included. The model has to drop those
            // itself.
            if (names.isEmpty() || names.contains(photo->name()))
                selection.insert(photo->id());
        }
        m_state->setSelection(selection);
        // Without a hook from the test, the paths to reveal are recorded and no file manager is
        // called.
        if (!hooks.reveal)
            hooks.reveal = [this](const QStringList &paths) { m_revealed.append(paths); };
        // A second call in one test replaces the model. The new one is made before the old one is
        // destroyed, and it starts from the settings remembered by then, not from the defaults.
        m_model = std::make_unique<ExportSheetModel>(*m_state, hooks);
        m_model->prepareTargets();
    }
    // Changes the model's current settings in place, so what earlier calls set remains. The
    // model's own setSettings replaces the whole value.
    void setSettings(const std::function<void(ExportSettings &)> &change) { m_model->edit(change); }

    // Members are destroyed from the last to the first, so the folder outlives the preferences
    // file in it, and the preferences outlive the state.
    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<ExportSheetModel> m_model;
    QString m_folder;
    // One entry for each call of the reveal hook, so its length tells how often the model
    // revealed.
    QList<QStringList> m_revealed;
};

} // namespace

TEST(ExportSheetSize, FromTheVisibleFrame)
{
    struct Case
    {
        std::optional<QSize> frame;
        QSize expected;
    };
    // The sheet takes the frame less 60 on each side, held between 1100 × 700 and 1440 × 920. So
    // 1280 × 775 gives 1220 × 715, while 1024 × 743 would give 964 × 683 and is raised to the
    // minimum, even though that is wider than the frame. Without a frame a fixed size applies.
    const QList<Case> cases {
        { QSize(1920, 1055), QSize(1440, 920) },
        { QSize(1280, 775), QSize(1220, 715) },
        { QSize(1024, 743), QSize(1100, 700) },
        { std::nullopt, QSize(1380, 840) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frame ? c.frame->width() : 0);
        EXPECT_EQ(ExportSheetModel::sheetSize(c.frame), c.expected);
    }
    // The column takes 46 % of the sheet's width, up to 640: 1220 gives 561.2, so 561, and 1440
    // would give 662.4 and is cut.
    EXPECT_EQ(ExportSheetModel::settingsColumnWidth(1100), 506);
    EXPECT_EQ(ExportSheetModel::settingsColumnWidth(1220), 561);
    EXPECT_EQ(ExportSheetModel::settingsColumnWidth(1440), 640);
}

TEST(ExportSheetPresets, SummaryOfTheEnabledSizes)
{
    ExportPreset preset;
    // The disabled size in the middle must leave no trace, not even a second plus sign. The
    // summary uses the rule of each size, not its name.
    preset.settings.sizes = { size(QStringLiteral("Web"), SizeMode::longSide, 2048),
        size(QStringLiteral("X"), SizeMode::shortSide, 1080, false),
        size(QStringLiteral("Media"), SizeMode::percent, 50) };
    preset.settings.format = ExportFormat::webp;
    EXPECT_EQ(ExportSheetModel::presetSummary(preset),
        QStringLiteral("lado largo 2048 px + porcentaje 50 % · WebP"));
    preset.settings.sizes = { size(QStringLiteral("Alta"), SizeMode::original, 100) };
    preset.settings.format = ExportFormat::tiff;
    EXPECT_EQ(ExportSheetModel::presetSummary(preset), QStringLiteral("original · TIFF"));
    preset.settings.sizes = {};
    preset.settings.format = ExportFormat::jpeg;
    // With no sizes the first part is empty, and the separator still stands before the format.
    EXPECT_EQ(ExportSheetModel::presetSummary(preset), QStringLiteral(" · JPG"));
}

TEST(ExportSheetPresets, BuiltInKeepsTheUsersDestinationWatermarkAndAuthor)
{
    ExportSettings current;
    current.useSourceFolder = false;
    current.destPath = QStringLiteral("/tmp/Entregas");
    current.subfolder = QStringLiteral("Cliente");
    current.wmKind = WatermarkKind::text;
    current.wmText = QStringLiteral("Estudio");
    current.author = QString();
    current.rename = true;
    current.start = 7;
    ExportPreset builtIn = ExportPreset::builtIns().at(1);
    builtIn.settings.copyright = QStringLiteral("© Preset");
    builtIn.settings.author = QStringLiteral("Preset author");
    builtIn.settings.format = ExportFormat::heic;
    const QList<ExportFormat> noHeic { ExportFormat::jpeg, ExportFormat::png, ExportFormat::tiff,
        ExportFormat::webp };

    const ExportSettings applied = ExportSheetModel::appliedPreset(builtIn, current, noHeic);
    EXPECT_EQ(applied.destPath, current.destPath);
    EXPECT_FALSE(applied.useSourceFolder);
    EXPECT_EQ(applied.subfolder, current.subfolder);
    EXPECT_EQ(applied.wmKind, WatermarkKind::text);
    EXPECT_EQ(applied.wmText, current.wmText);
    EXPECT_TRUE(applied.rename);
    EXPECT_EQ(applied.start, 7);
    EXPECT_EQ(applied.author, QString()); // the user's, even empty
    EXPECT_EQ(applied.copyright, QStringLiteral("© Preset")); // the user's was empty
    EXPECT_EQ(applied.sizes, builtIn.settings.sizes);
    EXPECT_EQ(applied.quality, builtIn.settings.quality);
    EXPECT_EQ(applied.metadata, builtIn.settings.metadata);
    EXPECT_EQ(applied.format, ExportFormat::jpeg); // not writable here

    current.copyright = QStringLiteral("© Mío");
    EXPECT_EQ(ExportSheetModel::appliedPreset(builtIn, current, noHeic).copyright,
        QStringLiteral("© Mío"));

    // A user preset replaces everything, the destination too.
    ExportPreset own = builtIn;
    // The flag alone selects the other rule: fields that were kept for the built-in preset, such
    // as the author and the destination, now come from the preset.
    own.builtIn = false;
    own.settings.destPath = QStringLiteral("/tmp/Otra");
    own.settings.useSourceFolder = false;
    const ExportSettings replaced = ExportSheetModel::appliedPreset(own, current, noHeic);
    EXPECT_EQ(replaced.destPath, QStringLiteral("/tmp/Otra"));
    EXPECT_EQ(replaced.author, QStringLiteral("Preset author"));
    EXPECT_EQ(replaced.format, ExportFormat::jpeg);
    own.settings.format = ExportFormat::heic;
    // The same preset keeps HEIC when the list of writable formats contains it, so the change to
    // JPEG above came from that list.
    EXPECT_EQ(ExportSheetModel::appliedPreset(own, current,
                  ExportFormats::available(
                      { QStringLiteral("public.jpeg"), QStringLiteral("public.heic") }))
                  .format,
        ExportFormat::heic);
}

TEST(ExportSheetPreview, EstimateCappedOnlyForLossyFormats)
{
    struct Case
    {
        ExportFormat format;
        bool limit;
        qint64 expected;
    };
    // 100 000 bytes for 1100 × 733 pixels, extrapolated to 6000 × 4000 × 0.85.
    const qint64 uncapped = qint64(100000.0 * (6000.0 * 4000.0) / (1100.0 * 733.0) * 0.85);
    // The limit switch is on for PNG and TIFF too and has no effect there, because those formats
    // are lossless. The last row shows that JPEG is not cut either when the switch is off.
    const QList<Case> cases {
        { ExportFormat::jpeg, true, 500 * 1024 },
        { ExportFormat::heic, true, 500 * 1024 },
        { ExportFormat::webp, true, 500 * 1024 },
        { ExportFormat::png, true, uncapped },
        { ExportFormat::tiff, true, uncapped },
        { ExportFormat::jpeg, false, uncapped },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ExportEnums::rawValue(c.format).toStdString());
        ExportSettings settings;
        settings.format = c.format;
        settings.limitKB = c.limit;
        settings.maxKB = 500;
        EXPECT_EQ(
            ExportSheetModel::estimatedBytes(100000, QSize(6000, 4000), QSize(1100, 733), settings),
            c.expected);
    }
}

TEST(ExportSheetPreview, RendersAtMost1100AndSaysTheFinalSize)
{
    // The source is smaller than the photo it stands for. Half of 6000 × 4000 is 3000 × 2000,
    // which the text reports, while the image itself is drawn with a long side of 1100 and so 733
    // high.
    QImage source(1200, 800, QImage::Format_RGB32);
    source.fill(QColor(90, 120, 150));
    ExportSettings settings;
    const ExportSheetModel::PreviewResult half = ExportSheetModel::renderPreview(
        source, 6000, 4000, size(QStringLiteral("Media"), SizeMode::percent, 50), settings);
    EXPECT_EQ(half.image.size(), QSize(1100, 733));
    EXPECT_TRUE(half.info.startsWith(QStringLiteral("Tamaño final: 3000 × 2000 px · ≈ ")))
        << half.info.toStdString();
    EXPECT_TRUE(half.info.endsWith(QStringLiteral(" por imagen (aprox.)")));

    // No size: the source size; a small output is not enlarged for the preview.
    const ExportSheetModel::PreviewResult whole
        = ExportSheetModel::renderPreview(source, 640, 480, std::nullopt, settings);
    EXPECT_EQ(whole.image.size(), QSize(640, 480));
    EXPECT_TRUE(whole.info.startsWith(QStringLiteral("Tamaño final: 640 × 480 px")));
}

TEST(ExportSheetPreview, SourceSizeFromTheMetadataTurnedAndFilledFromTheImage)
{
    // The rotation counts quarter turns and comes last with a default, so the rows about metadata
    // alone can leave it out.
    struct Case
    {
        const char *what;
        std::optional<PhotoMeta> meta;
        QSize expected;
        int rotation = 0;
    };
    const auto meta = [](qint64 width, qint64 height, qint64 orientation) {
        PhotoMeta made;
        made.width = width;
        made.height = height;
        made.orientation = orientation;
        return made;
    };
    // The preview image the pipeline gives is 1200 × 800.
    const QList<Case> cases {
        { "upright", meta(6000, 4000, 1), QSize(6000, 4000) },
        { "turned by orientation 6", meta(6000, 4000, 6), QSize(4000, 6000) },
        { "orientation 5", meta(6000, 4000, 5), QSize(4000, 6000) },
        { "orientation 4 keeps its sides", meta(6000, 4000, 4), QSize(6000, 4000) },
        { "no width", meta(0, 4000, 1), QSize(1200, 4000) },
        { "no height", meta(6000, 0, 1), QSize(6000, 800) },
        { "no sides, turned", meta(0, 0, 8), QSize(1200, 800) },
        { "no metadata", std::nullopt, QSize(1200, 800) },
        // The image comes turned by the photo's quarter turns, and so does the copy.
        { "a quarter turn", meta(6000, 4000, 1), QSize(4000, 6000), 1 },
        { "a quarter turn back", meta(6000, 4000, 1), QSize(4000, 6000), -1 },
        { "a half turn keeps its sides", meta(6000, 4000, 1), QSize(6000, 4000), 2 },
        { "orientation 6 and a quarter turn", meta(6000, 4000, 6), QSize(6000, 4000), 3 },
        { "a quarter turn, no height", meta(6000, 0, 1), QSize(800, 6000), 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScannedItem item;
        item.url = QStringLiteral("/Fotos/IMG_0001.jpg");
        item.previewURL = item.url;
        item.files = { item.url };
        const std::shared_ptr<Photo> photo = Photo::make(item);
        photo->setMeta(c.meta);
        photo->setRotation(c.rotation);
        // The pipeline's image of a photo with an odd number of quarter turns is upright.
        const QSize image = c.rotation % 2 ? QSize(800, 1200) : QSize(1200, 800);
        EXPECT_EQ(ExportSheetModel::sourceSize(*photo, image), c.expected);
    }
}

TEST_F(ExportSheetFixture, TargetsDropVideosAndNameTheTitle)
{
    writePhotos({ QStringLiteral("A.jpg"), QStringLiteral("B.jpg"), QStringLiteral("C.jpg") });
    // The extension is in capitals here and in lower case on the next line: both must be
    // recognised as videos.
    m_dir.write(QStringLiteral("Boda/clip.MOV"), QByteArray("not really a film"));
    m_dir.write(QStringLiteral("Boda/clip2.mp4"), QByteArray("not really a film"));
    open();
    EXPECT_EQ(m_model->targets().size(), 3);
    EXPECT_EQ(m_model->title(), QStringLiteral("Exportar 3 imágenes"));

    // A selection of nothing but videos leaves no targets. The sheet still has a title, with the
    // plural for zero, but export is not possible.
    open({ QStringLiteral("clip.MOV"), QStringLiteral("clip2.mp4") });
    EXPECT_EQ(m_model->title(), QStringLiteral("Exportar 0 imágenes"));
    EXPECT_FALSE(m_model->canExport());
    EXPECT_EQ(m_model->buttonText(), QStringLiteral("Exportar 0 archivos"));

    open({ QStringLiteral("B.jpg") });
    EXPECT_EQ(m_model->title(), QStringLiteral("Exportar 1 imagen"));
}

TEST_F(ExportSheetFixture, FooterMessagesInOrderAndButtonTexts)
{
    writePhotos({ QStringLiteral("A.jpg"), QStringLiteral("B.jpg"), QStringLiteral("C.jpg") });
    open();
    using Tone = ExportSheetModel::Tone;
    struct Case
    {
        const char *name;
        std::function<void(ExportSettings &)> change;
        ExportSheetModel::FooterMessage message;
        QString button;
        bool enabled;
    };
    // The footer shows one message at a time: first the missing size, then the missing folder,
    // then the missing logo, and the count when nothing is missing. The first row breaks all three
    // conditions, and each later row mends the one reported before it. The button counts photos
    // times enabled sizes even when export is blocked, hence 3 files on a disabled button.
    const QList<Case> cases {
        { "everything missing",
            [](ExportSettings &s) {
                s.sizes = { size(QStringLiteral("Web"), SizeMode::longSide, 2048, false) };
                s.useSourceFolder = false;
                s.destPath.clear();
                s.wmKind = WatermarkKind::image;
                s.wmImagePath.clear();
            },
            { QStringLiteral("Activa al menos un tamaño"), Tone::warning },
            QStringLiteral("Exportar 0 archivos"), false },
        { "no folder, no logo",
            [](ExportSettings &s) {
                s.sizes = { size(QStringLiteral("Web"), SizeMode::longSide, 2048) };
                // The destination path is not set here: the row relies on it being empty in new
                // settings.
                s.useSourceFolder = false;
                s.wmKind = WatermarkKind::image;
            },
            { QStringLiteral("Elige la carpeta de destino"), Tone::warning },
            QStringLiteral("Exportar 3 archivos"), false },
        { "no logo",
            [](ExportSettings &s) {
                s.sizes = { size(QStringLiteral("Web"), SizeMode::longSide, 2048) };
                s.useSourceFolder = true;
                s.wmKind = WatermarkKind::image;
            },
            { QStringLiteral("Elige el logo para la marca de agua"), Tone::warning },
            QStringLiteral("Exportar 3 archivos"), false },
        { "two sizes",
            [](ExportSettings &s) {
                s.sizes = { size(QStringLiteral("Web"), SizeMode::longSide, 2048),
                    size(QStringLiteral("Alta"), SizeMode::original, 100) };
                s.useSourceFolder = false;
                s.destPath = QStringLiteral("/tmp/x");
                s.wmKind = WatermarkKind::none;
            },
            { QStringLiteral("Se crearán 6 archivos (3 imágenes × 2 tamaños)"), Tone::secondary },
            QStringLiteral("Exportar 6 archivos"), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExportSettings settings;
        c.change(settings);
        // Replaces the whole settings with ones built afresh for the row, so nothing from the row
        // before it remains.
        m_model->setSettings(settings);
        EXPECT_EQ(m_model->footerMessage().text, c.message.text);
        EXPECT_EQ(m_model->footerMessage().tone, c.message.tone);
        EXPECT_EQ(m_model->buttonText(), c.button);
        EXPECT_EQ(m_model->canExport(), c.enabled);
    }

    open({ QStringLiteral("A.jpg") });
    setSettings([](ExportSettings &s) { s.sizes = { ExportSettings::defaultSize() }; });
    EXPECT_EQ(m_model->buttonText(), QStringLiteral("Exportar 1 archivo"));
    // With one photo and one size, the verb and the three nouns all turn singular.
    EXPECT_EQ(
        m_model->footerMessage().text, QStringLiteral("Se creará 1 archivo (1 imagen × 1 tamaño)"));
}

TEST_F(ExportSheetFixture, FileListAndExampleName)
{
    writePhotos({ QStringLiteral("A.jpg"), QStringLiteral("B.jpg"), QStringLiteral("C.jpg"),
        QStringLiteral("D.jpg"), QStringLiteral("E.jpg") });
    open({ QStringLiteral("A.jpg"), QStringLiteral("B.jpg") });
    setSettings([](ExportSettings &s) {
        s.sizes = { size(QStringLiteral("Web"), SizeMode::longSide, 2048),
            size(QStringLiteral("Alta Res"), SizeMode::original, 100) };
        s.subfolderPerSize = true;
    });
    const QString sep = QStringLiteral(" \u203A ");
    // Lines go photo by photo, and within a photo in the order of the sizes. A folder keeps the
    // blank in "Alta Res"; only a file name gets the underscore, as the next step shows.
    EXPECT_EQ(m_model->fileListLines(),
        QStringList({ QStringLiteral("Boda") + sep + "Exportadas" + sep + "Web" + sep + "A.jpg",
            QStringLiteral("Boda") + sep + "Exportadas" + sep + "Alta Res" + sep + "A.jpg",
            QStringLiteral("Boda") + sep + "Exportadas" + sep + "Web" + sep + "B.jpg",
            QStringLiteral("Boda") + sep + "Exportadas" + sep + "Alta Res" + sep + "B.jpg" }));

    // One folder for both sizes: each name ends in its size, blanks made "_".
    setSettings([](ExportSettings &s) {
        s.subfolderPerSize = false;
        s.subfolder.clear();
        s.useSourceFolder = false;
        s.destPath = QStringLiteral("/tmp/Entregas");
        s.format = ExportFormat::tiff;
    });
    // With the subfolder cleared, the file lies directly in the chosen destination, of which only
    // the last part, "Entregas", is shown.
    EXPECT_EQ(m_model->fileListLines().first(), QStringLiteral("Entregas") + sep + "A_Web.tif");
    EXPECT_EQ(m_model->fileListLines().at(1), QStringLiteral("Entregas") + sep + "A_Alta_Res.tif");
    EXPECT_EQ(m_model->exampleFileName(), QStringLiteral("A_Web.tif"));

    open();
    setSettings([](ExportSettings &s) {
        s.sizes = { size(QStringLiteral("Web"), SizeMode::longSide, 2048),
            size(QStringLiteral("Alta"), SizeMode::original, 100) };
    });
    QStringList lines = m_model->fileListLines();
    // Five photos in two sizes make ten files: four are listed and the fifth line counts the other
    // 6.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.last(), QStringLiteral("… y 6 más"));

    // No enabled size: only the closing line, every photo once; no suffix in the example.
    setSettings([](ExportSettings &s) {
        s.sizes = { size(QStringLiteral("Web"), SizeMode::longSide, 2048, false) };
        s.sizeSuffix = true;
        s.format = ExportFormat::jpeg;
    });
    EXPECT_EQ(m_model->fileListLines(), QStringList({ QStringLiteral("… y 5 más") }));
    EXPECT_EQ(m_model->exampleFileName(), QStringLiteral("A.jpg"));

    // A pattern with a counter: the start number shows in the sample and the example.
    setSettings([](ExportSettings &s) {
        s.sizes = { size(QStringLiteral("Web"), SizeMode::longSide, 2048) };
        s.sizeSuffix = false;
        s.rename = true;
        s.start = 7;
        s.digits = 3;
        // The text and the counter are joined by the separator, and the counter is padded to three
        // digits: 7 becomes 007, so the name is "Boda_007". The sample below holds the plain
        // number 7.
        s.pattern = NamePattern { { NameToken::make(NameToken::Kind::text, QStringLiteral("Boda")),
                                      NameToken::make(NameToken::Kind::counter) },
            QStringLiteral("_") };
    });
    EXPECT_EQ(m_model->namingSample().seq, 7);
    EXPECT_EQ(m_model->exampleFileName(), QStringLiteral("Boda_007.jpg"));
    // A pattern that renders to nothing gives the photo's own name.
    setSettings([](ExportSettings &s) { s.pattern = NamePattern { {}, QStringLiteral("_") }; });
    EXPECT_EQ(m_model->exampleFileName(), QStringLiteral("A.jpg"));
}

TEST_F(ExportSheetFixture, ExampleWithoutTargets)
{
    writePhotos({ QStringLiteral("A.jpg") });
    m_dir.write(QStringLiteral("Boda/clip.mov"), QByteArray("film"));
    // The video is visible and selected but is no target, so there is no photo to take a name
    // from. The model answers with fixed sample values, and the extension still follows the
    // format.
    open({ QStringLiteral("clip.mov") });
    setSettings([](ExportSettings &s) {
        s.format = ExportFormat::tiff;
        s.rename = true;
    });
    EXPECT_EQ(m_model->exampleFileName(), QStringLiteral("DSC_0001.tif"));
    EXPECT_EQ(m_model->namingSample().original, QStringLiteral("DSC_0001"));
    EXPECT_EQ(m_model->namingSample().camera, QStringLiteral("Z6"));
    EXPECT_EQ(m_model->namingSample().folder, QStringLiteral("Carpeta"));
    EXPECT_TRUE(m_model->fileListLines().isEmpty());
}

TEST_F(ExportSheetFixture, PresetsSavedReplacedAndDeleted)
{
    writePhotos({ QStringLiteral("A.jpg") });
    open();
    m_model->setNewPresetName(QStringLiteral(" \t "));
    EXPECT_FALSE(m_model->canSavePreset());
    // Saving with a blank name does nothing, even when called directly and not through the button
    // that canSavePreset governs.
    m_model->savePreset();
    EXPECT_TRUE(m_model->userPresets().isEmpty());

    // The blanks around the name are removed: the third save, under "Bodas web", replaces this
    // preset.
    m_model->setNewPresetName(QStringLiteral("  Bodas web  "));
    ASSERT_TRUE(m_model->canSavePreset());
    m_model->savePreset();
    // Names are compared by exact case, so this is a second preset. Saving also clears the name
    // field.
    m_model->setNewPresetName(QStringLiteral("bodas web"));
    m_model->savePreset();
    EXPECT_TRUE(m_model->newPresetName().isEmpty());
    setSettings([](ExportSettings &s) { s.quality = 70; });
    m_model->setNewPresetName(QStringLiteral("Bodas web"));
    m_model->savePreset();

    QStringList names;
    for (const ExportPreset &preset : m_model->userPresets())
        names.append(preset.name);
    // A replaced preset moves to the end: "Bodas web" was saved first but now stands last, with
    // the new quality of 70.
    EXPECT_EQ(names, QStringList({ QStringLiteral("bodas web"), QStringLiteral("Bodas web") }));
    EXPECT_EQ(m_model->userPresets().last().settings.quality, 70);

    // Another showing reads them back; deleting stores the list at once.
    m_model = std::make_unique<ExportSheetModel>(*m_state);
    ASSERT_EQ(m_model->userPresets().size(), 2);
    m_model->deletePreset(m_model->userPresets().first());
    // After the first deletion the remaining preset is the first, so the same call removes that
    // one.
    m_model->deletePreset(m_model->userPresets().first());
    EXPECT_TRUE(m_model->userPresets().isEmpty());
    EXPECT_TRUE(ExportPreset::loadAll(*m_prefs).isEmpty());
}

TEST_F(ExportSheetFixture, SettingsRememberedOnlyWhenChanged)
{
    writePhotos({ QStringLiteral("A.jpg") });
    open();
    // Opening the sheet stores nothing as long as the settings need no correction;
    // UnwritableFormatBecomesJpegOnAppearAndIsRemembered covers the other case.
    EXPECT_FALSE(m_prefs->contains(QStringLiteral("export.last")));
    // The new size joins the default one and is stored at once, without the sheet being closed or
    // an export run.
    m_model->addSize(QStringLiteral("Redes"), SizeMode::shortSide, 1080);
    ASSERT_TRUE(m_prefs->contains(QStringLiteral("export.last")));
    const QList<ExportSize> sizes = m_model->settings().sizes;
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_TRUE(sizes.last().enabled);
    EXPECT_NE(sizes.first().id, sizes.last().id);

    m_model = std::make_unique<ExportSheetModel>(*m_state);
    // The comparison includes the ids, so a stored size keeps its identity, and the removal by id
    // below works in a later showing.
    EXPECT_EQ(m_model->settings().sizes, sizes);
    m_model->removeSize(sizes.first().id);
    EXPECT_EQ(ExportLastSettings::load(*m_prefs).sizes, QList<ExportSize>({ sizes.last() }));
}

TEST_F(ExportSheetFixture, QuickChangesRenderOnceAndOnlyTheNewestApplies)
{
    writePhotos({ QStringLiteral("A.jpg") });
    QImage source(800, 600, QImage::Format_RGB32);
    source.fill(Qt::darkCyan);
    int asked = 0;
    ExportSheetModel::Hooks hooks;
    // Takes the place of the image pipeline: it counts the requests and returns the picture from
    // another thread, as a future.
    hooks.previewSource = [&asked, source](const std::shared_ptr<Photo> &) {
        ++asked;
        return QtConcurrent::run([source] { return source; });
    };
    open({}, hooks);
    // The five edits follow one another without a return to the event loop, so the delay before a
    // render cannot run out between them. They must lead to one request and one render.
    for (int quality = 80; quality < 85; ++quality)
        setSettings([quality](ExportSettings &s) { s.quality = quality; });
    QSignalSpy applied(m_model.get(), &ExportSheetModel::previewChanged);
    ASSERT_TRUE(applied.wait(10000));
    EXPECT_EQ(m_model->renderCount(), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(m_model->preview().isNull());
    EXPECT_TRUE(m_model->previewInfo().startsWith(QStringLiteral("Tamaño final: ")));

    // A failed source leaves the shown preview as it was.
    const QImage shown = m_model->preview();
    int failed = 0;
    // A null image stands for a source that could not be read.
    hooks.previewSource = [&failed](const std::shared_ptr<Photo> &) {
        ++failed;
        return QtConcurrent::run([] { return QImage(); });
    };
    // A local object, so it is destroyed at the end of the test body, before TearDown takes the
    // state away.
    ExportSheetModel other(*m_state, hooks);
    other.prepareTargets();
    EXPECT_TRUE(other.isPreviewPending());
    // The pending flag has to clear after a failure too, or a sheet that shows progress by it
    // would never stop waiting. There was a request but no render, and the first model keeps its
    // picture.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !other.isPreviewPending(); }, 10000));
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(other.preview().isNull());
    EXPECT_EQ(other.renderCount(), 0);
    EXPECT_EQ(m_model->preview(), shown);
}

TEST_F(ExportSheetFixture, ItemsFollowTheRawModeAndCounter)
{
    writePhotos({ QStringLiteral("A.jpg"), QStringLiteral("PAIR.JPG") });
    // The same base name as PAIR.JPG, so the two files form one photo, and two items are expected,
    // not three.
    m_dir.write(QStringLiteral("Boda/PAIR.dng"), FixtureMaker::dng({}));
    open();
    setSettings([](ExportSettings &s) { s.start = 5; });
    QList<ExportItem> items = m_model->exportItems();
    ASSERT_EQ(items.size(), 2);
    // The counter starts at the chosen number and rises by one for each photo: 5, then 6.
    EXPECT_EQ(items.at(0).values.seq, 5);
    EXPECT_EQ(items.at(1).values.seq, 6);
    const ExportItem &pair = items.at(1);
    // By default the pair is exported from its JPEG. The IPTC data is a separate matter: its
    // primary file is the raw one, and it covers both files of the pair.
    EXPECT_TRUE(pair.source.endsWith(QStringLiteral("PAIR.JPG")));
    EXPECT_FALSE(pair.isRaw);
    EXPECT_EQ(pair.originalBase, QStringLiteral("PAIR"));
    ASSERT_TRUE(pair.iptcTarget);
    EXPECT_TRUE(pair.iptcTarget->primary.endsWith(QStringLiteral("PAIR.dng")));
    EXPECT_EQ(pair.iptcTarget->files.size(), 2);

    // In this mode the same pair is exported from the raw file, and the item says so.
    setSettings([](ExportSettings &s) { s.rawMode = RawMode::develop; });
    items = m_model->exportItems();
    EXPECT_TRUE(items.at(1).source.endsWith(QStringLiteral("PAIR.dng")));
    EXPECT_TRUE(items.at(1).isRaw);
}

TEST_F(ExportSheetFixture, RunLabelsOnlyPhotosThatWroteAFileAndReveals)
{
    writePhotos({ QStringLiteral("A.jpg"), QStringLiteral("C.jpg") });
    // A photo whose file does not decode writes nothing.
    m_dir.write(QStringLiteral("Boda/B.jpg"), QByteArray::fromHex("FFD8FF") + "broken");
    open();
    ASSERT_EQ(m_model->targets().size(), 3);
    setSettings([](ExportSettings &s) {
        s.sizes = { size(QStringLiteral("Web"), SizeMode::longSide, 32),
            size(QStringLiteral("Alta"), SizeMode::original, 100) };
        s.markColor = 3;
        s.revealWhenDone = true;
    });
    m_model->startExport();
    // As soon as the run has started, a second one must not be possible.
    EXPECT_FALSE(m_model->canExport());
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return m_model->runner().phase() == ExportRunner::Phase::finished; }, 60000));
    // The labels and the reveal follow the end of the run, so the events still queued get a turn
    // before they are checked.
    QTest::qWait(0);

    // Three photos in two sizes would be six files; the broken one gives none, which leaves four.
    EXPECT_EQ(m_model->runner().written().size(), 4);
    EXPECT_TRUE(QFile::exists(m_folder + QStringLiteral("/Exportadas/Web/A.jpg")));
    EXPECT_TRUE(QFile::exists(m_folder + QStringLiteral("/Exportadas/Alta/C.jpg")));
    EXPECT_EQ(m_model->resultTitle(), QStringLiteral("Exportación con errores"));
    EXPECT_FALSE(m_model->isResultOk());
    // Only the start is compared, since the total size that follows depends on how the encoder
    // packs the images.
    EXPECT_TRUE(m_model->resultSummary().startsWith(QStringLiteral("4 archivos creados · ")));
    // The broken photo stays in the targets but keeps no label, so the label follows what was
    // written, not what was selected.
    for (const std::shared_ptr<Photo> &photo : m_model->targets()) {
        SCOPED_TRACE(photo->name().toStdString());
        EXPECT_EQ(photo->colorClass(),
            photo->name() == QStringLiteral("B.jpg") ? ColorClass::none : ColorClass::c3);
    }
    ASSERT_EQ(m_revealed.size(), 1);
    EXPECT_EQ(m_revealed.first(), m_model->runner().written());
}

TEST(ExportSheetResult, CountsOfOneReadInTheSingular)
{
    // The expected size text comes from the same function as elsewhere in the application, so this
    // test is about the words around it and not about number formatting.
    const QString size = ThumbFields::fileSizeText(52000);
    struct Case
    {
        qint64 written;
        qint64 skipped;
        QString summary;
    };
    // Each count chooses its own form: one written file with four skipped mixes singular and
    // plural. Zero takes the plural, and the skipped part is left out when nothing was skipped.
    const QList<Case> cases {
        { 1, 0, QStringLiteral("1 archivo creado · ") + size },
        { 0, 0, QStringLiteral("0 archivos creados · ") + size },
        { 2, 1,
            QStringLiteral("2 archivos creados · ") + size
                + QStringLiteral(" · 1 omitido porque ya existía") },
        { 1, 4,
            QStringLiteral("1 archivo creado · ") + size
                + QStringLiteral(" · 4 omitidos porque ya existían") },
        { 8, 4,
            QStringLiteral("8 archivos creados · ") + size
                + QStringLiteral(" · 4 omitidos porque ya existían") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.summary.toStdString());
        EXPECT_EQ(ExportSheetModel::summaryText(c.written, 52000, c.skipped), c.summary);
    }

    struct Progress
    {
        qint64 done;
        qint64 total;
        QString text;
    };
    // The noun follows the total, not the files done: "0 de 1 archivo" but "1 de 2 archivos".
    const QList<Progress> progress {
        { 0, 1, QStringLiteral("0 de 1 archivo") },
        { 1, 1, QStringLiteral("1 de 1 archivo") },
        { 1, 2, QStringLiteral("1 de 2 archivos") },
        { 0, 0, QStringLiteral("0 de 0 archivos") },
        { 12, 40, QStringLiteral("12 de 40 archivos") },
    };
    for (const Progress &p : progress)
        EXPECT_EQ(ExportSheetModel::progressText(p.done, p.total), p.text);
}

TEST_F(ExportSheetFixture, RevealsAtMostTwoHundredFiles)
{
    writePhotos({ QStringLiteral("A.jpg") });
    open();
    // 250 sizes of one photo: 250 copies.
    setSettings([](ExportSettings &s) {
        // The copies share one folder, so each size needs a name of its own, S0 to S249, to give
        // each file a different name.
        s.sizes.clear();
        for (int index = 0; index < 250; ++index)
            s.sizes.append(size(QStringLiteral("S%1").arg(index), SizeMode::longSide, 8 + index));
        s.subfolderPerSize = false;
        s.revealWhenDone = true;
        s.markColor = 0;
    });
    m_model->startExport();
    // Twice the time of the other run, as 250 copies are written here.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return m_model->runner().phase() == ExportRunner::Phase::finished; }, 120000));
    QTest::qWait(0);
    ASSERT_EQ(m_model->runner().written().size(), 250);
    ASSERT_EQ(m_revealed.size(), 1);
    // The first 200 paths in the order of writing are revealed, in a single call. The limit
    // touches the reveal alone: the runner's list still holds 250.
    EXPECT_EQ(m_revealed.first(), m_model->runner().written().mid(0, 200));
    EXPECT_EQ(m_model->resultTitle(), QStringLiteral("Exportación terminada"));
    // A colour of 0 means no label, although the photo did write files.
    EXPECT_EQ(m_state->visible().first()->colorClass(), ColorClass::none);
}

TEST_F(ExportSheetFixture, UnwritableFormatBecomesJpegOnAppearAndIsRemembered)
{
    if (ExportFormats::available().contains(ExportFormat::heic))
        GTEST_SKIP() << "this system writes HEIC";
    ExportSettings stored;
    stored.format = ExportFormat::heic;
    stored.quality = 77;
    // Stored before open, because a sheet model reads the remembered settings when it is made.
    ExportLastSettings::save(stored, *m_prefs);
    writePhotos({ QStringLiteral("A.jpg") });
    open();
    EXPECT_EQ(m_model->settings().format, ExportFormat::jpeg);
    // The format alone is corrected. The quality shows that the stored settings were used and not
    // replaced by defaults.
    EXPECT_EQ(m_model->settings().quality, 77);
    EXPECT_EQ(ExportLastSettings::load(*m_prefs).format, ExportFormat::jpeg);
}
