// Texts of the map sheet, the upload indicator and the file dialogs at the windows' default
// size, on a screen that holds it and on a laptop's 1366×768 one: the strip's names keep their end
// and extension, the upload indicator writes its counts whole in the hundreds and thousands, the
// file dialogs' column headers are whole, and the titles of a route's two ends never write over
// each other when the route comes back where it set out.

#include "SheetTestSupport.h"

#include "support/QStringPrinter.h"
#include "support/TextFit.h"
#include "support/Tools.h"

#include "app/QtTranslations.h"
#include "fileops/FileOpsDialogs.h"
#include "fileops/ui/FileOpsPrompts.h"
#include "geo/GeoSheet.h"
#include "geo/ui/GeoSheetView.h"
#include "geo/ui/MapView.h"
#include "geo/ui/PhotoStrip.h"
#include "geo/ui/StripThumb.h"
#include "upload/UploadQueue.h"
#include "upload/ui/UploadIndicator.h"
#include "views/bars/ActionBar.h"
#include "views/common/FileDialogColumns.h"
#include "views/window/MainWindow.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTranslator>
#include <QTreeView>

namespace {

const QString kEllipsisMark = QStringLiteral("…");

// A camera's names beside a 60-character one, each with its capture time.
const QStringList kStripNames = {
    QStringLiteral("IMG_0001.JPG"),
    QStringLiteral("_DSC4821.JPG"),
    QStringLiteral("IMG_20240612_183355_boda_Ainhoa_y_Mikel_puerto_Bilbao_01.jpg"),
};

// A walk that comes back where it set out: out north for 15 minutes, back south for 15.
QByteArray loopTrack()
{
    QByteArray text
        = "<?xml version=\"1.0\"?><gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
          "<trk><trkseg>";
    const QDateTime start
        = QDateTime::fromString(QStringLiteral("2024-06-12T13:55:00Z"), Qt::ISODate);
    for (int i = 0; i <= 30; ++i) {
        const int away = i <= 15 ? i : 30 - i;
        text += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><time>%3</time></trkpt>")
                    .arg(43.0 + away * 0.0002, 0, 'f', 6)
                    .arg(-8.4 + (i > 15 ? 0.00005 : 0.0), 0, 'f', 6)
                    .arg(start.addSecs(60 * i).toString(Qt::ISODate))
                    .toUtf8();
    }
    return text + "</trkseg></trk></gpx>";
}

QList<UploadJob> uploadJobs(int done, int failed, int waiting)
{
    QList<UploadJob> jobs;
    const auto add = [&jobs](int count, UploadJob::Status status) {
        for (int i = 0; i < count; ++i) {
            UploadJob job;
            job.name = QStringLiteral("IMG_%1.jpg").arg(jobs.size(), 4, 10, QLatin1Char('0'));
            job.serverName = QStringLiteral("Agencia");
            job.status = status;
            jobs.append(job);
        }
    };
    add(done, UploadJob::Status::done);
    add(failed, UploadJob::Status::failed);
    add(waiting, UploadJob::Status::waiting);
    return jobs;
}

// Each column header of a file dialog's detailed list that is not shown whole: narrower than its
// header needs, or running past the list's right edge.
QStringList cutHeaders(const QFileDialog &dialog)
{
    QStringList problems;
    const auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!list) {
        problems.append(QStringLiteral("no detailed list"));
        return problems;
    }
    const QHeaderView *header = list->header();
    const QAbstractItemModel *model = header->model();
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        const QString text = model->headerData(logical, Qt::Horizontal).toString();
        const int size = header->sectionSize(logical);
        const int need = header->sectionSizeHint(logical);
        const int right = header->sectionViewportPosition(logical) + size;
        if (size < need) {
            problems.append(
                QStringLiteral("«%1» is cut: needs %2 px, has %3").arg(text).arg(need).arg(size));
        }
        if (right > list->viewport()->width()) {
            problems.append(QStringLiteral("«%1» runs past the list: ends at %2 of %3")
                                .arg(text)
                                .arg(right)
                                .arg(list->viewport()->width()));
        }
    }
    return problems;
}

// KAVLO_FIT_SHOTS names a folder to keep a picture of each window judged in, named after the
// window and the screen's width.
void keepShot(QWidget &window, const QString &name)
{
    const QString shots = qEnvironmentVariable("KAVLO_FIT_SHOTS");
    if (shots.isEmpty())
        return;
    window.grab().save(QStringLiteral("%1/%2-%3.png")
                           .arg(shots, name)
                           .arg(QGuiApplication::primaryScreen()->size().width()));
}

class MoreTextsFitTest : public SheetTest
{
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        if (HasFatalFailure())
            return;
        FixtureMaker::JpegOptions options;
        options.size = QSize(120, 80);
        options.tags.insert(
            QStringLiteral("Exif.Photo.DateTimeOriginal"), QStringLiteral("2024:06:12 15:55:00"));
        for (const QString &name : kStripNames)
            ASSERT_TRUE(FixtureMaker::writeJpeg(m_folder + QLatin1Char('/') + name, options));
        QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
        m_state->goToFolder(m_folder, false, false);
        ASSERT_TRUE(loaded.wait(60000));
        QSet<QUuid> all;
        for (const std::shared_ptr<Photo> &photo : m_state->visible())
            all.insert(photo->id());
        m_state->setSelection(all);
    }

    void TearDown() override
    {
        UploadQueue::shared().setJobsForTesting({});
        SheetTest::TearDown();
    }

    // The windows open at their default size on a screen large enough for it (1920×1080) and
    // as large as a laptop's 1366×768 screen allows. Run on another screen, the test runs itself
    // again on an offscreen screen of each size and says false: the checks are those runs'.
    bool onEachScreen()
    {
        const QList<QSize> screens { QSize(1920, 1080), QSize(1366, 768) };
        if (screens.contains(QGuiApplication::primaryScreen()->size()))
            return true;
        const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
        const QString filter
            = QStringLiteral("--gtest_filter=%1.%2")
                  .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
        for (const QSize &screen : screens) {
            SCOPED_TRACE(testing::Message()
                << "on a " << screen.width() << "×" << screen.height() << " screen");
            const QString config = m_dir.write(QStringLiteral("screen-%1.json").arg(screen.width()),
                QStringLiteral("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, "
                               "\"width\": %1, \"height\": %2, \"logicalDpi\": 96}]}")
                    .arg(screen.width())
                    .arg(screen.height())
                    .toUtf8());
            const ToolResult run = runTool(QCoreApplication::applicationFilePath(), { filter }, {},
                { QStringLiteral("KAVLO_TEST_PLATFORM=offscreen:configfile=") + config }, 600000);
            EXPECT_TRUE(run.started);
            EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        }
        return false;
    }

    static void settle()
    {
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    GeoSheetView *openMap()
    {
        openSheet(SheetKind::map);
        auto *view = m_dialog->findChild<GeoSheetView *>();
        EXPECT_NE(view, nullptr);
        settle();
        return view;
    }
};

// The map's strip at the sheet's default size: a camera's name is written whole beside or over
// its time, and a long name keeps its start, its end and its extension around "…".
TEST_F(MoreTextsFitTest, TheMapStripKeepsTheEndsOfItsNames)
{
    if (!onEachScreen())
        return;
    GeoSheetView *view = openMap();
    ASSERT_NE(view, nullptr);
    PhotoStrip *strip = view->strip();
    // The capture times come with the metadata, read as the sheet opens.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            for (const std::shared_ptr<Photo> &photo : m_state->visible()) {
                if (kStripNames.contains(photo->name()) && !(photo->meta() && photo->meta()->date))
                    return false;
            }
            return true;
        },
        60000));
    settle();
    QFont caption = strip->viewport()->font();
    caption.setPointSizeF(10);
    const QFontMetrics metrics(caption);
    int checked = 0;
    for (int row = 0; row < strip->model()->rowCount(); ++row) {
        const QString name = strip->photoAt(strip->model()->index(row, 0))->name();
        if (!kStripNames.contains(name))
            continue;
        ++checked;
        SCOPED_TRACE(name.toStdString());
        const QString shown = strip->shownName(row);
        EXPECT_LE(metrics.horizontalAdvance(shown), StripThumb::kThumb.width());
        if (name.size() <= 12) {
            EXPECT_EQ(shown.toStdString(), name.toStdString());
            continue;
        }
        const qsizetype cut = shown.indexOf(kEllipsisMark);
        ASSERT_GT(cut, 0) << shown.toStdString();
        const QString end = shown.mid(cut + kEllipsisMark.size());
        EXPECT_TRUE(name.startsWith(shown.left(cut))) << shown.toStdString();
        EXPECT_TRUE(name.endsWith(end)) << shown.toStdString();
        // More of the name than its extension: what tells neighbouring photos apart.
        EXPECT_GE(end.size(), QStringLiteral("_01.jpg").size()) << shown.toStdString();
    }
    EXPECT_EQ(checked, kStripNames.size());
    keepShot(*m_dialog, QStringLiteral("mapa-tira"));
}

// The upload indicator in the main window at its default size, with both side panels open,
// counting into the hundreds and thousands: its label whole, the counts grouped by thousands,
// and its width the same whatever count it has reached.
TEST_F(MoreTextsFitTest, TheUploadIndicatorShowsItsCountsWhole)
{
    if (!onEachScreen())
        return;
    m_state->setShowSidebar(true);
    m_state->setShowInfo(true);
    MainWindow window(*m_state);
    window.show();
    settle();
    auto *indicator = window.findChild<UploadIndicator *>();
    const auto *bar = window.findChild<ActionBar *>();
    ASSERT_TRUE(indicator && bar);
    struct Case
    {
        const char *text;
        QList<UploadJob> jobs;
    };
    const QList<Case> cases {
        { "50 enviadas", uploadJobs(50, 0, 0) },
        { "108 de 1.250", uploadJobs(108, 0, 1142) },
        { "1 de 1.250", uploadJobs(1, 0, 1249) },
        { "1.249 de 1.250", uploadJobs(1249, 0, 1) },
        { "312 sin enviar", uploadJobs(938, 312, 0) },
        { "1.250 enviadas", uploadJobs(1250, 0, 0) },
        { "9.876 de 12.345", uploadJobs(9876, 0, 2469) },
    };
    std::optional<int> progressWidth;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        UploadQueue::shared().setJobsForTesting(c.jobs);
        settle();
        ASSERT_TRUE(indicator->isVisible());
        EXPECT_EQ(indicator->shownText().toStdString(), c.text);
        EXPECT_GE(indicator->width(), indicator->sizeHint().width());
        // As it counts towards 1.250 it neither grows nor pushes the bar's other items.
        if (c.jobs.size() == 1250 && UploadQueue::shared().pendingCount() > 0) {
            if (progressWidth) {
                EXPECT_EQ(indicator->sizeHint().width(), *progressWidth);
            }
            progressWidth = indicator->sizeHint().width();
        }
        // The bar's other texts give way with "…"; none is cut bare.
        EXPECT_EQ(textFitProblems(*bar), QStringList());
        keepShot(window, QStringLiteral("envios-") + QString::fromUtf8(c.text));
    }
}

// The file dialogs the application opens, in Spanish as the application speaks: every column
// header of the list whole, "Última modificación" too.
TEST_F(MoreTextsFitTest, TheFileDialogsShowTheirColumnHeadersWhole)
{
    if (!onEachScreen())
        return;
    // As the application does at start; Qt's Spanish texts go again when the test ends.
    const bool translated = QtTranslations::install(*qApp);
    const auto untranslate = qScopeGuard([] {
        for (QTranslator *translator : qApp->findChildren<QTranslator *>(
                 QStringLiteral("qtSpanish"), Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    });
    ASSERT_TRUE(translated);
    FileDialogColumns::install(*qApp);
    const QString start = m_dir.mkdir(QStringLiteral("destino"));
    m_dir.mkdir(QStringLiteral("destino/Boda de Ainhoa y Mikel"));
    FileOpsDialogs::FolderPanel panel;
    panel.prompt = QStringLiteral("Copiar aquí");
    panel.message = QStringLiteral("Elige la carpeta");
    panel.startFolder = start;
    QPointer<QFileDialog> dialog = qobject_cast<QFileDialog *>(FileOpsPrompts::chooseFolder(
        panel, [](const std::optional<QString> &) {}, &m_window));
    ASSERT_TRUE(dialog);
    const auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialog && list->model()->rowCount(list->rootIndex()) == 1; }));
    settle();
    EXPECT_EQ(list->model()->headerData(3, Qt::Horizontal).toString(),
        QStringLiteral("Última modificación"));
    EXPECT_EQ(cutHeaders(*dialog), QStringList());
    keepShot(*dialog, QStringLiteral("dialogo-carpeta"));
    const QRect room = dialog->screen()->availableGeometry();
    EXPECT_LE(dialog->width(), room.width());
    dialog->reject();
}

// A route that comes back where it set out: the titles of its start and its end are both on the
// map, and neither writes over the other.
TEST_F(MoreTextsFitTest, TheEndsOfARouteThatComesBackAreTitledApart)
{
    if (!onEachScreen())
        return;
    GeoSheetView *view = openMap();
    ASSERT_NE(view, nullptr);
    for (QAbstractButton *button : m_dialog->findChildren<QAbstractButton *>()) {
        if (button->text() == QStringLiteral("Ruta GPS"))
            button->click();
    }
    const QString track = m_dir.write(QStringLiteral("paseo.gpx"), loopTrack());
    view->sheet().loadTracks({ track });
    ASSERT_TRUE(QTest::qWaitFor([view] { return !view->sheet().tracks.isEmpty(); }, 30000));
    view->sheet().frameAll(false);
    settle();
    MapView *map = view->map();
    // Painted now, as the window would be next.
    map->grab();
    keepShot(*m_dialog, QStringLiteral("mapa-ruta"));
    const QList<MapView::Title> titles = map->trackEndTitles();
    ASSERT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles[0].text.startsWith(QStringLiteral("Inicio")))
        << titles[0].text.toStdString();
    EXPECT_TRUE(titles[1].text.startsWith(QStringLiteral("Fin"))) << titles[1].text.toStdString();
    // The two flags stand within a few points of each other.
    const GeoSheet::Derived &derived = view->sheet().derived();
    ASSERT_EQ(derived.trackEnds.size(), 2);
    const QPointF from = map->pointOf(derived.trackEnds[0].coord);
    const QPointF to = map->pointOf(derived.trackEnds[1].coord);
    EXPECT_LT(QLineF(from, to).length(), 20);
    EXPECT_FALSE(titles[0].rect.intersects(titles[1].rect))
        << titles[0].text.toStdString() << " and " << titles[1].text.toStdString();
    for (const MapView::Title &title : titles) {
        SCOPED_TRACE(title.text.toStdString());
        EXPECT_TRUE(QRectF(map->rect()).contains(title.rect));
    }
}

} // namespace
