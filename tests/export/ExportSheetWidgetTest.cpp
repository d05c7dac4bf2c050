// The export sheet on screen (offscreen): its size and columns, what each card shows for each
// choice, the presets column, the number fields, the footer and the run through to its result,
// and the probe's view of the same sheet.

#include "support/FixtureMaker.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include "export/ExportPreset.h"
#include "export/ExportRunner.h"
#include "export/ExportSheetModel.h"
#include "export/ui/ExportSheet.h"
#include "export/ui/ExportSheetWidgets.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/Appearance.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ThumbField.h"
#include "platform/prefs/Preferences.h"
#include "settings/Palette.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/SymbolDrawing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace {

// The visible texts of the labels and buttons of a card, in widget order.
bool shown(const QWidget *widget)
{
    return widget && widget->isVisibleTo(widget->window());
}

// The space between each two rows of a column that are shown, from top to bottom, each row
// taken at its own height: room that a row was given beyond it counts as space.
QList<int> rowGaps(const QWidget &column)
{
    QList<int> gaps;
    std::optional<int> end;
    for (int index = 0; index < column.layout()->count(); ++index) {
        const QLayoutItem *row = column.layout()->itemAt(index);
        if (row->isEmpty())
            continue;
        if (end)
            gaps.append(row->geometry().top() - *end);
        end = row->geometry().top() + row->sizeHint().height();
    }
    return gaps;
}

class ExportSheetWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        m_folder = m_dir.mkdir(QStringLiteral("Boda"));
        for (const QString &name :
            { QStringLiteral("A.jpg"), QStringLiteral("B.jpg"), QStringLiteral("C.jpg") }) {
            FixtureMaker::JpegOptions options;
            options.size = QSize(120, 80);
            ASSERT_TRUE(FixtureMaker::writeJpeg(m_folder + QLatin1Char('/') + name, options));
        }
        m_dir.write(QStringLiteral("Boda/clip.mp4"), QByteArray("film"));
    }
    void TearDown() override
    {
        m_dialog.reset();
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
    }
    // Opens the sheet and starts a run of the default size that holds on its first copy until
    // `release` is set (at most 30 s), so that the running view can be measured.
    void startHeldRun(const std::shared_ptr<std::atomic<bool>> &release)
    {
        open();
        model().edit([](ExportSettings &s) {
            s.sizes = { ExportSettings::defaultSize() };
            s.revealWhenDone = false;
        });
        model().runner().setJobFinishedHook([release](qint64 finished, CancelFlag &) {
            QElapsedTimer held;
            held.start();
            while (finished == 1 && !*release && held.elapsed() < 30000)
                QThread::yieldCurrentThread();
        });
        m_sheet->exportButton()->click();
    }
    // Opens the sheet on the files named (all when none).
    void open(const QStringList &names = {})
    {
        QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
        m_state->goToFolder(m_folder, false, false);
        ASSERT_TRUE(loaded.wait(60000));
        QSet<QUuid> chosen;
        for (const std::shared_ptr<Photo> &photo : m_state->visible()) {
            if (names.isEmpty() || names.contains(photo->name()))
                chosen.insert(photo->id());
        }
        m_state->setSelection(chosen);
        m_dialog = std::make_unique<QDialog>(&m_window);
        auto *layout = new QVBoxLayout(m_dialog.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_sheet = new ExportSheet(*m_state, *m_dialog);
        layout->addWidget(m_sheet);
        m_window.show();
        m_dialog->show();
        // As the user finds it: shown and laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
        QCoreApplication::processEvents();
    }
    ExportSheetModel &model() { return m_sheet->model(); }
    template<typename T> T *find(const QString &name) { return m_sheet->findChild<T *>(name); }
    QAbstractButton *buttonWithText(const QString &text)
    {
        for (QAbstractButton *button : m_sheet->findChildren<QAbstractButton *>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }
    QWidget *rowWithLabel(const QString &text)
    {
        for (QLabel *label : m_sheet->findChildren<QLabel *>()) {
            if (label->text() == text)
                return label->parentWidget();
        }
        return nullptr;
    }

    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    QString m_folder;
    QWidget m_window;
    std::unique_ptr<QDialog> m_dialog;
    ExportSheet *m_sheet = nullptr;
};

} // namespace

TEST_F(ExportSheetWidget, FrameHeaderAndSevenCards)
{
    open();
    EXPECT_EQ(m_sheet->size(), ExportSheet::defaultSize());
    // Its share of the sheet, or more where its widest row needs it: it never scrolls sideways.
    auto *settings = qobject_cast<QScrollArea *>(m_sheet->settingsColumn());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->width(),
        std::max(ExportSheetModel::settingsColumnWidth(m_sheet->width()),
            settings->widget()->minimumSizeHint().width()
                + settings->verticalScrollBar()->sizeHint().width()));
    EXPECT_EQ(settings->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(
        find<QLabel>(QStringLiteral("exportTitle"))->text(), QStringLiteral("Exportar 3 imágenes"));
    QStringList titles;
    for (QLabel *label : m_sheet->findChildren<QLabel *>(QStringLiteral("cardTitle")))
        titles.append(label->text());
    EXPECT_EQ(titles,
        QStringList({ QStringLiteral("Tamaños"), QStringLiteral("Formato y calidad"),
            QStringLiteral("Nombre de los archivos"), QStringLiteral("Marca de agua"),
            QStringLiteral("Metadatos"), QStringLiteral("Destino"),
            QStringLiteral("Al terminar") }));
    EXPECT_EQ(m_sheet->exportButton()->text(), QStringLiteral("Exportar 3 archivos"));
    EXPECT_TRUE(m_sheet->exportButton()->isDefault());
}

TEST_F(ExportSheetWidget, ThePreviewPanelWaitsThenShowsTheImageItsSizeAndTheFiles)
{
    // Only a video chosen: no photo to show, so the spinner stays, without an info line or files.
    open({ QStringLiteral("clip.mp4") });
    auto *box = find<ExportPreviewBox>(QStringLiteral("exportPreviewBox"));
    auto *info = find<QLabel>(QStringLiteral("previewInfo"));
    ASSERT_TRUE(box);
    ASSERT_TRUE(info);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().isPreviewPending(); }, 10000));
    EXPECT_TRUE(box->isSpinnerShown());
    EXPECT_FALSE(shown(info));
    EXPECT_TRUE(m_sheet->fileRows().isEmpty());
    EXPECT_TRUE(m_sheet->findChildren<QLabel *>(QStringLiteral("fileRow")).isEmpty());

    m_dialog.reset();
    open();
    box = find<ExportPreviewBox>(QStringLiteral("exportPreviewBox"));
    info = find<QLabel>(QStringLiteral("previewInfo"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->isSpinnerShown(); }, 30000));
    EXPECT_TRUE(shown(info));
    EXPECT_TRUE(info->text().startsWith(QStringLiteral("Tamaño final: 120 × 80 px · ≈ ")))
        << info->text().toStdString();
    EXPECT_TRUE(info->text().endsWith(QStringLiteral(" por imagen (aprox.)")));
    // The first two photos in the one size, then the rest counted.
    const QString sep = QStringLiteral(" \u203A ");
    EXPECT_EQ(m_sheet->fileRows(),
        QStringList({ QStringLiteral("Boda") + sep + "Exportadas" + sep + "A.jpg",
            QStringLiteral("Boda") + sep + "Exportadas" + sep + "B.jpg",
            QStringLiteral("… y 1 más") }));
    for (QLabel *row : m_sheet->findChildren<QLabel *>(QStringLiteral("fileRow"))) {
        EXPECT_TRUE(QFontInfo(row->font()).fixedPitch());
        EXPECT_DOUBLE_EQ(row->font().pointSizeF(), 12);
        EXPECT_FALSE(row->wordWrap());
    }
}

TEST_F(ExportSheetWidget, CardsShowWhatEachChoiceAsks)
{
    open();
    QWidget *quality = rowWithLabel(QStringLiteral("Calidad"));
    QWidget *limit = rowWithLabel(QStringLiteral("Peso máximo"));
    QWidget *perSize = find<QCheckBox>(QStringLiteral("perSize"));
    QWidget *gps = find<QCheckBox>(QStringLiteral("removeGPS"));
    QWidget *webp = find<QLabel>(QStringLiteral("webpNote"));
    QWidget *textRow = rowWithLabel(QStringLiteral("Texto"));
    QWidget *logoRow = rowWithLabel(QStringLiteral("Logo"));
    QWidget *position = rowWithLabel(QStringLiteral("Posición"));
    QWidget *author = rowWithLabel(QStringLiteral("Autor"));
    QWidget *folder = rowWithLabel(QStringLiteral("Carpeta"));
    ASSERT_TRUE(quality && limit && perSize && gps && webp && textRow && logoRow && position
        && author && folder);

    struct Case
    {
        const char *name;
        std::function<void(ExportSettings &)> change;
        QList<QWidget *> visible;
        QList<QWidget *> hidden;
    };
    const QList<Case> cases {
        { "jpeg, one size, all metadata, no watermark",
            [](ExportSettings &s) {
                s.format = ExportFormat::jpeg;
                s.metadata = MetadataMode::all;
                s.wmKind = WatermarkKind::none;
            },
            { quality, limit, gps, author },
            { perSize, webp, textRow, logoRow, position, folder } },
        { "png, copyright only, text watermark, other folder",
            [](ExportSettings &s) {
                s.format = ExportFormat::png;
                s.metadata = MetadataMode::copyright;
                s.wmKind = WatermarkKind::text;
                s.useSourceFolder = false;
            },
            { author, textRow, position, folder }, { quality, limit, gps, webp, logoRow } },
        { "webp, no metadata, logo, two sizes",
            [](ExportSettings &s) {
                s.format = ExportFormat::webp;
                s.metadata = MetadataMode::none;
                s.wmKind = WatermarkKind::image;
                s.sizes.append(ExportSettings::defaultSize());
            },
            { quality, limit, webp, logoRow, position, perSize }, { gps, author, textRow } },
    };
    // What a choice does not use stays in its place, disabled: a row that went away would move
    // the rows under it, and the next click would land in another one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExportSettings settings;
        c.change(settings);
        model().setSettings(settings);
        for (QWidget *widget : c.visible) {
            EXPECT_TRUE(shown(widget)) << widget->objectName().toStdString();
            EXPECT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
        }
        for (QWidget *widget : c.hidden) {
            EXPECT_TRUE(shown(widget)) << widget->objectName().toStdString();
            EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
        }
    }
}

// The logo's file name stands in its row whole when it fits; a longer one is shortened in its
// middle, so that its start and its extension stay in sight.
TEST_F(ExportSheetWidget, TheLogoNameIsShortenedInItsMiddle)
{
    open();
    const QString longName
        = QStringLiteral("Estudio_Fotografico_Laura_y_Pablo_logotipo_blanco_"
                         "definitivo_para_marcas_de_agua_2026_version_final.png");
    const struct
    {
        QString name;
        bool whole;
    } cases[] = { { QStringLiteral("logo.png"), true }, { longName, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        model().edit([&c, this](ExportSettings &s) {
            s.wmKind = WatermarkKind::image;
            s.wmImagePath = m_dir.filePath(QStringLiteral("Logos/") + c.name);
        });
        QCoreApplication::processEvents();
        auto *label = qobject_cast<ElidedLabel *>(find<QLabel>(QStringLiteral("logoName")));
        ASSERT_TRUE(label);
        ASSERT_TRUE(shown(label));
        EXPECT_EQ(label->text(), c.name);
        const QString drawn = label->shown();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(drawn), label->contentsRect().width());
        if (c.whole) {
            EXPECT_EQ(drawn, c.name);
            continue;
        }
        EXPECT_TRUE(drawn.contains(QStringLiteral("…"))) << drawn.toStdString();
        EXPECT_TRUE(drawn.startsWith(QStringLiteral("Estudio_"))) << drawn.toStdString();
        EXPECT_TRUE(drawn.endsWith(QStringLiteral("final.png"))) << drawn.toStdString();
    }
}

// The watermark's rows with the default settings, and the position grid: the chosen place is
// the one cell drawn in the accent colour, and a click on it keeps it so.
TEST_F(ExportSheetWidget, TheWatermarkRowsAndThePositionGrid)
{
    open();
    model().edit([](ExportSettings &s) { s.wmKind = WatermarkKind::text; });
    QCoreApplication::processEvents();
    const struct
    {
        QString label;
        QString text;
        int minimum;
        int maximum;
    } sliders[] = { { QStringLiteral("Tamaño"), QStringLiteral("4 %"), 1, 15 },
        { QStringLiteral("Opacidad"), QStringLiteral("60 %"), 10, 100 },
        { QStringLiteral("Margen"), QStringLiteral("3.0 %"), 0, 10 } };
    for (const auto &row : sliders) {
        SCOPED_TRACE(row.label.toStdString());
        QWidget *widget = rowWithLabel(row.label);
        ASSERT_TRUE(widget);
        auto *slider = widget->findChild<QSlider *>();
        ASSERT_TRUE(slider);
        QStringList texts;
        for (QLabel *label : widget->findChildren<QLabel *>())
            texts.append(label->text());
        EXPECT_TRUE(texts.contains(row.text)) << texts.join(u',').toStdString();
        slider->setValue(slider->minimum());
        const ExportSettings low = model().settings();
        slider->setValue(slider->maximum());
        const ExportSettings high = model().settings();
        const auto field = [&row](const ExportSettings &s) {
            return row.label == QStringLiteral("Tamaño")  ? s.wmSize
                : row.label == QStringLiteral("Opacidad") ? s.wmOpacity
                                                          : s.wmMargin;
        };
        EXPECT_DOUBLE_EQ(field(low), row.minimum);
        EXPECT_DOUBLE_EQ(field(high), row.maximum);
    }
    // The value texts as printf writes "%.0f %%" and "%.1f %%": exact halves round to even.
    const struct
    {
        double size;
        double opacity;
        double margin;
        QStringList texts;
    } values[] = {
        { 15, 100, 10,
            { QStringLiteral("15 %"), QStringLiteral("100 %"), QStringLiteral("10.0 %") } },
        { 2.5, 12.5, 2.25,
            { QStringLiteral("2 %"), QStringLiteral("12 %"), QStringLiteral("2.2 %") } },
        { 3.5, 60.4, 0.35,
            { QStringLiteral("4 %"), QStringLiteral("60 %"), QStringLiteral("0.3 %") } },
    };
    for (const auto &value : values) {
        SCOPED_TRACE(value.texts.join(u',').toStdString());
        model().edit([&value](ExportSettings &s) {
            s.wmSize = value.size;
            s.wmOpacity = value.opacity;
            s.wmMargin = value.margin;
        });
        QCoreApplication::processEvents();
        QStringList shownTexts;
        for (const QString &label :
            { QStringLiteral("Tamaño"), QStringLiteral("Opacidad"), QStringLiteral("Margen") }) {
            for (QLabel *text : rowWithLabel(label)->findChildren<QLabel *>()) {
                if (text->text().endsWith(QStringLiteral(" %")))
                    shownTexts.append(text->text());
            }
        }
        EXPECT_EQ(shownTexts, value.texts);
    }

    const QList<QPushButton *> cells
        = m_sheet->findChildren<QPushButton *>(QStringLiteral("positionCell"));
    ASSERT_EQ(cells.size(), 9);
    const QColor accent = Palette::accent();
    const auto filled = [&cells, &accent] {
        QList<int> indexes;
        for (qsizetype index = 0; index < cells.size(); ++index) {
            const QImage drawn = cells.at(index)->grab().toImage();
            const QColor centre = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
            if (std::abs(centre.red() - accent.red()) <= 2
                && std::abs(centre.green() - accent.green()) <= 2
                && std::abs(centre.blue() - accent.blue()) <= 2)
                indexes.append(int(index));
        }
        return indexes;
    };
    EXPECT_EQ(model().settings().wmPosition, WMPosition::bottomRight);
    EXPECT_EQ(filled(), QList<int>({ 8 }));
    // The middle cell of the top row, then the same cell once more.
    for (int click = 0; click < 2; ++click) {
        SCOPED_TRACE(click);
        QTest::mouseClick(cells.at(1), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(model().settings().wmPosition, WMPosition::top);
        EXPECT_EQ(filled(), QList<int>({ 1 }));
    }
}

// The quality and the watermark's values stand in the UI font, whose digits are of one width:
// a changing value does not move its text.
TEST_F(ExportSheetWidget, TheValueTextsAreInTheUIFontWithDigitsOfEqualWidth)
{
    open();
    model().edit([](ExportSettings &s) {
        s.format = ExportFormat::jpeg;
        s.wmKind = WatermarkKind::text;
    });
    QCoreApplication::processEvents();
    const ExportSettings &s = model().settings();
    const struct
    {
        QString row;
        QString text;
    } values[] = { { QStringLiteral("Calidad"), QString::number(s.quality) },
        { QStringLiteral("Tamaño"), QStringLiteral("4 %") },
        { QStringLiteral("Opacidad"), QStringLiteral("60 %") },
        { QStringLiteral("Margen"), QStringLiteral("3.0 %") } };
    const QFontInfo ui(QApplication::font());
    for (const auto &value : values) {
        SCOPED_TRACE(value.row.toStdString());
        QWidget *row = rowWithLabel(value.row);
        ASSERT_TRUE(row);
        QLabel *shown = nullptr;
        for (QLabel *label : row->findChildren<QLabel *>()) {
            if (label->text() == value.text)
                shown = label;
        }
        ASSERT_TRUE(shown);
        EXPECT_EQ(QFontInfo(shown->font()).family(), ui.family());
        EXPECT_FALSE(QFontInfo(shown->font()).fixedPitch());
        EXPECT_DOUBLE_EQ(shown->font().pointSizeF(), QApplication::font().pointSizeF());
        EXPECT_EQ(shown->font().weight(), QApplication::font().weight());
        EXPECT_TRUE(EqualDigits::holds(shown->font()));
    }
}

// A destination remembered from the last export is drawn at the width its row has on screen:
// whole when it fits there, else shortened at its start so that its last folders stay.
TEST_F(ExportSheetWidget, TheRememberedDestinationFillsItsRow)
{
    const struct
    {
        const char *name;
        bool whole;
    } cases[] = { { "fits", true }, { "too long", false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A path of the length the case asks for, measured in the row's own font.
        open();
        QLabel *label = find<QLabel>(QStringLiteral("folderPath"));
        ASSERT_TRUE(label);
        const int room = label->contentsRect().width();
        const QFontMetrics metrics = label->fontMetrics();
        ASSERT_GT(room, 200);
        QString path = QStringLiteral("/Boda_Laura_y_Pablo");
        const QString step = QStringLiteral("/Entregas");
        const int wanted = c.whole ? room - metrics.horizontalAdvance(step) : 3 * room;
        while (metrics.horizontalAdvance(step + path) <= wanted)
            path.prepend(step);
        ASSERT_GT(metrics.horizontalAdvance(path), 170);
        m_dialog.reset();

        ExportSettings settings;
        settings.useSourceFolder = false;
        settings.destPath = path;
        ExportLastSettings::save(settings, *m_prefs);
        open();
        label = find<QLabel>(QStringLiteral("folderPath"));
        ASSERT_TRUE(label);
        auto *elided = qobject_cast<ElidedLabel *>(label);
        const QString drawn = elided ? elided->shown() : label->text();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(drawn), label->contentsRect().width());
        if (c.whole) {
            EXPECT_EQ(drawn, path);
        } else {
            EXPECT_TRUE(drawn.startsWith(QStringLiteral("…"))) << drawn.toStdString();
            EXPECT_TRUE(drawn.endsWith(QStringLiteral("/Entregas/Boda_Laura_y_Pablo")))
                << drawn.toStdString();
        }
        m_dialog.reset();
        ExportLastSettings::save(ExportSettings(), *m_prefs);
    }
}

// The marking menu: "No marcar" and the eight labels by the names the settings give them, each
// standing for its label's number; a label given a new name shows it in the open sheet.
TEST_F(ExportSheetWidget, TheMarkingMenuNamesTheLabelsAndStoresTheirNumbers)
{
    open();
    auto *menu = find<QComboBox>(QStringLiteral("markColor"));
    ASSERT_TRUE(menu && shown(menu));
    const auto entries = [menu] {
        QList<std::pair<QString, qint64>> listed;
        for (int index = 0; index < menu->count(); ++index)
            listed.append({ menu->itemText(index), menu->itemData(index).toLongLong() });
        return listed;
    };
    const auto expected = [] {
        QList<std::pair<QString, qint64>> wanted { { QStringLiteral("No marcar"), 0 } };
        for (int label = 1; label <= 8; ++label)
            wanted.append({ Appearance::shared().labelName(label), label });
        return wanted;
    };
    EXPECT_EQ(entries(), expected());
    for (int index = 0; index < menu->count(); ++index)
        EXPECT_TRUE(menu->itemIcon(index).isNull()) << index;

    Appearance &appearance = Appearance::shared();
    const QStringList names = appearance.names();
    appearance.setName(3, QStringLiteral("Para el cliente"));
    EXPECT_EQ(menu->itemText(3), QStringLiteral("Para el cliente"));
    EXPECT_EQ(entries(), expected());
    appearance.setNames(names);

    // Chosen with the keys, as the user does: the last label, then "No marcar".
    menu->setFocus();
    const struct
    {
        Qt::Key key;
        qint64 stored;
    } choices[] = { { Qt::Key_End, 8 }, { Qt::Key_Home, 0 } };
    for (const auto &choice : choices) {
        SCOPED_TRACE(choice.stored);
        QTest::keyClick(menu, choice.key);
        EXPECT_EQ(model().settings().markColor, choice.stored);
        EXPECT_EQ(menu->currentIndex(), int(choice.stored));
    }
}

// At the sheet's smallest width the settings column is as wide as its widest rows (the RAW
// choice, the folder row with its button) need: no control is out of reach under its right edge,
// and the column never scrolls sideways.
TEST_F(ExportSheetWidget, AtTheSmallestWidthEveryControlCanBeReached)
{
    open();
    ASSERT_EQ(m_sheet->width(), 1100);
    auto *column = qobject_cast<QScrollArea *>(m_sheet->settingsColumn());
    ASSERT_TRUE(column);
    ExportSettings settings;
    settings.useSourceFolder = false;
    settings.destPath = QStringLiteral("/home/usuario/Entregas/2026/Boda");
    settings.wmKind = WatermarkKind::image;
    model().setSettings(settings);
    QCoreApplication::processEvents();
    QWidget *content = column->widget();
    int right = 0;
    for (QWidget *control : content->findChildren<QAbstractButton *>()) {
        if (shown(control))
            right = std::max(right, control->mapTo(content, QPoint(control->width(), 0)).x());
    }
    const QAbstractButton *choose = buttonWithText(QStringLiteral("Elegir…"));
    ASSERT_TRUE(choose && shown(choose));
    EXPECT_LE(right, column->viewport()->width());
    EXPECT_FALSE(column->horizontalScrollBar()->isVisibleTo(m_sheet));
    EXPECT_EQ(column->horizontalScrollBar()->maximum(), 0);
    const int chooseRight = choose->mapTo(column->viewport(), QPoint(choose->width(), 0)).x();
    EXPECT_LE(chooseRight, column->viewport()->width());
}

// The user picks "Solo autor y copyright", then clicks where the author field is and types a
// name: the name is the author. (When the choice hid the GPS switch above the field, the click
// landed in the copyright field, and the name went out as the copyright.)
TEST_F(ExportSheetWidget, AfterAMetadataChoiceTheClickOnTheAuthorLandsInTheAuthor)
{
    open();
    model().edit([](ExportSettings &s) {
        s.format = ExportFormat::jpeg;
        s.metadata = MetadataMode::all;
        s.author.clear();
        s.copyright.clear();
    });
    QWidget *authorRow = rowWithLabel(QStringLiteral("Autor"));
    ASSERT_TRUE(authorRow);
    auto *author = authorRow->findChild<QLineEdit *>();
    ASSERT_TRUE(author);
    auto *column = qobject_cast<QScrollArea *>(m_sheet->settingsColumn());
    ASSERT_TRUE(column);
    column->ensureWidgetVisible(author);
    QCoreApplication::sendPostedEvents();
    const QPoint aim = author->mapTo(m_sheet, author->rect().center());

    QAbstractButton *choice = buttonWithText(QStringLiteral("Solo autor y copyright"));
    ASSERT_TRUE(choice);
    QTest::mouseClick(choice, Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(model().settings().metadata, MetadataMode::copyright);

    QWidget *under = m_sheet->childAt(aim);
    ASSERT_TRUE(under);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(m_sheet, aim));
    EXPECT_EQ(QApplication::focusWidget(), author);
    if (QApplication::focusWidget())
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ana Etxeberria"));
    EXPECT_EQ(model().settings().author, QStringLiteral("Ana Etxeberria"));
    EXPECT_EQ(model().settings().copyright, QString());
}

// Every choice of the settings column, each segment of its pickers and each of its switches,
// leaves every control where it was: a choice disables what it makes useless, it never takes a
// row away from under the pointer.
TEST_F(ExportSheetWidget, NoChoiceMovesAControl)
{
    open();
    QWidget *column = m_sheet->settingsColumn();
    const auto places = [this, column] {
        QCoreApplication::sendPostedEvents();
        QHash<QWidget *, QRect> found;
        for (QWidget *widget : column->findChildren<QWidget *>()) {
            if (shown(widget)
                && (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
                    || qobject_cast<QComboBox *>(widget) || qobject_cast<QSlider *>(widget)))
                found.insert(widget, QRect(widget->mapTo(m_sheet, QPoint()), widget->size()));
        }
        return found;
    };
    const auto unmoved = [](const QHash<QWidget *, QRect> &before,
                             const QHash<QWidget *, QRect> &after) {
        QStringList moved;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (after.contains(it.key()) && after.value(it.key()) != it.value()) {
                const auto *button = qobject_cast<const QAbstractButton *>(it.key());
                moved.append(QStringLiteral("%1 \"%2\"")
                                 .arg(QString::fromLatin1(it.key()->metaObject()->className()),
                                     button ? button->text() : it.key()->objectName()));
            }
        }
        return moved;
    };
    int choices = 0;
    for (SegmentedPicker *picker : column->findChildren<SegmentedPicker *>()) {
        for (int round = 0; round < 2; ++round) {
            for (int index = 0; index < picker->count(); ++index) {
                QAbstractButton *segment = picker->segment(index);
                if (!segment->isEnabled())
                    continue;
                SCOPED_TRACE(segment->text().toStdString());
                const QHash<QWidget *, QRect> before = places();
                QTest::mouseClick(segment, Qt::LeftButton);
                const QStringList moved = unmoved(before, places());
                EXPECT_TRUE(moved.isEmpty()) << moved.join(QStringLiteral(", ")).toStdString();
                ++choices;
            }
        }
    }
    for (QCheckBox *box : column->findChildren<QCheckBox *>()) {
        if (!shown(box) || !box->isEnabled())
            continue;
        SCOPED_TRACE(box->text().toStdString());
        for (int round = 0; round < 2; ++round) {
            const QHash<QWidget *, QRect> before = places();
            QTest::mouseClick(box, Qt::LeftButton);
            const QStringList moved = unmoved(before, places());
            EXPECT_TRUE(moved.isEmpty()) << moved.join(QStringLiteral(", ")).toStdString();
            ++choices;
        }
    }
    // The pickers of format, sharpening, RAW files, watermark, metadata and destination, and
    // the switches.
    EXPECT_GE(choices, 30);
}

TEST_F(ExportSheetWidget, RowsAndChoicesStartAtTheLeadingEdge)
{
    open();
    // The cards are wider than any of their rows: a row that shares the spare width out would
    // stand centred.
    QCoreApplication::sendPostedEvents();
    QWidget *column = m_sheet->settingsColumn();
    int rows = 0;
    int alone = 0;
    for (SegmentedPicker *picker : column->findChildren<SegmentedPicker *>()) {
        if (!shown(picker))
            continue;
        QWidget *holder = picker->parentWidget();
        // A labelled row: its title, 150 wide, at the leading edge, then the control 12 further.
        QLabel *title = nullptr;
        for (QLabel *label : holder->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            if (label->minimumWidth() == 150 && label->maximumWidth() == 150)
                title = label;
        }
        SCOPED_TRACE((title ? title->text() : picker->segment(0)->text()).toStdString());
        if (title) {
            EXPECT_EQ(title->x(), 0);
            EXPECT_EQ(picker->x(), 150 + 12);
            ++rows;
        } else {
            EXPECT_EQ(picker->mapTo(holder, QPoint()).x() - holder->contentsRect().left(), 0);
            ++alone;
        }
    }
    // "Formato", "Enfoque para pantalla", "Archivos RAW"; the watermark kind, the metadata mode
    // and the destination kind.
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(alone, 3);
}

// The presets column lies on white at 2.5 % over the sheet's background, beside and between its
// cards, from the top of the column to its foot; the header beside it does not.
TEST_F(ExportSheetWidget, ThePresetsColumnLiesOnAFaintWhiteBackground)
{
    // On a dark window, as the application draws it: there the faint white shows.
    struct DarkWindows
    {
        QPalette before = QApplication::palette();
        DarkWindows()
        {
            QPalette dark = before;
            dark.setColor(QPalette::Window, QColor(30, 30, 30));
            QApplication::setPalette(dark);
        }
        ~DarkWindows() { QApplication::setPalette(before); }
    } dark;
    open();
    const auto *presets = find<QScrollArea>(QStringLiteral("presetsColumn"));
    ASSERT_TRUE(presets);
    const QImage shot = m_sheet->grab().toImage();
    ASSERT_EQ(shot.pixelColor(m_sheet->width() / 2, 2), QColor(30, 30, 30));
    const int faint = qRound(30 + (255 - 30) * 6 / 255.0);
    // The column's left margin, at its top, its middle and near its foot.
    for (const int y : { 4, presets->height() / 2, presets->height() - 4 }) {
        SCOPED_TRACE(y);
        const QColor shown = shot.pixelColor(presets->mapTo(m_sheet, QPoint(4, y)));
        EXPECT_NEAR(shown.red(), faint, 1);
        EXPECT_NEAR(shown.green(), faint, 1);
        EXPECT_NEAR(shown.blue(), faint, 1);
    }
}

// The symbols are drawn at the point sizes of the text they stand with: the header's at 22 pt
// beside its 19 pt title, each card's at its 15 pt title, each preset's at 11 pt.
TEST_F(ExportSheetWidget, TheSymbolsAreDrawnAtTheirPointSizes)
{
    open();
    model().setNewPresetName(QStringLiteral("Prensa"));
    model().savePreset();
    struct Case
    {
        QString name;
        double points;
        qsizetype count;
    };
    const QList<Case> cases {
        { QStringLiteral("headerSymbol"), 22, 1 },
        { QStringLiteral("cardSymbol"), 15, 7 },
        { QStringLiteral("presetSymbol"), 11, ExportPreset::builtIns().size() + 1 },
    };
    for (const Case &symbols : cases) {
        SCOPED_TRACE(symbols.name.toStdString());
        const QList<QLabel *> labels = m_sheet->findChildren<QLabel *>(symbols.name);
        EXPECT_EQ(labels.size(), symbols.count);
        for (const QLabel *label : labels) {
            const int side = SymbolDrawing::pixels(symbols.points);
            EXPECT_EQ(label->pixmap().deviceIndependentSize(), QSizeF(side, side));
        }
    }
}

// The footer's warning and the result's title carry their symbols at the size of their text:
// 13.5 pt in the footer bar, 26 pt in the result's title.
TEST_F(ExportSheetWidget, TheFooterAndResultSymbolsStandAtTheirTextsSize)
{
    open();
    model().edit([](ExportSettings &s) {
        s.sizes = { ExportSettings::defaultSize() };
        s.useSourceFolder = false;
        s.destPath.clear();
        s.revealWhenDone = false;
    });
    ASSERT_EQ(m_sheet->footerLabel()->text(), QStringLiteral("Elige la carpeta de destino"));
    const QLabel *footerSymbol = find<QLabel>(QStringLiteral("footerSymbol"));
    ASSERT_TRUE(shown(footerSymbol));
    const int footerSide = SymbolDrawing::pixels(13.5);
    EXPECT_EQ(footerSymbol->pixmap().deviceIndependentSize(), QSizeF(footerSide, footerSide));

    model().edit([](ExportSettings &s) { s.useSourceFolder = true; });
    m_sheet->exportButton()->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return model().runner().phase() == ExportRunner::Phase::finished; }, 60000));
    ASSERT_EQ(m_sheet->resultTitleLabel()->text(), QStringLiteral("Exportación terminada"));
    const QLabel *resultSymbol = find<QLabel>(QStringLiteral("resultSymbol"));
    ASSERT_TRUE(shown(resultSymbol));
    const int resultSide = SymbolDrawing::pixels(26);
    EXPECT_EQ(resultSymbol->pixmap().deviceIndependentSize(), QSizeF(resultSide, resultSide));
}

// The footer's controls are large and alike: "Cancelar" as high as the export button.
TEST_F(ExportSheetWidget, FooterButtonsAreLargeAndAlike)
{
    open();
    QPushButton *cancel = nullptr;
    const QWidget *footer = m_sheet->exportButton()->parentWidget();
    for (QPushButton *button : footer->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Cancelar"))
            cancel = button;
    }
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->font().pointSizeF(), 13.5);
    EXPECT_GE(m_sheet->exportButton()->height(), 32);
    EXPECT_EQ(cancel->height(), m_sheet->exportButton()->height());
}

TEST_F(ExportSheetWidget, NumberFieldsSliderAndSizeRows)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    open();
    model().edit([](ExportSettings &s) {
        s.limitKB = true;
        s.maxKB = 2500;
    });
    auto *maxKB = find<QSpinBox>(QStringLiteral("maxKB"));
    ASSERT_TRUE(maxKB);
    EXPECT_EQ(maxKB->text(), QStringLiteral("2500"));
    QLocale::setDefault(QLocale::c());

    // Sizes accept whole numbers from 1 only.
    QList<QSpinBox *> values;
    for (QWidget *row : m_sheet->findChildren<QWidget *>(QStringLiteral("sizeRow")))
        values.append(row->findChildren<QSpinBox *>());
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values.first()->minimum(), 1);
    values.first()->setValue(0);
    EXPECT_EQ(model().settings().sizes.first().value, 1);

    // The slider stores its value rounded half away from zero.
    auto *slider = find<QSlider>(QStringLiteral("quality"));
    ASSERT_TRUE(slider);
    slider->setValue(8450);
    EXPECT_EQ(model().settings().quality, 85);
    slider->setValue(8449);
    EXPECT_EQ(model().settings().quality, 84);
    slider->setValue(slider->minimum());
    EXPECT_EQ(model().settings().quality, 30);

    // The remove button shows with two sizes; removing waits for the focus to leave.
    model().addSize(QStringLiteral("Web"), SizeMode::longSide, 2048);
    const QList<QWidget *> rows = m_sheet->findChildren<QWidget *>(QStringLiteral("sizeRow"));
    ASSERT_EQ(rows.size(), 2);
    for (QWidget *row : rows) {
        QAbstractButton *remove = nullptr;
        for (QAbstractButton *button : row->findChildren<QAbstractButton *>()) {
            if (button->toolTip() == QStringLiteral("Quitar este tamaño"))
                remove = button;
        }
        ASSERT_TRUE(remove);
        EXPECT_TRUE(shown(remove));
    }
    QAbstractButton *remove = nullptr;
    for (QAbstractButton *button : rows.last()->findChildren<QAbstractButton *>()) {
        if (button->toolTip() == QStringLiteral("Quitar este tamaño"))
            remove = button;
    }
    remove->click();
    EXPECT_EQ(model().settings().sizes.size(), 2);
    ASSERT_TRUE(QTest::qWaitFor([this] { return model().settings().sizes.size() == 1; }, 5000));
}

// The quality slider answers the keys in whole qualities: an arrow one, Page Up and Down ten.
TEST_F(ExportSheetWidget, TheQualitySliderStepsByWholeQualities)
{
    open();
    model().edit([](ExportSettings &s) { s.quality = 85; });
    auto *slider = find<QSlider>(QStringLiteral("quality"));
    ASSERT_TRUE(slider);
    struct Case
    {
        Qt::Key key;
        qint64 quality;
    };
    const QList<Case> cases {
        { Qt::Key_Right, 86 },
        { Qt::Key_Right, 87 },
        { Qt::Key_Left, 86 },
        { Qt::Key_PageDown, 76 },
        { Qt::Key_PageUp, 86 },
        { Qt::Key_End, 100 },
        { Qt::Key_Home, 30 },
    };
    for (const Case &press : cases) {
        SCOPED_TRACE(int(press.key));
        QTest::keyClick(slider, press.key);
        EXPECT_EQ(model().settings().quality, press.quality);
    }
}

// Each arrow key moves a watermark value by one step of its shown text (whole percents for the
// size and the opacity, tenths for the margin), and Page Up or Down by ten.
TEST_F(ExportSheetWidget, TheWatermarkSlidersStepByWhatTheyShow)
{
    open();
    model().edit([](ExportSettings &s) {
        s.wmKind = WatermarkKind::text;
        s.wmSize = 4;
        s.wmOpacity = 60;
        s.wmMargin = 3;
    });
    QCoreApplication::processEvents();
    const struct
    {
        QString label;
        double ExportSettings::*field;
        double afterRight;
        double afterPageUp;
        QString shown;
    } rows[] = {
        { QStringLiteral("Tamaño"), &ExportSettings::wmSize, 5, 15, QStringLiteral("5 %") },
        { QStringLiteral("Opacidad"), &ExportSettings::wmOpacity, 61, 71, QStringLiteral("61 %") },
        { QStringLiteral("Margen"), &ExportSettings::wmMargin, 3.1, 4.1, QStringLiteral("3.1 %") },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        QWidget *widget = rowWithLabel(row.label);
        ASSERT_TRUE(widget);
        auto *slider = widget->findChild<QSlider *>();
        ASSERT_TRUE(slider);
        QTest::keyClick(slider, Qt::Key_Right);
        EXPECT_DOUBLE_EQ(model().settings().*row.field, row.afterRight);
        QCoreApplication::processEvents();
        QStringList texts;
        for (QLabel *label : widget->findChildren<QLabel *>())
            texts.append(label->text());
        EXPECT_TRUE(texts.contains(row.shown)) << texts.join(u',').toStdString();
        QTest::keyClick(slider, Qt::Key_PageUp);
        EXPECT_DOUBLE_EQ(model().settings().*row.field, row.afterPageUp);
    }
}

TEST_F(ExportSheetWidget, PresetsColumnAndFooterMessages)
{
    open();
    EXPECT_FALSE(m_sheet->presetsColumnTexts().contains(QStringLiteral("MIS AJUSTES")));
    model().setNewPresetName(QStringLiteral("Prensa"));
    buttonWithText(QStringLiteral("Guardar"))->click();
    QStringList texts = m_sheet->presetsColumnTexts();
    EXPECT_EQ(texts.first(), QStringLiteral("AJUSTES LISTOS"));
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.at(texts.size() - 2), QStringLiteral("MIS AJUSTES"));
    EXPECT_EQ(texts.last(), QStringLiteral("Prensa"));
    model().deletePreset(model().userPresets().first());
    EXPECT_FALSE(m_sheet->presetsColumnTexts().contains(QStringLiteral("MIS AJUSTES")));

    // A name with "&" reads in its tooltip as typed (the name escaped but handed over as plain
    // text showed "&amp;").
    const QString marked = QStringLiteral("Prensa & web");
    model().setNewPresetName(marked);
    buttonWithText(QStringLiteral("Guardar"))->click();
    QStringList tips;
    for (const QWidget *card : m_sheet->findChildren<QWidget *>(QStringLiteral("presetCard"))) {
        // What QToolTip shows: the text as rich text where it looks like it, else as it is.
        QTextDocument shown;
        if (Qt::mightBeRichText(card->toolTip()))
            shown.setHtml(card->toolTip());
        else
            shown.setPlainText(card->toolTip());
        tips.append(shown.toPlainText());
    }
    EXPECT_TRUE(tips.contains(marked)) << tips.join(QLatin1Char('|')).toStdString();
    model().deletePreset(model().userPresets().first());

    model().edit([](ExportSettings &s) {
        s.useSourceFolder = false;
        s.destPath.clear();
    });
    EXPECT_EQ(m_sheet->footerLabel()->text(), QStringLiteral("Elige la carpeta de destino"));
    EXPECT_FALSE(m_sheet->exportButton()->isEnabled());
    model().edit([](ExportSettings &s) { s.useSourceFolder = true; });
    EXPECT_EQ(m_sheet->footerLabel()->text(),
        QStringLiteral("Se crearán 3 archivos (3 imágenes × 1 tamaño)"));
    EXPECT_TRUE(m_sheet->exportButton()->isEnabled());
}

// A user preset's menu names it as typed: an "&" stays an ampersand instead of marking a key,
// and a tab, which a menu reads as the start of the key column, shows as a space.
TEST_F(ExportSheetWidget, ThePresetMenuNamesThePresetAsTyped)
{
    open();
    model().setNewPresetName(QStringLiteral("Boda\t& cena"));
    buttonWithText(QStringLiteral("Guardar"))->click();
    const QList<QWidget *> cards = m_sheet->findChildren<QWidget *>(QStringLiteral("presetCard"));
    ASSERT_FALSE(cards.isEmpty());
    // The user's presets follow the built-in ones.
    QWidget *card = cards.last();

    // The menu runs its own loop: read it once it is up, then close it.
    QStringList texts;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (const QAction *action : menu->actions())
            texts.append(action->text());
        menu->close();
        reader.stop();
    });
    reader.start(0);
    emit card->customContextMenuRequested(QPoint(4, 4));
    EXPECT_EQ(texts, QStringList { QStringLiteral("Borrar «Boda && cena»") });
    // Closed without a choice: the preset stays.
    ASSERT_EQ(model().userPresets().size(), 1);
    EXPECT_EQ(model().userPresets().first().name, QStringLiteral("Boda\t& cena"));
}

TEST_F(ExportSheetWidget, ReturnExportsThenReturnCloses)
{
    open();
    model().edit([](ExportSettings &s) {
        s.sizes = { ExportSettings::defaultSize() };
        s.revealWhenDone = false;
        s.markColor = 2;
    });
    QTest::keyClick(m_dialog.get(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return model().runner().phase() == ExportRunner::Phase::finished; }, 60000));
    QTest::qWait(0);
    EXPECT_EQ(m_sheet->areaIndex(), 1);
    EXPECT_EQ(m_sheet->resultTitleLabel()->text(), QStringLiteral("Exportación terminada"));
    EXPECT_TRUE(
        m_sheet->resultSummaryLabel()->text().startsWith(QStringLiteral("3 archivos creados · ")));
    EXPECT_TRUE(QFile::exists(m_folder + QStringLiteral("/Exportadas/B.jpg")));
    for (const std::shared_ptr<Photo> &photo : model().targets())
        EXPECT_EQ(photo->colorClass(), ColorClass::c2);
    EXPECT_TRUE(m_sheet->closeButton()->isDefault());
    QSignalSpy finished(m_dialog.get(), &QDialog::finished);
    QTest::keyClick(m_dialog.get(), Qt::Key_Return);
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(ExportSheetWidget, TheResultCountsOneFileInTheSingular)
{
    // Two of the three copies are there already and are skipped.
    m_dir.write(QStringLiteral("Boda/Exportadas/A.jpg"), QByteArray("old"));
    m_dir.write(QStringLiteral("Boda/Exportadas/C.jpg"), QByteArray("old"));
    open();
    model().edit([](ExportSettings &s) {
        s.sizes = { ExportSettings::defaultSize() };
        s.conflict = ConflictMode::skip;
        s.revealWhenDone = false;
    });
    m_sheet->exportButton()->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return model().runner().phase() == ExportRunner::Phase::finished; }, 60000));
    QTest::qWait(0);
    ASSERT_EQ(model().runner().written().size(), 1);
    EXPECT_EQ(m_sheet->resultSummaryLabel()->text(),
        QStringLiteral("1 archivo creado · ") + ThumbFields::fileSizeText(model().runner().bytes())
            + QStringLiteral(" · 2 omitidos porque ya existían"));
}

TEST_F(ExportSheetWidget, EscapeWhileRunningOnlyStopsTheRun)
{
    open();
    // Many copies, so that the run is still working when Escape comes.
    model().edit([](ExportSettings &s) {
        s.sizes.clear();
        for (int index = 0; index < 60; ++index)
            s.sizes.append(ExportSettings::defaultSize());
        s.subfolderPerSize = false;
        s.revealWhenDone = false;
    });
    model().runner().setJobFinishedHook([](qint64 finished, CancelFlag &flag) {
        // Holds the run until the test has pressed Escape (at most 30 s).
        QElapsedTimer held;
        held.start();
        while (finished == 1 && !flag.cancelled() && held.elapsed() < 30000)
            QThread::yieldCurrentThread();
    });
    QSignalSpy closed(m_dialog.get(), &QDialog::finished);
    m_sheet->exportButton()->click();
    ASSERT_EQ(model().runner().phase(), ExportRunner::Phase::running);
    EXPECT_EQ(m_sheet->areaIndex(), 1);
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(closed.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return model().runner().phase() == ExportRunner::Phase::finished; }, 60000));
    EXPECT_EQ(m_sheet->resultTitleLabel()->text(), QStringLiteral("Exportación cancelada"));
    EXPECT_EQ(m_sheet->areaIndex(), 1);
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(closed.size(), 1);
}

TEST_F(ExportSheetWidget, TheRunsAndTheResultsButtonsAreLarge)
{
    const auto release = std::make_shared<std::atomic<bool>>(false);
    ASSERT_NO_FATAL_FAILURE(startHeldRun(release));
    ASSERT_EQ(model().runner().phase(), ExportRunner::Phase::running);
    const QPushButton *stop = find<QPushButton>(QStringLiteral("cancelRun"));
    ASSERT_TRUE(shown(stop));
    // Once laid out.
    EXPECT_TRUE(QTest::qWaitFor([stop] { return stop->height() >= 32; }, 5000)) << stop->height();
    *release = true;
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return model().runner().phase() == ExportRunner::Phase::finished; }, 60000));
    const QAbstractButton *reveal
        = buttonWithText(QStringLiteral("Mostrar en el gestor de archivos"));
    ASSERT_TRUE(shown(reveal));
    const QPushButton *close = m_sheet->closeButton();
    EXPECT_TRUE(QTest::qWaitFor(
        [reveal, close] { return close->height() >= 32 && reveal->height() == close->height(); },
        5000))
        << reveal->height() << " beside " << close->height();
}

TEST_F(ExportSheetWidget, TheRunAndTheResultKeepTheirRows20PointsApart)
{
    const auto release = std::make_shared<std::atomic<bool>>(false);
    ASSERT_NO_FATAL_FAILURE(startHeldRun(release));
    ASSERT_EQ(model().runner().phase(), ExportRunner::Phase::running);
    const QWidget *running = find<QPushButton>(QStringLiteral("cancelRun"))->parentWidget();
    ASSERT_TRUE(shown(running));
    // Once laid out (a page's new height takes a few rounds of layout requests to settle).
    const QList<int> runningGaps { 20, 20, 20 };
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowGaps(*running) == runningGaps; }, 5000))
        << QDebug::toString(rowGaps(*running)).toStdString();
    *release = true;
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return model().runner().phase() == ExportRunner::Phase::finished; }, 60000));
    QCoreApplication::processEvents();
    // Title, summary and buttons: no errors.
    const QWidget *result = m_sheet->closeButton()->parentWidget();
    ASSERT_TRUE(shown(result));
    const QList<int> resultGaps { 20, 20 };
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowGaps(*result) == resultGaps; }, 5000))
        << QDebug::toString(rowGaps(*result)).toStdString();
}

TEST(ExportSheetProbe, TheSheetOfChosenFiles)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("Viaje"));
    QStringList files;
    for (const QString &name : { QStringLiteral("A.jpg"), QStringLiteral("B.jpg") }) {
        ASSERT_TRUE(FixtureMaker::writeJpeg(folder + QLatin1Char('/') + name, {}));
        files.append(folder + QLatin1Char('/') + name);
    }
    files.append(dir.write(QStringLiteral("Viaje/clip.MOV"), QByteArray("film")));
    ExportSettings settings;
    settings.sizes = { ExportSettings::defaultSize(), ExportSettings::defaultSize() };
    settings.sizes.last().name = QStringLiteral("Alta");
    settings.sizes.last().mode = SizeMode::original;
    const QString settingsPath = dir.write(QStringLiteral("s.json"), settings.toJsonBytes());
    const QStringList environment { QStringLiteral("XDG_CONFIG_HOME=") + dir.mkdir("cfg"),
        QStringLiteral("XDG_CACHE_HOME=") + dir.mkdir("cache"),
        QStringLiteral("XDG_DATA_HOME=") + dir.mkdir("data") };
    const ToolResult result
        = runProbe(QStringList { QStringLiteral("export-sheet"), QStringLiteral("--settings"),
                       settingsPath, QStringLiteral("--screen"), QStringLiteral("1920x1055") }
                + files,
            environment);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject shown = QJsonDocument::fromJson(result.out).object();
    EXPECT_EQ(
        shown.value(QLatin1String("title")).toString(), QStringLiteral("Exportar 2 imágenes"));
    EXPECT_EQ(
        shown.value(QLatin1String("button")).toString(), QStringLiteral("Exportar 4 archivos"));
    EXPECT_EQ(shown.value(QLatin1String("footer")).toString(),
        QStringLiteral("Se crearán 4 archivos (2 imágenes × 2 tamaños)"));
    EXPECT_TRUE(shown.value(QLatin1String("enabled")).toBool());
    EXPECT_EQ(shown.value(QLatin1String("example")).toString(), QStringLiteral("A.jpg"));
    EXPECT_EQ(shown.value(QLatin1String("files")).toArray().size(), 4);
    EXPECT_EQ(shown.value(QLatin1String("files")).toArray().at(1).toString(),
        QStringLiteral("Viaje \u203A Exportadas \u203A Alta \u203A A.jpg"));
    EXPECT_EQ(shown.value(QLatin1String("size")).toArray(), QJsonArray({ 1440, 920 }));
    EXPECT_EQ(
        shown.value(QLatin1String("presets")).toArray().size(), ExportPreset::builtIns().size());
}
