// The rename sheet as the user meets it: its size, header, footer and button, the name field's
// focus, the run's phases with their summaries, "Volver" after a stop, and no way out while a
// run goes on.

#include "FileOpsTestSupport.h"

#include "fileops/FileOpsState.h"
#include "support/TempDir.h"
#include "support/TextFit.h"

#include "fileops/RenameJournal.h"
#include "fileops/RenameOptions.h"
#include "fileops/ui/RenameSheet.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "naming/ui/NamePatternEditor.h"
#include "platform/colors/SystemColors.h"
#include "platform/prefs/Preferences.h"
#include "views/common/Accent.h"
#include "views/common/FadeOverlay.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/SymbolDrawing.h"
#include "views/common/ValueText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QEasingCurve>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace FileOpsTest;

namespace {

class RenameSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        m_folder = m_dir.mkdir(QStringLiteral("Boda"));
    }
    void TearDown() override
    {
        m_sheet = nullptr;
        m_dialog.reset();
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
    }

    void write(const QString &name, const QString &fixture = QStringLiteral("exiftool/Canon.jpg"))
    {
        m_dir.write(QStringLiteral("Boda/") + name, fixtureBytes(fixture));
    }
    // Opens the folder, selects the photos of the named files (all when none) and opens the
    // sheet over a window, waiting for its folder listing.
    // Two photos to be named "Fiesta-001" and "Fiesta-002", the second name taken meanwhile by a
    // file that arrived after the folder was listed: the preview cannot know, so the run stops
    // in its planning and its result offers "Volver".
    void readyARunThatStops()
    {
        write(QStringLiteral("DSC_1.JPG"));
        write(QStringLiteral("DSC_2.JPG"));
        open();
        m_prefs->setValue(RenameOptions::kSeparatorKey, QStringLiteral("-"));
        m_sheet->nameField()->setText(QStringLiteral("Fiesta"));
        Q_EMIT m_sheet->nameField()->textEdited(QStringLiteral("Fiesta"));
        ASSERT_TRUE(m_sheet->renameButton()->isEnabled());
        write(QStringLiteral("Fiesta-002.JPG"));
    }
    void open(const QStringList &names = {})
    {
        ASSERT_TRUE(openFolder(*m_state, m_folder));
        QSet<QUuid> selection;
        for (const std::shared_ptr<Photo> &photo : m_state->visible()) {
            if (names.isEmpty() || names.contains(photo->name()))
                selection.insert(photo->id());
        }
        m_state->setSelection(selection);
        m_dialog = std::make_unique<QDialog>(&m_window);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_sheet = new RenameSheet(*m_state, *m_dialog);
        m_window.show();
        m_dialog->show();
        ASSERT_TRUE(waitUntil([this] { return m_sheet->model().isListed(); }));
    }
    // `count` photos whose marks cannot follow their new names (a folder stands where their
    // folder's marks file goes), renamed "Boda…": all go back to their names, the result lists
    // them, and its layouts have settled.
    void runWithMarksThatCannotFollow(
        int count, const QString &names = QStringLiteral("DSC_%1.JPG"))
    {
        for (int n = 1; n <= count; ++n)
            write(names.arg(n));
        m_dir.mkdir(QStringLiteral("Boda/.kavlo.json"));
        open();
        m_sheet->nameField()->setText(QStringLiteral("Boda"));
        Q_EMIT m_sheet->nameField()->textEdited(QStringLiteral("Boda"));
        QTest::mouseClick(m_sheet->renameButton(), Qt::LeftButton);
        waitForPhase(RenameSheetModel::Phase::finished);
        ASSERT_TRUE(model().report());
        ASSERT_EQ(model().report()->failures.size(), count);
        // Each layout asks the one around it to follow once it has been laid out: as many
        // rounds as there are layouts from a line up to the result.
        for (int round = 0; round < 8; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    RenameSheetModel &model() { return m_sheet->model(); }
    void waitForPhase(RenameSheetModel::Phase phase)
    {
        ASSERT_TRUE(waitUntil([&] { return model().phase() == phase; }));
    }

    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    QString m_folder;
    QWidget m_window;
    std::unique_ptr<QDialog> m_dialog;
    RenameSheet *m_sheet = nullptr;
};

} // namespace

TEST(RenameSheetSize, FromTheVisibleFrame)
{
    struct Case
    {
        std::optional<QSize> frame;
        QSize expected;
    };
    const QList<Case> cases {
        { QSize(1440, 875), QSize(1320, 780) },
        { QSize(1280, 775), QSize(1200, 705) },
        { QSize(1024, 700), QSize(1120, 640) },
        { QSize(1512, 944), QSize(1320, 780) },
        { std::nullopt, QSize(1320, 780) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frame ? c.frame->width() : 0);
        EXPECT_EQ(RenameOptions::initialSize(c.frame), c.expected);
    }
}

TEST(RenameSheetSummary, EachOutcome)
{
    struct Case
    {
        RenameReport report;
        int runCount;
        QString title;
        QString summary;
    };
    RenameReport stopped;
    stopped.stopped = QStringLiteral("Ya existe «Boda_001.jpg» en la carpeta.");
    RenameReport pair { 1, 2, {}, {}, std::nullopt };
    RenameReport singles { 3, 3, {}, {}, std::nullopt };
    RenameReport nothing { 0, 0, {}, {}, std::nullopt };
    RenameReport many { 1234, 2468, {}, {}, std::nullopt };
    RenameReport oneFailure { 4, 4, { QStringLiteral("DSC_5.JPG: Permiso denegado") }, {},
        std::nullopt };
    RenameReport twoFailures { 1, 1, { QStringLiteral("a: x"), QStringLiteral("b: y") },
        { QStringLiteral("b-recuperado.jpg") }, std::nullopt };
    const QList<Case> cases {
        { stopped, 3, QStringLiteral("No se ha renombrado nada"), *stopped.stopped },
        { pair, 1, QStringLiteral("Renombrado completado"),
            QStringLiteral(
                "Se ha renombrado 1 imagen correctamente (2 archivos, con sus parejas "
                "RAW/JPG y .xmp). No ha habido ningún error y las marcas se han conservado.") },
        { singles, 3, QStringLiteral("Renombrado completado"),
            QStringLiteral(
                "Se han renombrado 3 imágenes correctamente. No ha habido ningún error y "
                "las marcas se han conservado.") },
        { nothing, 2, QStringLiteral("Renombrado completado"),
            QStringLiteral(
                "Se han renombrado 0 imágenes correctamente. No ha habido ningún error y "
                "las marcas se han conservado.") },
        { many, 1234, QStringLiteral("Renombrado completado"),
            QStringLiteral(
                "Se han renombrado 1.234 imágenes correctamente (2.468 archivos, con sus "
                "parejas RAW/JPG y .xmp). No ha habido ningún error y las marcas se han "
                "conservado.") },
        { oneFailure, 5, QStringLiteral("Renombrado con errores"),
            QStringLiteral(
                "Se han renombrado 4 imágenes de 5. 1 imagen no se ha podido renombrar y "
                "conserva su nombre:") },
        { twoFailures, 1500, QStringLiteral("Renombrado con errores"),
            QStringLiteral("Se ha renombrado 1 imagen de 1.500. 2 imágenes no se han podido "
                           "renombrar y conservan su nombre:") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.summary.toStdString());
        EXPECT_EQ(RenameSheetModel::resultTitle(c.report), c.title);
        EXPECT_EQ(RenameSheetModel::summary(c.report, c.runCount), c.summary);
    }
}

TEST_F(RenameSheetTest, HeaderFooterAndButton)
{
    write(QStringLiteral("DSC_1.JPG"));
    write(QStringLiteral("DSC_2.JPG"));
    write(QStringLiteral("DSC_3.JPG"));
    open();
    EXPECT_EQ(m_dialog->size(), RenameSheet::initialSize(&m_window));
    EXPECT_EQ(m_sheet->titleLabel()->text(), QStringLiteral("Renombrar 3 imágenes"));
    EXPECT_EQ(m_sheet->nameField()->text(), QStringLiteral("Boda"));
    EXPECT_EQ(m_sheet->previewList()->model()->rowCount(), 3);
    EXPECT_TRUE(m_sheet->footerLabel()->text().isEmpty());
    EXPECT_EQ(m_sheet->renameButton()->text(), QStringLiteral("Renombrar 3 imágenes"));
    EXPECT_TRUE(m_sheet->renameButton()->isEnabled());
    EXPECT_EQ(m_sheet->resultFirst()->text(), QStringLiteral("Boda_001.JPG"));
    EXPECT_EQ(m_sheet->resultLast()->text(), QStringLiteral("Boda_003.JPG"));
    EXPECT_TRUE(m_sheet->conflictLabel()->text().isEmpty());

    // Options under which no name changes, then a shift of the numbers: each target is a file
    // being renamed, so no conflict.
    m_sheet->nameField()->setText(QStringLiteral("DSC"));
    Q_EMIT m_sheet->nameField()->textEdited(QStringLiteral("DSC"));
    m_prefs->setValue(RenameOptions::kDigitsKey, 1);
    EXPECT_EQ(model().changeCount(), 0) << "DSC_1..3 are the names the photos have";
    EXPECT_EQ(m_sheet->footerLabel()->text(),
        QStringLiteral("Con estas opciones no cambia ningún nombre."));
    EXPECT_FALSE(m_sheet->renameButton()->isEnabled());
    m_prefs->setValue(RenameOptions::kStartKey, 2);
    EXPECT_EQ(model().changeCount(), 3);
    EXPECT_EQ(model().conflictCount(), 0);
    EXPECT_TRUE(m_sheet->footerLabel()->text().isEmpty());
    EXPECT_TRUE(m_sheet->renameButton()->isEnabled());
}

TEST_F(RenameSheetTest, TheFootersButtonsAreLargeAndSetAt13Points)
{
    write(QStringLiteral("DSC_1.JPG"));
    open();
    const struct
    {
        const char *name;
        QWidget *widget;
    } shown[] = {
        { "message", m_sheet->footerLabel() },
        { "Cancelar", m_sheet->cancelButton() },
        { "Renombrar", m_sheet->renameButton() },
    };
    for (const auto &item : shown) {
        SCOPED_TRACE(item.name);
        EXPECT_DOUBLE_EQ(item.widget->font().pointSizeF(), 13);
    }
    for (const QPushButton *button : { m_sheet->cancelButton(), m_sheet->renameButton() }) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_GE(button->height(), 32);
    }
}

TEST_F(RenameSheetTest, APreviewRowHasItsTwoLinesWithEightPointsAboveAndBelow)
{
    write(QStringLiteral("DSC_1.JPG"));
    write(QStringLiteral("DSC_2.JPG"));
    open();
    QListView *list = m_sheet->previewList();
    ASSERT_EQ(list->model()->rowCount(), 2);
    QFont name = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    name.setPixelSize(SymbolDrawing::pixels(13));
    name.setWeight(QFont::Medium);
    const int lines
        = QFontMetrics(name).height() + 3 + QFontMetrics(SymbolDrawing::uiFont(11.5)).height();
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(list->visualRect(list->model()->index(row, 0)).height(), 8 + lines + 8);
    }
}

TEST_F(RenameSheetTest, ConflictsInTheFooterAndTheButton)
{
    write(QStringLiteral("DSC_1.JPG"));
    write(QStringLiteral("DSC_2.JPG"));
    write(QStringLiteral("DSC_3.JPG"));
    write(QStringLiteral("Playa_001.jpg"));
    write(QStringLiteral("PLAYA_002.JPG"));
    open({ QStringLiteral("DSC_1.JPG"), QStringLiteral("DSC_2.JPG"), QStringLiteral("DSC_3.JPG") });
    m_sheet->nameField()->setText(QStringLiteral("Playa"));
    Q_EMIT m_sheet->nameField()->textEdited(QStringLiteral("Playa"));
    EXPECT_EQ(model().conflictCount(), 2);
    EXPECT_EQ(m_sheet->conflictLabel()->text(), QStringLiteral("2 conflictos"));
    EXPECT_EQ(m_sheet->footerLabel()->text(),
        QStringLiteral("Corrige los 2 nombres en conflicto para poder renombrar."));
    EXPECT_FALSE(m_sheet->renameButton()->isEnabled());
    m_prefs->setValue(RenameOptions::kStartKey, 2);
    EXPECT_EQ(m_sheet->conflictLabel()->text(), QStringLiteral("1 conflicto"));
    EXPECT_EQ(m_sheet->footerLabel()->text(),
        QStringLiteral("Corrige el nombre en conflicto para poder renombrar."));
    EXPECT_FALSE(m_sheet->renameButton()->isEnabled());
    m_prefs->setValue(RenameOptions::kStartKey, 3);
    EXPECT_TRUE(m_sheet->footerLabel()->text().isEmpty());
    EXPECT_TRUE(m_sheet->renameButton()->isEnabled());
}

// The sheet's warnings (the conflicts over the preview, the footer's message, a failure line of
// the result) are in the desktop's one warning orange, the orange of every other window.
TEST_F(RenameSheetTest, WarningsAreInTheOneWarningOrange)
{
    write(QStringLiteral("DSC_1.JPG"));
    write(QStringLiteral("Playa_001.jpg"));
    open({ QStringLiteral("DSC_1.JPG") });
    m_sheet->nameField()->setText(QStringLiteral("Playa"));
    Q_EMIT m_sheet->nameField()->textEdited(QStringLiteral("Playa"));
    ASSERT_EQ(model().conflictCount(), 1);
    const auto colour
        = [](const QWidget *widget) { return widget->palette().color(QPalette::WindowText); };
    EXPECT_EQ(colour(m_sheet->conflictLabel()), SystemColors::orange());
    EXPECT_EQ(colour(m_sheet->footerLabel()), SystemColors::orange());
}

TEST_F(RenameSheetTest, AFailureLineOfTheResultIsInTheOneWarningOrange)
{
    ASSERT_NO_FATAL_FAILURE(runWithMarksThatCannotFollow(1));
    const QWidget *box = m_sheet->findChild<QWidget *>(QStringLiteral("renameProblemList"));
    ASSERT_TRUE(box);
    const QList<ValueText *> lines = box->findChildren<ValueText *>();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.at(0)->palette().color(QPalette::WindowText), SystemColors::orange());
}

TEST_F(RenameSheetTest, NoTargets)
{
    write(QStringLiteral("DSC_1.JPG"));
    ASSERT_TRUE(openFolder(*m_state, m_folder));
    m_state->setCurrentIndex(-1);
    m_state->setSelection({});
    QDialog dialog(&m_window);
    auto *sheet = new RenameSheet(*m_state, dialog);
    ASSERT_TRUE(waitUntil([sheet] { return sheet->model().isListed(); }));
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Renombrar 0 imágenes"));
    EXPECT_TRUE(sheet->footerLabel()->text().isEmpty());
    EXPECT_FALSE(sheet->renameButton()->isEnabled());
    EXPECT_EQ(sheet->previewList()->model()->rowCount(), 0);
}

TEST_F(RenameSheetTest, TheNameFieldTakesTheFocusInTheSimpleModeOnly)
{
    write(QStringLiteral("DSC_1.JPG"));
    for (const bool custom : { false, true }) {
        SCOPED_TRACE(custom ? "custom" : "simple");
        RenameOptions::setCustom(*m_prefs, custom);
        open();
        m_dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
        QCoreApplication::processEvents();
        EXPECT_EQ(m_sheet->nameField()->hasFocus(), !custom);
        EXPECT_EQ(m_sheet->patternEditor()->isVisible(), custom);
        EXPECT_FALSE(m_sheet->patternEditor()->isWarningShown())
            << "the sheet refuses repeated names instead of numbering them";
        m_dialog.reset();
    }
}

// The simple mode's start number stores whatever whole number is typed into it; only its arrows
// keep to 0 to 999999.
TEST_F(RenameSheetTest, TheStartTakesAnyTypedNumberWhileItsArrowsKeepToTheirRange)
{
    write(QStringLiteral("DSC_1.JPG"));
    RenameOptions::setCustom(*m_prefs, false);
    open();
    auto *start = m_sheet->findChild<QSpinBox *>(QStringLiteral("renameStart"));
    ASSERT_TRUE(start);
    ASSERT_TRUE(start->isVisibleTo(m_dialog.get()));
    const auto type = [start](const QString &text) {
        start->selectAll();
        QTest::keyClicks(start, text);
    };
    const struct
    {
        QString typed;
        qint64 stored;
    } typedCases[] = { { QStringLiteral("1234567"), 1234567 }, { QStringLiteral("-5"), -5 },
        { QStringLiteral("42"), 42 } };
    for (const auto &c : typedCases) {
        SCOPED_TRACE(c.typed.toStdString());
        type(c.typed);
        EXPECT_EQ(RenameOptions::start(*m_prefs), c.stored);
    }
    const struct
    {
        QString typed;
        bool up;
        qint64 stored;
    } stepCases[]
        = { { QStringLiteral("999999"), true, 999999 }, { QStringLiteral("999998"), true, 999999 },
              { QStringLiteral("0"), false, 0 }, { QStringLiteral("-5"), true, 0 },
              { QStringLiteral("1234567"), false, 999999 }, { QStringLiteral("7"), false, 6 } };
    for (const auto &c : stepCases) {
        SCOPED_TRACE(c.typed.toStdString() + (c.up ? " up" : " down"));
        type(c.typed);
        if (c.up)
            start->stepUp();
        else
            start->stepDown();
        EXPECT_EQ(RenameOptions::start(*m_prefs), c.stored);
        EXPECT_EQ(start->value(), c.stored);
    }
}

// The name field stands on its own rounded box: outlined in the accent colour while it has the
// keyboard and in a faint white line otherwise, its corners rounded off.
TEST_F(RenameSheetTest, TheNameFieldBoxShowsWhenItHasTheKeyboard)
{
    write(QStringLiteral("DSC_1.JPG"));
    open();
    m_dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    QWidget *box = m_sheet->nameField()->parentWidget();
    ASSERT_TRUE(box);
    const auto edge = [box] {
        const QImage image = box->grab().toImage();
        return QColor(image.pixel(0, image.height() / 2));
    };
    const auto corner = [box] { return QColor(box->grab().toImage().pixel(0, 0)); };

    m_sheet->nameField()->setFocus();
    ASSERT_TRUE(waitUntil([this] { return m_sheet->nameField()->hasFocus(); }));
    const QColor focused = edge();
    EXPECT_GT(focused.green() - focused.red(), 60) << focused.name().toStdString();
    EXPECT_LT(corner().green() - corner().red(), 30) << "the corners are rounded";
    EXPECT_EQ(box->height(), 36);
    EXPECT_LE(box->width(), 420);

    m_sheet->renameButton()->setFocus();
    ASSERT_TRUE(waitUntil([this] { return !m_sheet->nameField()->hasFocus(); }));
    const QColor unfocused = edge();
    EXPECT_LT(std::abs(unfocused.green() - unfocused.red()), 12) << unfocused.name().toStdString();
}

TEST_F(RenameSheetTest, ARunThatStopsGoesBackToTheSameOptions)
{
    ASSERT_NO_FATAL_FAILURE(readyARunThatStops());
    QTest::mouseClick(m_sheet->renameButton(), Qt::LeftButton);
    EXPECT_EQ(model().phase(), RenameSheetModel::Phase::running);
    EXPECT_EQ(m_sheet->progressBar()->maximum(), 1);
    EXPECT_EQ(m_sheet->progressBar()->value(), 0);
    waitForPhase(RenameSheetModel::Phase::finished);
    EXPECT_EQ(m_sheet->phaseTitle()->text(), QStringLiteral("No se ha renombrado nada"));
    EXPECT_EQ(m_sheet->phaseSummary()->text(),
        QStringLiteral("Ya existe «Fiesta-002.JPG» en la carpeta."));
    EXPECT_FALSE(m_sheet->backButton()->isHidden());
    EXPECT_FALSE(m_sheet->closeButton()->isHidden());
    EXPECT_TRUE(m_sheet->doneButton()->isHidden());
    EXPECT_EQ(visibleNames(m_folder),
        (QStringList { QStringLiteral("DSC_1.JPG"), QStringLiteral("DSC_2.JPG"),
            QStringLiteral("Fiesta-002.JPG") }));

    // Escape is "Volver": the same photos and options, the typed name kept.
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(model().phase(), RenameSheetModel::Phase::editing);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(m_sheet->nameField()->text(), QStringLiteral("Fiesta"));
    EXPECT_EQ(model().targets().size(), 2);
    EXPECT_EQ(RenameOptions::separator(*m_prefs), QStringLiteral("-"));
    EXPECT_EQ(m_sheet->renameButton()->text(), QStringLiteral("Renombrar 2 imágenes"));
}

TEST_F(RenameSheetTest, NoWayOutWhileRunningThenListoOnReturn)
{
    write(QStringLiteral("DSC_1.JPG"));
    write(QStringLiteral("DSC_1.NEF"), QStringLiteral("exiftool/Nikon.nef"));
    open();
    m_sheet->nameField()->setText(QStringLiteral("Boda"));
    Q_EMIT m_sheet->nameField()->textEdited(QStringLiteral("Boda"));
    ASSERT_EQ(model().rows().size(), 1);
    QTest::mouseClick(m_sheet->renameButton(), Qt::LeftButton);
    ASSERT_EQ(model().phase(), RenameSheetModel::Phase::running);
    EXPECT_FALSE(m_dialog->close()) << "the close button does nothing while running";
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    QTest::keyClick(m_dialog.get(), Qt::Key_Return);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(model().phase(), RenameSheetModel::Phase::running);
    waitForPhase(RenameSheetModel::Phase::finished);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(m_sheet->phaseTitle()->text(), QStringLiteral("Renombrado completado"));
    EXPECT_EQ(m_sheet->phaseSummary()->text(),
        QStringLiteral(
            "Se ha renombrado 1 imagen correctamente (2 archivos, con sus parejas "
            "RAW/JPG y .xmp). No ha habido ningún error y las marcas se han conservado."));
    // The summary's lines all show (the sheet has one size).
    QCoreApplication::processEvents();
    const QStringList problems = textFitProblems(*m_dialog);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(m_sheet->backButton()->isHidden());
    EXPECT_FALSE(m_sheet->doneButton()->isHidden());
    EXPECT_EQ(visibleNames(m_folder),
        (QStringList { QStringLiteral("Boda_001.JPG"), QStringLiteral("Boda_001.NEF") }));
    // Escape has no button to act on; Return is "Listo".
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(m_dialog->isVisible());
    QTest::keyClick(m_dialog.get(), Qt::Key_Return);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
}

TEST_F(RenameSheetTest, QuittingWaitsForTheRun)
{
    write(QStringLiteral("DSC_1.JPG"));
    write(QStringLiteral("DSC_1.NEF"), QStringLiteral("exiftool/Nikon.nef"));
    write(QStringLiteral("DSC_2.JPG"));
    open();
    m_sheet->nameField()->setText(QStringLiteral("Boda"));
    Q_EMIT m_sheet->nameField()->textEdited(QStringLiteral("Boda"));
    ASSERT_TRUE(m_sheet->renameButton()->isEnabled());
    // The run starts and the application is asked to quit at once: it quits after the run.
    QTimer::singleShot(0, m_sheet, [this] {
        QTest::mouseClick(m_sheet->renameButton(), Qt::LeftButton);
        QCoreApplication::quit();
        EXPECT_EQ(model().phase(), RenameSheetModel::Phase::running);
    });
    QCoreApplication::exec();
    EXPECT_EQ(model().phase(), RenameSheetModel::Phase::finished);
    EXPECT_EQ(visibleNames(m_folder),
        (QStringList { QStringLiteral("Boda_001.JPG"), QStringLiteral("Boda_001.NEF"),
            QStringLiteral("Boda_002.JPG") }));
    EXPECT_FALSE(QFileInfo::exists(RenameJournal::url()));
}

TEST_F(RenameSheetTest, AnExitDuringTheRunWaitsForItsEnd)
{
    write(QStringLiteral("DSC_1.JPG"));
    m_dir.write(QStringLiteral("Boda/.kavlo.json"),
        R"({"app":"Kavlo","marks":{"dsc_1":{"r":4}},"version":1})");
    ASSERT_TRUE(openFolder(*m_state, m_folder));
    const std::shared_ptr<Photo> photo = m_state->visible().constFirst();
    std::optional<RenameReport> report;
    // The event loop ends without the usual quit: the run ends while the application exits.
    QTimer::singleShot(0, m_state.get(), [&] {
        m_state->fileOps().renamePhotos(
            { RenameItem { photo, QStringLiteral("Boda_001") } }, NameCase::keep, [](int, int) {},
            [&report](const RenameReport &result) { report = result; });
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->renamed, 1);
    EXPECT_EQ(photo->name(), QStringLiteral("Boda_001.JPG"));
    EXPECT_EQ(visibleNames(m_folder), QStringList { QStringLiteral("Boda_001.JPG") });
    EXPECT_TRUE(m_dir.read(QStringLiteral("Boda/.kavlo.json")).contains("boda_001"))
        << "the marks are saved under the new name";
    EXPECT_FALSE(QFileInfo::exists(RenameJournal::url()));
}

TEST_F(RenameSheetTest, EveryPhaseCrossfadesEasedOut)
{
    ASSERT_NO_FATAL_FAILURE(readyARunThatStops());

    FadeOverlay *fade = m_sheet->phaseFade();
    ASSERT_TRUE(fade);
    QWidget *area = m_sheet->editingArea()->parentWidget();
    struct Start
    {
        RenameSheetModel::Phase phase;
        int duration;
        QEasingCurve::Type curve;
        bool shown;
        QRect where;
        double opacity;
    };
    QList<Start> starts;
    // Each crossfade is held at its start, to be looked at, until the test lets it go on.
    QObject::connect(fade->animation(), &QAbstractAnimation::stateChanged, m_sheet,
        [&](QAbstractAnimation::State now, QAbstractAnimation::State before) {
            if (now != QAbstractAnimation::Running || before != QAbstractAnimation::Stopped)
                return;
            starts.append({ model().phase(), fade->animation()->duration(),
                fade->animation()->easingCurve().type(), fade->isVisible(), fade->geometry(),
                fade->opacity() });
            fade->animation()->pause();
        });
    // Halfway through, eased out: more than half of the picture before has gone.
    const auto halfway = [&](int duration) {
        fade->animation()->setCurrentTime(duration / 2);
        EXPECT_GT(fade->opacity(), 0.0);
        EXPECT_LT(fade->opacity(), 0.5);
        EXPECT_TRUE(fade->isVisible());
    };
    const auto expectStart = [&](qsizetype index, RenameSheetModel::Phase phase, int duration) {
        ASSERT_GT(starts.size(), index);
        const Start &start = starts.at(index);
        EXPECT_EQ(start.phase, phase);
        EXPECT_EQ(start.duration, duration);
        EXPECT_EQ(start.curve, QEasingCurve::OutCubic);
        EXPECT_TRUE(start.shown);
        EXPECT_EQ(start.where, area->geometry());
        EXPECT_EQ(start.opacity, 1.0);
    };

    // The options give way to the progress.
    QTest::mouseClick(m_sheet->renameButton(), Qt::LeftButton);
    ASSERT_EQ(starts.size(), 1);
    expectStart(0, RenameSheetModel::Phase::running, RenameSheet::kRunningFade);
    halfway(RenameSheet::kRunningFade);
    fade->animation()->resume();

    // The progress gives way to the result.
    waitForPhase(RenameSheetModel::Phase::finished);
    ASSERT_EQ(starts.size(), 2);
    expectStart(1, RenameSheetModel::Phase::finished, RenameSheet::kFinishedFade);
    halfway(RenameSheet::kFinishedFade);
    // The picture lets the clicks through to the buttons under it.
    const QPoint back
        = m_sheet->backButton()->mapTo(m_sheet, m_sheet->backButton()->rect().center());
    EXPECT_EQ(m_sheet->childAt(back), m_sheet->backButton());
    fade->animation()->resume();
    ASSERT_TRUE(waitUntil([&] { return !fade->isVisible(); }));
    EXPECT_EQ(fade->animation()->state(), QAbstractAnimation::Stopped);

    // "Volver" leads back to the options.
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(model().phase(), RenameSheetModel::Phase::editing);
    ASSERT_EQ(starts.size(), 3);
    expectStart(2, RenameSheetModel::Phase::editing, RenameSheet::kEditingFade);
    halfway(RenameSheet::kEditingFade);
    fade->animation()->resume();
    ASSERT_TRUE(waitUntil([&] { return !fade->isVisible(); }));
    EXPECT_EQ(fade->opacity(), 0.0);
}

TEST_F(RenameSheetTest, WithoutAProblemListTheButtonsSitRightBelowTheSummary)
{
    ASSERT_NO_FATAL_FAILURE(readyARunThatStops());
    QTest::mouseClick(m_sheet->renameButton(), Qt::LeftButton);
    waitForPhase(RenameSheetModel::Phase::finished);
    ASSERT_TRUE(model().report() && model().report()->failures.isEmpty());
    QWidget *result = m_sheet->backButton()->parentWidget();
    ASSERT_EQ(m_sheet->phaseSummary()->parentWidget(), result);
    result->layout()->activate();
    const QScrollArea *problems
        = result->findChild<QScrollArea *>(QStringLiteral("renameProblems"));
    ASSERT_TRUE(problems);
    EXPECT_FALSE(problems->isVisibleTo(result));
    // 28 points from the summary to the buttons, the list's 20 above it gone with the list.
    EXPECT_EQ(
        m_sheet->backButton()->geometry().top() - m_sheet->phaseSummary()->geometry().bottom() - 1,
        28);
    EXPECT_EQ(m_sheet->closeButton()->geometry().top(), m_sheet->backButton()->geometry().top());
}

// Two photos whose marks cannot follow their new names (a folder stands where their folder's
// marks file goes): both go back to their names and the result lists them.
TEST_F(RenameSheetTest, AProblemListIsAsTallAsItsLinesWithItsRoomAboveAndBelow)
{
    ASSERT_NO_FATAL_FAILURE(runWithMarksThatCannotFollow(2));
    QWidget *result = m_sheet->doneButton()->parentWidget();
    const QWidget *box = result->findChild<QWidget *>(QStringLiteral("renameProblemList"));
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->isVisibleTo(result));
    const QList<ValueText *> shown = box->findChildren<ValueText *>();
    ASSERT_EQ(shown.size(), 2);
    const auto inBox
        = [box](const QWidget *line) { return QRect(line->mapTo(box, QPoint()), line->size()); };
    // The lines follow each other 6 points apart inside a 14-point margin, and the box is just
    // as tall.
    EXPECT_EQ(inBox(shown.at(1)).top() - inBox(shown.at(0)).bottom() - 1, 6);
    EXPECT_EQ(inBox(shown.at(0)).top(), 14);
    EXPECT_EQ(inBox(shown.at(0)).left(), 14);
    EXPECT_EQ(box->height() - inBox(shown.at(1)).bottom() - 1, 14);
    EXPECT_LE(box->height(), RenameSheet::kProblemListMaxHeight);
    // 20 points from the summary to the list, 28 from the list to the buttons.
    const QRect list(box->mapTo(result, QPoint()), box->size());
    EXPECT_EQ(list.top() - m_sheet->phaseSummary()->geometry().bottom() - 1, 20);
    EXPECT_EQ(m_sheet->doneButton()->geometry().top() - list.bottom() - 1, 28);
    // "Listo" is large, as the footer's buttons are.
    EXPECT_GE(m_sheet->doneButton()->height(), 32);
}

// The summary's lines stand 2.5 points further apart than the font sets them, and it keeps
// all of them.
TEST_F(RenameSheetTest, TheSummarysLinesAreSpacedApart)
{
    ASSERT_NO_FATAL_FAILURE(runWithMarksThatCannotFollow(2));
    QLabel *summary = m_sheet->phaseSummary();
    QLabel plain(summary->text());
    plain.setFont(summary->font());
    plain.setWordWrap(true);
    const int lines = plain.heightForWidth(summary->width()) / plain.fontMetrics().height();
    ASSERT_GE(lines, 2) << "a summary of two lines or more";
    const double added
        = summary->heightForWidth(summary->width()) - plain.heightForWidth(summary->width());
    EXPECT_NEAR(added, RenameSheet::kSummaryLineSpacing * (lines - 1), 1.0);
    EXPECT_GE(summary->height(), summary->heightForWidth(summary->width()));
}

// The sheet's file names are in the fixed-width font at their sizes in points, as its other
// texts are: the result's first and last names, and the problem list's lines.
TEST_F(RenameSheetTest, FileNamesAreInTheFixedFontAtTheirPoints)
{
    ASSERT_NO_FATAL_FAILURE(runWithMarksThatCannotFollow(2));
    const QWidget *box = m_sheet->findChild<QWidget *>(QStringLiteral("renameProblemList"));
    ASSERT_TRUE(box);
    const QList<ValueText *> lines = box->findChildren<ValueText *>();
    ASSERT_EQ(lines.size(), 2);
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const struct
    {
        const char *what;
        const QWidget *widget;
        double points;
    } cases[] = {
        { "first name of the result", m_sheet->resultFirst(), 20 },
        { "last name of the result", m_sheet->resultLast(), 13 },
        { "a failure line", lines.at(0), 12 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.widget->font().family(), fixed);
        EXPECT_DOUBLE_EQ(c.widget->font().pointSizeF(), c.points);
    }
}

// Twelve such photos: the box stops at its height and the lines scroll inside it, the box
// whole around them.
TEST_F(RenameSheetTest, ALongProblemListScrollsInsideItsWholeBox)
{
    ASSERT_NO_FATAL_FAILURE(runWithMarksThatCannotFollow(12));
    QWidget *result = m_sheet->doneButton()->parentWidget();
    const QWidget *box = result->findChild<QWidget *>(QStringLiteral("renameProblemList"));
    ASSERT_TRUE(box);
    const QScrollArea *problems = box->findChild<QScrollArea *>(QStringLiteral("renameProblems"));
    ASSERT_TRUE(problems);
    EXPECT_EQ(box->height(), RenameSheet::kProblemListMaxHeight);
    EXPECT_GT(problems->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(problems->geometry(),
        box->rect().adjusted(
            1, RenameSheet::kProblemListInset, -1, -RenameSheet::kProblemListInset));
    const QRect list(box->mapTo(result, QPoint()), box->size());
    EXPECT_EQ(m_sheet->doneButton()->geometry().top() - list.bottom() - 1, 28);
}

// A file name longer than the box's line wraps inside the box: no line is cut and the list
// never scrolls sideways.
TEST_F(RenameSheetTest, ALongFileNameInTheProblemListWrapsInsideItsBox)
{
    const QString longName = QStringLiteral("Boda_Laura_y_Pablo_en_la_finca_de_los_abuelos_"
                                            "ceremonia_civil_primera_toma_%1.JPG");
    ASSERT_GE(longName.arg(1).size(), 78);
    ASSERT_NO_FATAL_FAILURE(runWithMarksThatCannotFollow(1, longName));
    QWidget *result = m_sheet->doneButton()->parentWidget();
    const QWidget *box = result->findChild<QWidget *>(QStringLiteral("renameProblemList"));
    ASSERT_TRUE(box);
    const QScrollArea *problems = box->findChild<QScrollArea *>(QStringLiteral("renameProblems"));
    ASSERT_TRUE(problems);
    EXPECT_EQ(problems->horizontalScrollBar()->maximum(), 0);
    const QList<ValueText *> shown = box->findChildren<ValueText *>();
    ASSERT_EQ(shown.size(), 1);
    const ValueText *line = shown.first();
    EXPECT_TRUE(line->toPlainText().startsWith(longName.arg(1)));
    EXPECT_LE(line->mapTo(problems->viewport(), QPoint(line->width(), 0)).x(),
        problems->viewport()->width());
    // Taller than one line: the name went on in the next.
    EXPECT_GE(line->height(), 2 * line->fontMetrics().height());
    EXPECT_GE(line->height(), line->heightForWidth(line->width()));
    EXPECT_TRUE(line->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// The result's buttons are large, as the footer's are: "Volver" and "Cerrar" after a stop.
// ("Listo" is measured above.)
TEST_F(RenameSheetTest, TheResultsButtonsAfterAStopAreLarge)
{
    ASSERT_NO_FATAL_FAILURE(readyARunThatStops());
    QTest::mouseClick(m_sheet->renameButton(), Qt::LeftButton);
    waitForPhase(RenameSheetModel::Phase::finished);
    m_sheet->backButton()->parentWidget()->layout()->activate();
    for (const QPushButton *button : { m_sheet->backButton(), m_sheet->closeButton() }) {
        SCOPED_TRACE(button->text().toStdString());
        ASSERT_TRUE(button->isVisible());
        EXPECT_GE(button->height(), 32);
    }
}

TEST_F(RenameSheetTest, TheCaseSwitchEasesItsPickersInAndOut)
{
    write(QStringLiteral("DSC_1.JPG"));
    open();
    QCheckBox *caseSwitch = m_sheet->caseSwitch();
    QWidget *pickers = m_sheet->casePickers();
    const auto labelAlpha
        = [caseSwitch] { return caseSwitch->palette().color(QPalette::WindowText).alphaF(); };
    ASSERT_FALSE(caseSwitch->isChecked());
    EXPECT_FALSE(pickers->isVisible());
    const double dimmed = labelAlpha();

    // On: the pickers come in faded and grow to full; the label brightens with them.
    caseSwitch->click();
    EXPECT_TRUE(m_prefs->boolValue(RenameOptions::kCaseOnKey).value_or(false));
    EXPECT_LT(m_sheet->caseShown(), 1.0);
    ASSERT_TRUE(waitUntil([&] { return m_sheet->caseShown() == 1.0; }));
    EXPECT_TRUE(pickers->isVisible());
    EXPECT_GT(labelAlpha(), dimmed);

    // Off: they stay while they fade, and leave the layout once faded.
    caseSwitch->click();
    EXPECT_GT(m_sheet->caseShown(), 0.0);
    EXPECT_TRUE(pickers->isVisible());
    ASSERT_TRUE(waitUntil([&] { return m_sheet->caseShown() == 0.0; }));
    EXPECT_FALSE(pickers->isVisible());
    EXPECT_DOUBLE_EQ(labelAlpha(), dimmed);
}

TEST_F(RenameSheetTest, TheChosenTemplatesMarkerIsDrawnWhole)
{
    write(QStringLiteral("DSC_1.JPG"));
    open();
    QAbstractButton *custom = m_sheet->templateButton(QStringLiteral("custom"));
    ASSERT_TRUE(custom);
    custom->click();
    ASSERT_TRUE(custom->isChecked());
    const QImage row = custom->grab().toImage();
    const qreal ratio = row.devicePixelRatio();
    const int middle = row.height() / 2;
    // Three points of accent at the leading edge, then the row's own fill.
    const QColor accent = accentColor();
    const auto isAccent = [&](int x) {
        const QColor pixel = row.pixelColor(x, middle);
        return std::abs(pixel.red() - accent.red()) < 24
            && std::abs(pixel.green() - accent.green()) < 24
            && std::abs(pixel.blue() - accent.blue()) < 24;
    };
    for (int x = 0; x < int(3 * ratio); ++x)
        EXPECT_TRUE(isAccent(x)) << x;
    EXPECT_FALSE(isAccent(int(4 * ratio)));
}

// A template's title too long for the column takes a second line, whole, and its row grows by
// that line; the example below it keeps to one line.
TEST_F(RenameSheetTest, ALongTemplateTitleTakesTheLinesItNeeds)
{
    write(QStringLiteral("DSC_1.JPG"));
    open();
    QAbstractButton *custom = m_sheet->templateButton(QStringLiteral("custom"));
    ASSERT_TRUE(custom);
    const int oneLine = custom->height();
    const QFontMetrics title(SymbolDrawing::uiFont(13, QFont::DemiBold));
    int wrapped = 0;
    for (const RenameTemplate &entry : RenameOptions::templates()) {
        SCOPED_TRACE(entry.title.toStdString());
        QAbstractButton *row = m_sheet->templateButton(entry.id);
        ASSERT_TRUE(row);
        const int room = row->width() - 21;
        if (title.horizontalAdvance(entry.title) <= room) {
            EXPECT_EQ(row->height(), oneLine);
            continue;
        }
        ++wrapped;
        EXPECT_GE(row->height(), oneLine + title.lineSpacing());
    }
    // The column is narrow enough that some titles wrap with the desktop font.
    EXPECT_GT(wrapped, 0);
}

// The line above "Personalizado" is fainter than the lines between the sheet's areas.
TEST_F(RenameSheetTest, TheTemplatesListsLineIsFainterThanTheSheetsLines)
{
    write(QStringLiteral("DSC_1.JPG"));
    open();
    QAbstractButton *custom = m_sheet->templateButton(QStringLiteral("custom"));
    ASSERT_TRUE(custom);
    const auto lines = [](const QWidget *parent, QFrame::Shape shape) {
        QList<QFrame *> found;
        for (QFrame *frame : parent->findChildren<QFrame *>(Qt::FindDirectChildrenOnly)) {
            if (frame->frameShape() == shape)
                found.append(frame);
        }
        return found;
    };
    const QList<QFrame *> listLines = lines(custom->parentWidget(), QFrame::HLine);
    const QList<QFrame *> columnLines = lines(m_sheet->editingArea(), QFrame::VLine);
    ASSERT_EQ(listLines.size(), 1);
    ASSERT_FALSE(columnLines.isEmpty());
    // The brightness of a line drawn over black: white at its opacity of the 15 % line.
    const auto drawn = [](QFrame *line) {
        QImage image(line->size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        line->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixelColor(image.width() / 2, image.height() / 2).red();
    };
    const struct
    {
        const char *line;
        QFrame *frame;
        double opacity;
    } cases[] = {
        { "above Personalizado", listLines.constFirst(), 0.4 },
        { "between the columns", columnLines.constFirst(), 0.6 },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.line);
        EXPECT_NEAR(drawn(entry.frame), 255 * 0.15 * entry.opacity, 2);
    }
}

// The line above "Personalizado" stands 10 points in from the template rows on each side, with
// 8 points of room above and below it besides the list's spacing.
TEST_F(RenameSheetTest, TheTemplatesListsLineIsInsetFromTheRows)
{
    write(QStringLiteral("DSC_1.JPG"));
    open();
    QAbstractButton *custom = m_sheet->templateButton(QStringLiteral("custom"));
    QAbstractButton *last = m_sheet->templateButton(RenameOptions::templates().constLast().id);
    ASSERT_TRUE(custom);
    ASSERT_TRUE(last);
    QFrame *line = nullptr;
    for (QFrame *frame :
        custom->parentWidget()->findChildren<QFrame *>(Qt::FindDirectChildrenOnly)) {
        if (frame->frameShape() == QFrame::HLine)
            line = frame;
    }
    ASSERT_TRUE(line);
    const QRect rows = custom->geometry();
    const QRect drawn = line->geometry();
    EXPECT_EQ(drawn.left(), rows.left() + 10);
    EXPECT_EQ(drawn.right(), rows.right() - 10);
    EXPECT_EQ(drawn.top() - last->geometry().bottom() - 1, 2 + 8);
    EXPECT_EQ(rows.top() - drawn.bottom() - 1, 8 + 2);
}

// The labels of the simple mode's options stand in a 150-point frame while the column has the
// room, and narrow down to 100 points before the controls would leave the column.
TEST_F(RenameSheetTest, TheOptionLabelsTakeTheirFrameWhileTheColumnHasTheRoom)
{
    write(QStringLiteral("DSC_1.JPG"));
    open();
    const struct
    {
        QSize sheet;
        int lowest;
        int highest;
    } cases[] = {
        { QSize(1320, 780), 150, 150 },
        { QSize(1120, 640), 100, 150 },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.sheet.width());
        m_dialog->setFixedSize(entry.sheet);
        m_sheet->setFixedSize(entry.sheet);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QWidget *column = m_sheet->nameField();
        while (column && !qobject_cast<const QScrollArea *>(column))
            column = column->parentWidget();
        ASSERT_TRUE(column);
        const auto *scroll = static_cast<const QScrollArea *>(column);
        int labels = 0;
        for (const QString &text : { QStringLiteral("Nombre"), QStringLiteral("Separador"),
                 QStringLiteral("Inicio de numeración"), QStringLiteral("Cifras") }) {
            SCOPED_TRACE(text.toStdString());
            for (const QLabel *label : scroll->widget()->findChildren<QLabel *>()) {
                if (label->text() != text || !label->isVisibleTo(m_sheet))
                    continue;
                ++labels;
                EXPECT_GE(label->width(), entry.lowest);
                EXPECT_LE(label->width(), entry.highest);
                // All its lines are shown.
                EXPECT_GE(label->height(), label->heightForWidth(label->width()));
                // The row's control ends within the column.
                const QWidget *row = label->parentWidget();
                for (const QWidget *control :
                    row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                    const QPoint end
                        = control->mapTo(scroll->viewport(), QPoint(control->width(), 0));
                    EXPECT_LE(end.x(), scroll->viewport()->width());
                }
            }
        }
        EXPECT_EQ(labels, 4);
    }
}

// The number of digits is chosen under the start number, on its own labelled row, its segments
// set at 13 points like the start number.
TEST_F(RenameSheetTest, TheDigitsPickerHasItsOwnRowUnderTheStartAt13Points)
{
    write(QStringLiteral("DSC_1.JPG"));
    open();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const SegmentedPicker *picker = m_sheet->digitsPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->toolTip(), QStringLiteral("Cifras del número"));
    const QStringList labels = { QStringLiteral("1"), QStringLiteral("01"), QStringLiteral("001"),
        QStringLiteral("0001"), QStringLiteral("00001"), QStringLiteral("000001") };
    ASSERT_EQ(picker->count(), labels.size());
    const QFontMetrics thirteen(SymbolDrawing::uiFont(13));
    for (int i = 0; i < picker->count(); ++i) {
        SCOPED_TRACE(i);
        const QAbstractButton *segment = picker->segment(i);
        EXPECT_EQ(segment->text(), labels.at(i));
        EXPECT_DOUBLE_EQ(segment->font().pointSizeF(), 13);
        EXPECT_GE(segment->sizeHint().width(), thirteen.horizontalAdvance(labels.at(i)));
    }

    // Its row's label, and the row below the start number's.
    const QWidget *row = picker->parentWidget();
    QStringList titles;
    for (const QLabel *label : row->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        titles.append(label->text());
    EXPECT_EQ(titles, QStringList { QStringLiteral("Cifras") });
    const auto *start = m_sheet->findChild<QSpinBox *>(QStringLiteral("renameStart"));
    ASSERT_TRUE(start);
    EXPECT_FALSE(row->isAncestorOf(start));
    // At the sheet's usual size the two controls start at the same place.
    m_dialog->setFixedSize(1320, 780);
    m_sheet->setFixedSize(1320, 780);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPoint at = picker->mapTo(m_sheet, QPoint(0, 0));
    EXPECT_GE(at.y(), start->mapTo(m_sheet, QPoint(0, start->height())).y());
    EXPECT_EQ(at.x(), start->mapTo(m_sheet, QPoint(0, 0)).x());
}

// The case pickers stay on screen whichever template is chosen: the options above them change,
// and the pickers are drawn again where they now stand.
TEST_F(RenameSheetTest, TheCasePickersAreDrawnInEveryMode)
{
    write(QStringLiteral("DSC_1.JPG"));
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    QWidget *pickers = m_sheet->casePickers();
    // Large enough that the options never scroll: the column is not drawn anew as a whole.
    m_dialog->setFixedSize(1320, 780);
    m_sheet->setFixedSize(1320, 780);
    m_sheet->caseSwitch()->click();
    ASSERT_TRUE(waitUntil([&] { return m_sheet->caseShown() == 1.0; }));
    // The chosen segments, "Sin cambios" twice, in the accent colour where the window is shown.
    const auto accentShown = [&] {
        const QRect area(pickers->mapTo(m_dialog.get(), QPoint(0, 0)), pickers->size());
        const QImage shown = m_dialog->screen()->grabWindow(m_dialog->winId()).toImage().copy(area);
        const QColor accent = accentColor();
        int count = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor pixel = shown.pixelColor(x, y);
                count += std::abs(pixel.red() - accent.red()) < 16
                        && std::abs(pixel.green() - accent.green()) < 16
                        && std::abs(pixel.blue() - accent.blue()) < 16
                    ? 1
                    : 0;
            }
        }
        return count;
    };
    ASSERT_TRUE(waitUntil([&] { return accentShown() > 400; }));
    const int inSimpleMode = accentShown();
    for (const QString &row :
        { QStringLiteral("custom"), QStringLiteral("date-time"), QStringLiteral("simple") }) {
        SCOPED_TRACE(row.toStdString());
        QAbstractButton *button = m_sheet->templateButton(row);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(m_sheet->caseSwitch()->isChecked());
        ASSERT_TRUE(pickers->isVisible());
        EXPECT_TRUE(waitUntil([&] { return accentShown() >= inSimpleMode; }))
            << accentShown() << " of " << inSimpleMode;
    }
}
