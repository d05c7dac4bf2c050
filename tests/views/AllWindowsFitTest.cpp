// Every window and sheet of the application, at its default size and at its smallest, with long
// real names in it (a 60-character file name, a long export preset, IPTC template, contact sheet
// preset and upload server) and in the states that bring long texts (the camera pill, a long
// toast, search results, the map's route tab): no label, button, field placeholder or menu box
// shows its text cut, a text shortened on purpose ends with "…" (but a toast and the title of the
// search banner are read whole), and no two controls set beside each other overlap.

#include "SheetTestSupport.h"

#include "iptc/IPTCState.h"
#include "model/AppState.h"
#include "support/TextFit.h"
#include "support/Tools.h"

#include "contactsheet/ContactOptions.h"
#include "export/ExportPreset.h"
#include "geo/GeoSheet.h"
#include "geo/ui/GeoSheetView.h"
#include "iptc/IPTCLibrary.h"
#include "iptc/IPTCTab.h"
#include "model/BrowseMode.h"
#include "model/Toast.h"
#include "settings/ui/HelpWindow.h"
#include "settings/ui/SettingsWindow.h"
#include "search/ui/BrowseBanner.h"
#include "tether/CameraHub.h"
#include "upload/UploadServer.h"
#include "upload/UploadStore.h"
#include "views/common/ElidedLabel.h"
#include "views/window/ToastView.h"
#include "views/window/MainWindow.h"
#include "marks/ColorClass.h"
#include "model/ViewMode.h"
#include "views/grid/GridView.h"
#include "views/grid/ThumbCell.h"
#include "views/grid/ThumbCellDelegate.h"
#include "views/preview/InfoBar.h"
#include "views/preview/PerfHUD.h"

#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <functional>

namespace {

// 60 characters, as a camera and a hurried rename leave them.
const QString kLongFileName
    = QStringLiteral("IMG_20240612_183355_boda_Ainhoa_y_Mikel_puerto_Bilbao_01.jpg");
const QString kLongPresetName
    = QStringLiteral("Entrega al cliente · alta calidad con marca de agua y firma");
const QString kLongTemplateName
    = QStringLiteral("Boda Ainhoa y Mikel · Bilbao · junio de 2024 · reportaje completo");

// What the camera's FTP server says after ten wrong passwords from one address.
const QString kLongToast = QStringLiteral(
    "Bloqueada 10 minutos la dirección 192.168.100.200: ha fallado 10 veces la contraseña. Si no "
    "es tu cámara, alguien de esta red está intentando entrar.");

struct Window
{
    const char *name;
    // Makes the window, shown at its default size; the fixture keeps it until the test ends.
    std::function<QWidget *()> open;
    // Undoes what `open` set in the state, after the window is judged.
    std::function<void()> close = {};
};

// Texts that are read whole, never shortened, in a shown window: the message of a toast at the
// foot of a window and the title of the search banner.
QStringList shortenedTexts(const QWidget &window)
{
    QStringList problems;
    for (const ToastView *toast : window.findChildren<ToastView *>()) {
        if (toast->isVisible() && !toast->isCompact() && toast->shownMessage() != toast->message())
            problems.append(QStringLiteral("the toast shows «%1»").arg(toast->shownMessage()));
    }
    for (const BrowseBanner *banner : window.findChildren<BrowseBanner *>()) {
        const ElidedLabel *title = banner->titleLabel();
        if (title->isVisible() && title->shown() != title->text())
            problems.append(
                QStringLiteral("the search banner's title shows «%1»").arg(title->shown()));
    }
    return problems;
}

class AllWindowsFitTest : public SheetTest
{
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        if (HasFatalFailure())
            return;
        // The long name beside the three short ones, all selected.
        FixtureMaker::JpegOptions options;
        options.size = QSize(120, 80);
        ASSERT_TRUE(FixtureMaker::writeJpeg(m_folder + QLatin1Char('/') + kLongFileName, options));
        QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
        m_state->goToFolder(m_folder, false, false);
        ASSERT_TRUE(loaded.wait(60000));
        QSet<QUuid> all;
        for (const std::shared_ptr<Photo> &photo : m_state->visible())
            all.insert(photo->id());
        m_state->setSelection(all);
        for (int i = 0; i < m_state->visible().size(); ++i) {
            if (m_state->visible().at(i)->name() == kLongFileName)
                m_state->setCurrentIndex(i);
        }

        ExportPreset preset = ExportPreset::builtIns().first();
        preset.id = QUuid::createUuid();
        preset.name = kLongPresetName;
        preset.builtIn = false;
        ExportPreset::saveAll({ preset }, *m_prefs);

        ContactPreset contact;
        contact.id = QUuid::createUuid();
        contact.name = kLongPresetName;
        ContactPreset::saveAll({ contact }, *m_prefs);

        m_savedTemplates = IPTCLibrary::shared().templates();
        IPTCTemplate longer = IPTCLibrary::defaultTemplate();
        longer.id = QUuid::createUuid();
        longer.name = kLongTemplateName;
        IPTCLibrary::shared().setTemplates(m_savedTemplates + QList<IPTCTemplate> { longer });
    }

    void TearDown() override
    {
        m_windows.clear();
        CameraHub::shared().setUsbOn(false);
        IPTCLibrary::shared().setTemplates(m_savedTemplates);
        SheetTest::TearDown();
    }

    QWidget *keep(std::unique_ptr<QWidget> window)
    {
        QWidget *shown = window.get();
        m_windows.push_back(std::move(window));
        shown->show();
        return shown;
    }

    QList<Window> windows()
    {
        QList<Window> all;
        const auto sheet = [this](SheetKind kind) {
            return [this, kind]() -> QWidget * {
                openSheet(kind);
                return m_dialog.get();
            };
        };
        for (const SheetKind kind : { SheetKind::rename, SheetKind::ingest, SheetKind::cameraSync,
                 SheetKind::export_, SheetKind::clientSelection, SheetKind::iptc, SheetKind::upload,
                 SheetKind::preselect, SheetKind::people, SheetKind::catalog, SheetKind::crop,
                 SheetKind::contactSheet, SheetKind::camera, SheetKind::taste, SheetKind::map,
                 SheetKind::advancedSearch }) {
            m_titles.push_back(SheetRouter::title(kind).toStdString());
            all.append({ m_titles.back().c_str(), sheet(kind) });
        }
        // The IPTC sheet's other tabs: the templates (with the long template chosen) and the
        // person codes.
        all.append({ "Datos IPTC · Plantillas", [this] {
                        m_state->iptc().setIptcTab(IPTCTab::templates);
                        openSheet(SheetKind::iptc);
                        return static_cast<QWidget *>(m_dialog.get());
                    } });
        all.append({ "Datos IPTC · Códigos de personas", [this] {
                        m_state->iptc().setIptcTab(IPTCTab::codes);
                        openSheet(SheetKind::iptc);
                        return static_cast<QWidget *>(m_dialog.get());
                    } });
        all.append({ "Ventana principal", [this] {
                        m_state->setShowSidebar(true);
                        m_state->setShowInfo(true);
                        return keep(std::make_unique<MainWindow>(*m_state));
                    } });
        all.append({ "Ventana principal, recibiendo de la cámara", [this] {
                        m_state->setShowSidebar(true);
                        m_state->setShowInfo(true);
                        CameraHub::shared().setDestination(m_folder);
                        CameraHub::shared().setUsbOn(true, m_state.get());
                        return keep(std::make_unique<MainWindow>(*m_state));
                    } });
        all.append({ "Ventana principal, con un aviso largo",
            [this] {
                m_state->setShowSidebar(true);
                m_state->setShowInfo(true);
                m_state->setToast(Toast { QUuid::createUuid(), kLongToast, {} });
                return keep(std::make_unique<MainWindow>(*m_state));
            },
            [this] { m_state->setToast(std::nullopt); } });
        all.append({ "Ventana principal, resultados del catálogo",
            [this] {
                m_state->setShowSidebar(true);
                m_state->setShowInfo(true);
                m_state->setBrowseMode(BrowseMode::results);
                m_state->setResultsPlace(QStringLiteral("el catálogo de discos"));
                return keep(std::make_unique<MainWindow>(*m_state));
            },
            [this] {
                m_state->setResultsPlace(std::nullopt);
                m_state->setBrowseMode(BrowseMode::folder);
            } });
        all.append({ "Subir, con servidores de nombres largos",
            [this] {
                m_savedServers = UploadStore::shared().servers();
                UploadServer agency;
                agency.name = QStringLiteral("Agencia");
                agency.proto = UploadProto::ftpsExplicit;
                agency.host = QStringLiteral("192.168.100.200");
                agency.user = QStringLiteral("fotoup");
                UploadServer paper = agency;
                paper.id = QUuid::createUuid();
                paper.name = QStringLiteral("Periódico");
                paper.proto = UploadProto::sftp;
                paper.host = QStringLiteral("ftp.agencia-de-imagenes-del-norte.example.com");
                paper.user = QStringLiteral("redaccion_fotografia");
                UploadStore::shared().setServers({ agency, paper });
                openSheet(SheetKind::upload);
                return static_cast<QWidget *>(m_dialog.get());
            },
            [this] { UploadStore::shared().setServers(m_savedServers); } });
        // The route tab with a track loaded: the camera clock's section and its time zones.
        all.append(
            { "Mapa · Ruta", [this] {
                 openSheet(SheetKind::map);
                 for (QAbstractButton *button : m_dialog->findChildren<QAbstractButton *>()) {
                     if (button->text() == QStringLiteral("Ruta GPS"))
                         button->click();
                 }
                 auto *view = m_dialog->findChild<GeoSheetView *>();
                 EXPECT_NE(view, nullptr);
                 if (view) {
                     view->sheet().loadTracks(
                         { fixturePath(QStringLiteral("exiftool/Geotag.gpx")) });
                     EXPECT_TRUE(QTest::qWaitFor(
                         [view] { return !view->sheet().tracks.isEmpty(); }, 30000));
                 }
                 return static_cast<QWidget *>(m_dialog.get());
             } });
        all.append(
            { "Ajustes", [this] { return keep(std::make_unique<SettingsWindow>(*m_state)); } });
        // The help window is one for the application, made by its first opening.
        if (HelpWindow::hasPages()) {
            all.append({ "Ayuda", [] {
                            HelpWindow::open(QString());
                            return static_cast<QWidget *>(HelpWindow::shared());
                        } });
        }
        return all;
    }

    static void settle()
    {
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    std::list<std::string> m_titles;
    std::vector<std::unique_ptr<QWidget>> m_windows;
    QList<IPTCTemplate> m_savedTemplates;
    QList<UploadServer> m_savedServers;
};

TEST_F(AllWindowsFitTest, EveryTextFitsAtTheDefaultAndTheSmallestSize)
{
    // Windows as large as their screen allows are judged on a laptop's 1366×768 screen: the
    // test runs itself again on an offscreen screen of that size.
    const QSize screen(1366, 768);
    if (QGuiApplication::primaryScreen()->size() != screen) {
        const QString config = m_dir.write(QStringLiteral("screen.json"),
            QStringLiteral("{\"screens\": [{\"name\": \"laptop\", \"x\": 0, \"y\": 0, "
                           "\"width\": %1, \"height\": %2, \"logicalDpi\": 96}]}")
                .arg(screen.width())
                .arg(screen.height())
                .toUtf8());
        const ToolResult run = runTool(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=AllWindowsFitTest.*") }, {},
            { QStringLiteral("KAVLO_TEST_PLATFORM=offscreen:configfile=") + config }, 600000);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        return;
    }
    for (const Window &window : windows()) {
        QWidget *shown = window.open();
        ASSERT_NE(shown, nullptr) << window.name;
        settle();
        const QSize standard = shown->size();
        QSize smallest = shown->minimumSize();
        if (smallest.isEmpty())
            smallest = shown->minimumSizeHint();
        // It opens within the screen and shrinks to fit it.
        const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
        EXPECT_LE(standard.width(), room.width()) << window.name;
        EXPECT_LE(standard.height(), room.height()) << window.name;
        EXPECT_LE(smallest.width(), room.width()) << window.name;
        EXPECT_LE(smallest.height(), room.height()) << window.name;
        for (const QSize size : { standard, smallest }) {
            SCOPED_TRACE(QStringLiteral("%1 at %2×%3")
                             .arg(QString::fromUtf8(window.name))
                             .arg(size.width())
                             .arg(size.height())
                             .toStdString());
            shown->resize(size);
            settle();
            EXPECT_EQ(shown->size(), size);
            // KAVLO_FIT_SHOTS names a folder to keep a picture of each window at each size in.
            const QString shots = qEnvironmentVariable("KAVLO_FIT_SHOTS");
            if (!shots.isEmpty()) {
                shown->grab().save(QStringLiteral("%1/%2-%3x%4.png")
                                       .arg(shots, QString::fromUtf8(window.name))
                                       .arg(size.width())
                                       .arg(size.height()));
            }
            const QStringList problems = textFitProblems(*shown) + shortenedTexts(*shown);
            EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        }
        if (window.close)
            window.close();
        closeSheet();
        m_windows.clear();
        if (HelpWindow::shared())
            HelpWindow::shared()->close();
        CameraHub::shared().setUsbOn(false);
    }
}

} // namespace

namespace {

// A series as a rename leaves it: the names differ only at their end.
const QStringList kRenamedSeries
    = { QStringLiteral("20240612_boda_0001.CR2"), QStringLiteral("20240612_boda_0002.CR2"),
          QStringLiteral("20240612_boda_0003.CR2"), QStringLiteral("20240612_boda_0004.CR2") };
// The long name's neighbour, the same but for its last letter before the extension.
const QString kNeighbourOfTheLongName
    = QStringLiteral("IMG_20240612_183355_boda_Ainhoa_y_Mikel_puerto_Bilbao_02.jpg");
const QString kCropToast = QStringLiteral("Recorte guardado (se aplica al exportar y al enviar)");
const QString kFaceToast = QStringLiteral("Cara 1 de 1 · F: volver a ajustar");

// Whether `shown` is the file name whole, or its start, "…" and its end with at least
// `endLetters` characters before the extension: what tells it from its neighbours.
bool keepsTheEndOfTheName(const QString &name, const QString &shown, int endLetters)
{
    if (shown == name)
        return true;
    const qsizetype cut = shown.indexOf(QStringLiteral("…"));
    if (cut < 0)
        return false;
    const QString end = shown.mid(cut + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype extension = dot > 0 ? name.size() - dot : 0;
    return name.startsWith(shown.left(cut)) && name.endsWith(end)
        && end.size() >= extension + endLetters;
}

// The texts of the large view's info bar for the long name, labelled 3 and the best of a burst
// of 15, given room by what they tell: the name keeps its end and a good part of itself, the
// label is whole, and the burst is whole or its count whole before "…"; it gives way further only
// to the name, and then nothing that tells less (the focus caption) is in the bar.
QStringList infoBarProblems(const QWidget &window)
{
    const InfoBar *bar = window.findChild<InfoBar *>();
    if (!bar || !bar->isVisible())
        return { QStringLiteral("no info bar under the large view") };
    using Item = InfoBar::Item;
    QStringList problems;
    const QString name = bar->shownText(Item::name);
    if (bar->text(Item::name) != kLongFileName)
        problems.append(QStringLiteral("the info bar describes «%1»").arg(bar->text(Item::name)));
    if (!keepsTheEndOfTheName(kLongFileName, name, 5) || name.size() < 10)
        problems.append(QStringLiteral("the info bar's name shows «%1»").arg(name));
    const QString label = bar->isShown(Item::label) ? bar->shownText(Item::label) : QString();
    if (label != QStringLiteral("3 · Verde"))
        problems.append(QStringLiteral("the info bar's label shows «%1»").arg(label));
    const QString whole = QStringLiteral("Ráfaga 1/15 · la más nítida");
    const QString burst = bar->isShown(Item::burst) ? bar->shownText(Item::burst) : QString();
    const bool sensible = burst == whole || burst == QStringLiteral("Ráfaga 1/15…");
    const bool givenWay = burst.endsWith(QStringLiteral("…")) && burst.size() > 1
        && whole.startsWith(burst.chopped(1)) && name != kLongFileName
        && !bar->isShown(Item::focus);
    if (!sensible && !givenWay)
        problems.append(QStringLiteral("the info bar's burst shows «%1»").arg(burst));
    return problems;
}

// The state's message is read whole once in the window: in the action bar's row or at the foot
// of the centre.
QStringList toastProblems(const QWidget &window, const QString &message)
{
    QStringList problems;
    int showing = 0;
    for (const ToastView *toast : window.findChildren<ToastView *>()) {
        if (!toast->isVisible() || toast->message() != message)
            continue;
        ++showing;
        if (toast->shownMessage() != message) {
            problems.append(
                QStringLiteral("the %1 toast shows «%2»")
                    .arg(toast->isCompact() ? QStringLiteral("compact") : QStringLiteral("full"),
                        toast->shownMessage()));
        }
    }
    if (showing != 1)
        problems.append(QStringLiteral("«%1» is shown %2 times").arg(message).arg(showing));
    return problems;
}

} // namespace

// The main window in the states that bring long names and texts to the grid and the large view,
// at its default size on the default window's screen and on a laptop's: a renamed series and two
// long names all starred in the grid, the large view with the face panel or the speed meter open,
// and long messages there. Every name keeps the end that tells it from its neighbours, the info
// bar's texts give way in order, and a message is read whole.
TEST_F(AllWindowsFitTest, LongNamesAndMessagesOfTheGridAndTheLargeViewKeepWhatTellsThemApart)
{
    const QList<QSize> screens = { QSize(1440, 900), QSize(1366, 768) };
    if (!screens.contains(QGuiApplication::primaryScreen()->size())) {
        for (const QSize screen : screens) {
            SCOPED_TRACE(std::to_string(screen.width()) + "×" + std::to_string(screen.height()));
            const QString config = m_dir.write(QStringLiteral("screen-%1.json").arg(screen.width()),
                QStringLiteral("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, "
                               "\"width\": %1, \"height\": %2, \"logicalDpi\": 96}]}")
                    .arg(screen.width())
                    .arg(screen.height())
                    .toUtf8());
            const ToolResult run = runTool(QCoreApplication::applicationFilePath(),
                { QStringLiteral(
                    "--gtest_filter=AllWindowsFitTest."
                    "LongNamesAndMessagesOfTheGridAndTheLargeViewKeepWhatTellsThemApart") },
                {}, { QStringLiteral("KAVLO_TEST_PLATFORM=offscreen:configfile=") + config },
                600000);
            ASSERT_TRUE(run.started);
            EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        }
        return;
    }

    // The series (its first a RAW and JPEG pair), the long name and its neighbour, all starred;
    // the long name labelled 3 and the best of a burst of 15, on screen in the large view.
    const QString folder = m_dir.mkdir(QStringLiteral("Serie"));
    for (const QString &name : kRenamedSeries) {
        ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("exiftool/CanonRaw.cr2")),
            folder + QLatin1Char('/') + name));
    }
    FixtureMaker::JpegOptions options;
    options.size = QSize(120, 80);
    for (const QString &name :
        { QStringLiteral("20240612_boda_0001.JPG"), kLongFileName, kNeighbourOfTheLongName }) {
        ASSERT_TRUE(FixtureMaker::writeJpeg(folder + QLatin1Char('/') + name, options));
    }
    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    m_state->goToFolder(folder, false, false);
    ASSERT_TRUE(loaded.wait(60000));
    ASSERT_EQ(m_state->visible().size(), 6);
    std::shared_ptr<Photo> longName;
    for (int i = 0; i < m_state->visible().size(); ++i) {
        const std::shared_ptr<Photo> &photo = m_state->visible().at(i);
        photo->setRating(photo->name() == kNeighbourOfTheLongName ? 4 : 5);
        if (photo->name() == kLongFileName) {
            longName = photo;
            m_state->setCurrentIndex(i);
            m_state->setSelection({ photo->id() });
        }
    }
    ASSERT_NE(longName, nullptr);
    longName->setRating(3);
    longName->setColorClass(ColorClass::c3);
    longName->setBurstIndex(1);
    longName->setBurstCount(15);
    longName->setBurstBest(true);

    const auto open = [this] {
        m_state->setShowSidebar(true);
        m_state->setShowInfo(true);
        QWidget *window = keep(std::make_unique<MainWindow>(*m_state));
        settle();
        const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
        EXPECT_EQ(window->size(), QSize(1440, 900).boundedTo(room));
        return window;
    };
    // KAVLO_FIT_SHOTS names a folder to keep a picture of each state in.
    const auto judge = [this](QWidget &window, const char *name, const QStringList &problems) {
        const QString shots = qEnvironmentVariable("KAVLO_FIT_SHOTS");
        if (!shots.isEmpty()) {
            window.grab().save(QStringLiteral("%1/%2-%3x%4.png")
                                   .arg(shots, QString::fromUtf8(name))
                                   .arg(window.width())
                                   .arg(window.height()));
        }
        const QStringList all = problems + textFitProblems(window);
        EXPECT_TRUE(all.isEmpty()) << name << ":\n" << all.join(QLatin1Char('\n')).toStdString();
        m_windows.clear();
        settle();
    };

    {
        // The grid: every name with its stars and its pair's suffix beside it.
        QWidget *window = open();
        auto *grid = window->findChild<GridView *>();
        ASSERT_NE(grid, nullptr);
        const ThumbCellDelegate *cells = grid->cellDelegate();
        QStringList problems;
        QSet<QString> shown;
        for (const std::shared_ptr<Photo> &photo : m_state->visible()) {
            const ThumbCell::Geometry geometry = cells->geometry(*photo);
            const ThumbCell::NameRow row
                = ThumbCell::nameRow(geometry, *photo, cells->settings(), cells->look(*photo));
            shown.insert(row.name);
            if (!keepsTheEndOfTheName(photo->name(), row.name, 4))
                problems.append(
                    QStringLiteral("the cell of %1 shows «%2»").arg(photo->name(), row.name));
            const QString stars(photo->rating(), QChar(0x2605));
            if (row.stars != stars && row.stars != QString::number(photo->rating()) + QChar(0x2605))
                problems.append(QStringLiteral("the cell of %1 shows the stars «%2»")
                                    .arg(photo->name(), row.stars));
            const QRectF next = row.suffix ? row.suffixRect : row.starsRect;
            if (row.nameRect.right() > next.left()
                || (row.suffix && row.suffixRect.right() > row.starsRect.left())
                || row.starsRect.right() > geometry.nameRow.right())
                problems.append(QStringLiteral("the name row of %1 overlaps").arg(photo->name()));
        }
        if (shown.size() != m_state->visible().size())
            problems.append(QStringLiteral("two cells show the same name"));
        judge(*window, "Cuadrícula, serie con estrellas", problems);
    }

    m_state->setMode(ViewMode::preview);
    m_prefs->setValue(QStringLiteral("showFacePanel"), true);
    {
        QWidget *window = open();
        judge(*window, "Vista grande, panel de caras", infoBarProblems(*window));
    }
    {
        m_state->setToast(Toast { QUuid::createUuid(), kFaceToast, {} });
        QWidget *window = open();
        judge(*window, "Vista grande, panel de caras y aviso",
            infoBarProblems(*window) + toastProblems(*window, kFaceToast));
        m_state->setToast(std::nullopt);
    }
    m_prefs->setValue(QStringLiteral("showFacePanel"), false);
    {
        m_state->setToast(Toast { QUuid::createUuid(), kCropToast, {} });
        QWidget *window = open();
        judge(*window, "Vista grande, aviso largo",
            infoBarProblems(*window) + toastProblems(*window, kCropToast));
        m_state->setToast(std::nullopt);
    }
    m_prefs->setValue(QStringLiteral("perfHUD"), true);
    {
        // The meter's line comes with the first step in the large view that is timed: to the
        // neighbour and back.
        QWidget *window = open();
        auto *meter = window->findChild<PerfHUD *>();
        ASSERT_NE(meter, nullptr);
        m_state->moveCurrent(1, false);
        settle();
        m_state->moveCurrent(-1, false);
        EXPECT_TRUE(QTest::qWaitFor([meter] { return meter->isVisible(); }, 60000));
        settle();
        judge(*window, "Vista grande, medidor de velocidad", infoBarProblems(*window));
    }
    m_prefs->setValue(QStringLiteral("perfHUD"), false);
    m_state->setMode(ViewMode::grid);
}
