// The catalogue panel offscreen: the empty catalogue, a catalogued volume that is mounted and
// one that is not, the menu of volumes to add, the removal with its confirmation (never for the
// volume being catalogued), the progress row and its texts.

#include "CatalogTestSupport.h"

#include "app/KavloStyle.h"
#include "catalog/CatalogControl.h"
#include "catalog/CatalogState.h"
#include "catalog/ui/CatalogPanel.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "views/common/SymbolDrawing.h"

#include "views/common/ElidedLabel.h"
#include "views/common/HelpButton.h"
#include "views/common/LabelLook.h"
#include "views/common/SettingsHeader.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using CatalogTest::kWaitMs;

// Puts a volume file straight into the catalogue folder, so a test has catalogued volumes without
// a run. It writes no pack. The ASSERT returns from this helper alone: the calling test goes on
// and fails later at its list checks.
void writeVolumeFile(const QString &uuid, const QString &name, int count)
{
    CatalogVolume volume { uuid, name, "/media/" + name, QDateTime::currentDateTimeUtc(), {} };
    CatalogEntry entry;
    entry.rel = "DCIM/1.jpg";
    entry.files = { "1.jpg" };
    // The entries are copies of one another, since the panel's tests look only at their number:
    // 2500 of them give the row text "2.500 imágenes".
    for (int i = 0; i < count; ++i)
        volume.entries.append(entry);
    QFile file(Catalog::volumeFilePath(uuid));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*volume.encoded());
}

// The order of the members matters: the preferences need the settings folder and the state needs
// the preferences. They are destroyed in reverse, so the state goes before what it refers to. A
// panel is declared after the session and so goes first.
struct PanelSession
{
    CatalogTest::Machine machine;
    TempDir settings;
    Preferences preferences { settings.filePath("settings.json") };
    AppState state { preferences };

    // The tests share one catalogue folder, so volumes left by an earlier test would show up as
    // rows. Volume files a test needs are written after this and before its panel is made.
    PanelSession() { CatalogTest::clearCatalogue(); }

    // Call it right after making the panel, before any event loop runs. The spy counts only
    // signals sent after it exists, so a reload that had already ended would leave it waiting
    // until the time-out and returning false.
    bool reloaded(CatalogPanel &panel)
    {
        QSignalSpy spy(&panel, &CatalogPanel::reloaded);
        return spy.wait(kWaitMs);
    }
};

// The application's own look (the Fusion style, the dark palette) while a test looks at what is
// drawn; the look before comes back after it.
struct ApplicationLook
{
    // The initialisers of both members run before the constructor's body, so they hold the look
    // from before apply() changes it.
    const QString style = QApplication::style()->name();
    const QPalette palette = QApplication::palette();

    ApplicationLook() { KavloStyle::apply(*qApp); }
    ~ApplicationLook()
    {
        // The application takes ownership of the style it is given, so the new one is not deleted
        // here. The palette is put back after the style.
        QApplication::setStyle(QStyleFactory::create(style));
        QApplication::setPalette(palette);
    }
};

// A separator becomes "—", so a comparison with the result checks where the separator stands as
// well as the order of the actions. The texts are the actions' own, with "&&" still doubled.
QStringList menuTexts(const CatalogPanel &panel)
{
    QStringList texts;
    for (const QAction *action : panel.addMenuButton()->menu()->actions())
        texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

} // namespace

TEST(CatalogPanel, AnEmptyCatalogueOffersTheMountedVolumeAndNoSearch)
{
    PanelSession session;
    // The second argument chooses the form of the panel: true is the settings pane, false the
    // sheet.
    CatalogPanel panel(session.state, true);
    ASSERT_TRUE(session.reloaded(panel));
    EXPECT_TRUE(panel.list().isEmpty());
    EXPECT_FALSE(panel.searchButton()->isEnabled());
    // The panel is not shown in this test, so isVisible() would be false whatever the row's state.
    // isVisibleTo() asks whether the row would appear if the panel did.
    EXPECT_FALSE(panel.progressRow()->isVisibleTo(&panel));
    // Exactly one label means that the list holds the empty text and no row besides it.
    const QList<QLabel *> labels = panel.listBox()->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(), QStringLiteral("Aún no hay discos en el catálogo."));
    EXPECT_EQ(
        menuTexts(panel), (QStringList { "EOS_DIGITAL", "—", "Elegir una carpeta o disco…" }));

    // The switch is the stored setting.
    panel.autoUpdateSwitch()->setChecked(true);
    // No event runs between the change of the switch and this check, so the setting has to be
    // stored at once.
    EXPECT_EQ(session.preferences.boolValue("catalogAutoUpdate"), true);
}

// A disk's name in the menu is text: its "&" is no keyboard mnemonic, and a tab, which a menu
// would show in its key column, reads as a space.
TEST(CatalogPanel, TheMenuShowsADiskNameAsWritten)
{
    PanelSession session;
    // A second machine over the session's own: the panel then offers this volume and no longer
    // "EOS_DIGITAL". It has to be made before the panel, which reads the mounted volumes for its
    // first list.
    const CatalogTest::Machine named(
        QStringLiteral("5B32-1D8F"), QStringLiteral("Fotos & vídeos\t2024"));
    CatalogPanel panel(session.state, true);
    ASSERT_TRUE(session.reloaded(panel));
    // In a Qt menu "&&" draws a single "&", so the doubled form here is what shows the name as the
    // disk has it.
    EXPECT_EQ(menuTexts(panel),
        (QStringList { "Fotos && vídeos 2024", "—", "Elegir una carpeta o disco…" }));
}

// The text is built from the summary alone, so the test needs neither a session nor a panel.
TEST(CatalogPanel, ARowSaysHowManyImagesWhenItWasUpdatedAndHowMuchItTakes)
{
    struct Case
    {
        qint64 count;
        QDateTime date;
        QString text;
    };
    // Taken from byteCount() itself, so that this test checks how the parts are joined. The format
    // of sizes has its own test below.
    const QString size = CatalogPanel::byteCount(2'000'000);
    // The first case has 59 seconds and must still read 14:30, so the seconds are dropped and not
    // rounded up to 14:31. The second has the singular "imagen", and an hour without a leading
    // zero beside minutes that keep theirs, 9:05.
    const Case cases[] = {
        // The whole year, the time to the minute.
        { 2500, QDateTime(QDate(2026, 10, 6), QTime(14, 30, 59)),
            "2.500 imágenes · al día el 6/10/2026, 14:30 · " + size },
        { 1, QDateTime(QDate(2025, 1, 31), QTime(9, 5)),
            "1 imagen · al día el 31/1/2025, 9:05 · " + size },
    };
    for (const Case &test : cases) {
        CatalogSummary summary;
        summary.count = test.count;
        summary.date = test.date;
        summary.bytes = 2'000'000;
        EXPECT_EQ(CatalogPanel::rowDetailText(summary), test.text);
    }
}

TEST(CatalogPanel, RowsShowConnectionAndRemovalNeedsAConfirmation)
{
    PanelSession session;
    // Both files are written before the panel exists, so its first reload already finds the two
    // volumes: one with the mounted card's identifier, one that no mounted volume has.
    writeVolumeFile(session.machine.uuid, "EOS_DIGITAL", 1);
    writeVolumeFile("GONE-1", "Viejo", 2500);
    CatalogPanel panel(session.state, true);
    ASSERT_TRUE(session.reloaded(panel));
    ASSERT_EQ(panel.list().size(), 2);
    EXPECT_TRUE(panel.searchButton()->isEnabled());
    // The mounted volume is already catalogued, so it is not offered again, and the separator goes
    // with it.
    EXPECT_EQ(menuTexts(panel), QStringList { "Elegir una carpeta o disco…" });

    // Each row has its volume's identifier as object name, which is how these tests find it.
    QWidget *mounted = panel.listBox()->findChild<QWidget *>(session.machine.uuid);
    QWidget *gone = panel.listBox()->findChild<QWidget *>("GONE-1");
    ASSERT_TRUE(mounted && gone);
    // Gathers the texts of labels and buttons at any depth of the row, so the checks don't depend
    // on how the row is laid out.
    const auto texts = [](QWidget *row) {
        QStringList list;
        for (const QLabel *label : row->findChildren<QLabel *>())
            list.append(label->text());
        for (const QPushButton *button : row->findChildren<QPushButton *>())
            list.append(button->text());
        return list;
    };
    EXPECT_TRUE(texts(mounted).contains("Conectado"));
    EXPECT_TRUE(texts(mounted).contains("Poner al día"));
    EXPECT_TRUE(texts(gone).contains("No conectado"));
    EXPECT_FALSE(texts(gone).contains("Poner al día"));
    // The date is the moment the file was written, so only the text before it can be compared.
    // filter() keeps the texts containing that part, and a size of 1 means that one label has it.
    EXPECT_TRUE(texts(gone).filter("2.500 imágenes · al día el ").size() == 1);
    EXPECT_TRUE(texts(mounted).filter("1 imagen · al día el ").size() == 1);
    // A volume's name at 13 points, semibold.
    for (QWidget *row : { mounted, gone }) {
        // The label is picked by its text. It stays null if no label shows the name, which the
        // ASSERT catches before the font is read.
        const QLabel *name = nullptr;
        for (const QLabel *label : row->findChildren<QLabel *>()) {
            if (label->text() == "EOS_DIGITAL" || label->text() == "Viejo")
                name = label;
        }
        ASSERT_NE(name, nullptr);
        SCOPED_TRACE(name->text().toStdString());
        EXPECT_DOUBLE_EQ(name->font().pointSizeF(), 13.0);
        EXPECT_EQ(name->font().weight(), QFont::DemiBold);
    }

    // "No" takes the request back; "Quitar del catálogo" removes the row, and the mounted
    // volume is offered again.
    panel.setConfirmDelete(session.machine.uuid);
    // The row is looked up again after each change to the request, so the test does not rely on
    // the panel keeping the same widgets.
    mounted = panel.listBox()->findChild<QWidget *>(session.machine.uuid);
    ASSERT_TRUE(mounted->findChild<QPushButton *>("keep"));
    mounted->findChild<QPushButton *>("keep")->click();
    EXPECT_FALSE(panel.confirmDelete());
    EXPECT_TRUE(QFileInfo::exists(Catalog::volumeFilePath(session.machine.uuid)));
    panel.setConfirmDelete(session.machine.uuid);
    mounted = panel.listBox()->findChild<QWidget *>(session.machine.uuid);
    // The spy is made before the click, so the reload that follows the removal cannot be missed.
    // The checks of the file and the list wait for that signal.
    QSignalSpy reloads(&panel, &CatalogPanel::reloaded);
    mounted->findChild<QPushButton *>("remove")->click();
    ASSERT_TRUE(reloads.wait(kWaitMs));
    EXPECT_FALSE(QFileInfo::exists(Catalog::volumeFilePath(session.machine.uuid)));
    ASSERT_EQ(panel.list().size(), 1);
    // "Viejo" is not mounted, so the menu would not offer it in any case. What comes back is the
    // card, with the separator under it.
    EXPECT_EQ(
        menuTexts(panel), (QStringList { "EOS_DIGITAL", "—", "Elegir una carpeta o disco…" }));
}

TEST(CatalogPanel, ARunShowsItsProgressAndItsVolumeCannotBeRemoved)
{
    PanelSession session;
    // The stored file has no entries while the card has a photo, so a count of 1 at the end can
    // only come from the new run.
    writeVolumeFile(session.machine.uuid, "EOS_DIGITAL", 0);
    session.machine.photo("DCIM/IMG_1.JPG");
    CatalogPanel panel(session.state, true);
    ASSERT_TRUE(session.reloaded(panel));
    // The confirmation is open before the run starts, so its "remove" button is there to be seen
    // disabled while the volume is catalogued.
    panel.setConfirmDelete(session.machine.uuid);
    CatalogControl::startCatalog(session.state, session.machine.card);
    // Checked with no wait after the start: the progress has to be in the state, and the row on
    // the panel, by the time startCatalog() returns.
    ASSERT_TRUE(panel.progressRow()->isVisibleTo(&panel));
    EXPECT_EQ(
        panel.progressLabel()->text(), QStringLiteral("Catalogando «EOS_DIGITAL»: empezando"));
    // A maximum of 0, with the minimum at 0 too, makes a QProgressBar show a busy indicator, as
    // the number of images is not known yet.
    EXPECT_EQ(panel.progressBar()->maximum(), 0);
    EXPECT_FALSE(panel.addMenuButton()->isEnabled());
    QWidget *row = panel.listBox()->findChild<QWidget *>(session.machine.uuid);
    EXPECT_FALSE(row->findChild<QPushButton *>("remove")->isEnabled());

    // Its end reloads the list with the new count.
    QSignalSpy reloads(&panel, &CatalogPanel::reloaded);
    ASSERT_TRUE(QTest::qWaitFor(
        [&session] { return !session.state.catalog().catalogProgress(); }, kWaitMs));
    // The reload may arrive before the progress is cleared or after it. wait() reacts only to a
    // new signal, so the count is looked at first; otherwise an early reload would end in a
    // time-out.
    ASSERT_TRUE(reloads.count() > 0 || reloads.wait(kWaitMs));
    EXPECT_FALSE(panel.progressRow()->isVisibleTo(&panel));
    ASSERT_EQ(panel.list().size(), 1);
    EXPECT_EQ(panel.list().first().count, 1);
}

// The progress line stays on one line in the sheet's fixed width: a long volume name shortens it,
// and "Detener" keeps its words.
TEST(CatalogPanel, ALongProgressLineShortensInsteadOfPushingTheStopButtonOut)
{
    PanelSession session;
    // Declared before the panel, which is its child: the panel is then destroyed first and leaves
    // its parent. In the other order the dialog would delete an object that lies on the stack.
    QDialog sheet;
    CatalogPanel panel(session.state, false, &sheet);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // 42 characters and then 80 more without a space, far more than the line can hold and with no
    // place to break it.
    const QString name = QStringLiteral("Disco del estudio con un nombre muy largo ")
        + QString(80, QLatin1Char('x'));
    // The progress is set by hand with no run behind it, so it stays the same while the test
    // measures.
    session.state.catalog().setCatalogProgress(
        CatalogProgress { name, QStringLiteral("Leyendo datos y miniaturas"), 3, 40 });
    // Layouts are worked out again by a posted event. Sending it now brings the geometry up to
    // date before it is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_TRUE(panel.progressRow()->isVisible());
    EXPECT_EQ(panel.size(), QSize(760, 600));
    const auto *line = qobject_cast<ElidedLabel *>(panel.progressLabel());
    ASSERT_NE(line, nullptr);
    // text() keeps the whole line and shown() gives what is drawn. The start survives and the
    // ellipsis stands at the end, so the counts are the part that is lost.
    EXPECT_EQ(line->text(),
        CatalogPanel::progressText(session.state.catalog().catalogProgress().value()));
    EXPECT_TRUE(line->shown().startsWith(QStringLiteral("Catalogando «Disco del estudio")))
        << line->shown().toStdString();
    EXPECT_TRUE(line->shown().endsWith(QStringLiteral("…"))) << line->shown().toStdString();
    QPushButton *stop = nullptr;
    for (QPushButton *button : panel.progressRow()->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Detener"))
            stop = button;
    }
    ASSERT_NE(stop, nullptr);
    // A button at least as wide as its size hint has room for its words. The next check keeps its
    // right edge inside the row.
    EXPECT_GE(stop->width(), stop->sizeHint().width());
    EXPECT_LE(stop->geometry().right(), panel.progressRow()->contentsRect().right());
    // There is no run to clear this progress at its end, so the test does it.
    session.state.catalog().setCatalogProgress(std::nullopt);
}

TEST(CatalogPanel, TheSheetHasAHelpButtonAndThePaneNone)
{
    PanelSession session;
    QDialog sheet;
    CatalogPanel inSheet(session.state, false, &sheet);
    ASSERT_NE(inSheet.helpButton(), nullptr);
    EXPECT_EQ(inSheet.helpButton()->section(), QStringLiteral("catalogo"));
    EXPECT_TRUE(
        inSheet.helpButton()->toolTip().startsWith(QStringLiteral("Ayuda de esta ventana")));
    // In the header, between the title and "Cerrar".
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QPushButton *close = nullptr;
    for (QPushButton *button : inSheet.findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Cerrar"))
            close = button;
    }
    ASSERT_NE(close, nullptr);
    // geometry() is relative to the parent widget, so comparing the two buttons holds only while
    // both have the same parent.
    const QRect help = inSheet.helpButton()->geometry();
    EXPECT_LT(help.right(), close->geometry().left());
    EXPECT_LT(help.top(), 60);
    EXPECT_TRUE(inSheet.helpButton()->isVisible());

    EXPECT_TRUE(inSheet.findChildren<SettingsHeader *>().isEmpty());

    // The settings pane: the settings header alone, no help button and no "Cerrar".
    CatalogPanel pane(session.state, true);
    EXPECT_EQ(pane.helpButton(), nullptr);
    EXPECT_TRUE(pane.findChildren<HelpButton *>().isEmpty());
    const QList<SettingsHeader *> headers = pane.findChildren<SettingsHeader *>();
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers.first()->title(), QStringLiteral("Catálogo de discos"));
    EXPECT_EQ(
        headers.first()->symbol(), QStringLiteral("externaldrive.fill.badge.magnifyingglass"));
    for (const QPushButton *button : pane.findChildren<QPushButton *>())
        EXPECT_NE(button->text(), QStringLiteral("Cerrar"));
    // If a label anywhere in the pane repeats the title, it has to be the header's own, so the
    // title is not written twice.
    for (const QLabel *label : pane.findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("Catálogo de discos")) {
            EXPECT_EQ(label, headers.first()->titleLabel());
        }
    }
}

// The rows' dividers as drawn: one faint line, not a bright groove across the list.
TEST(CatalogPanel, RowsAreDividedByAFaintLine)
{
    // Declared first, so the look is in place before any widget is made and is put back only after
    // they are all destroyed.
    const ApplicationLook look;
    PanelSession session;
    writeVolumeFile(session.machine.uuid, "EOS_DIGITAL", 1);
    writeVolumeFile("GONE-1", "Viejo", 2);
    QDialog sheet;
    CatalogPanel panel(session.state, false, &sheet);
    ASSERT_TRUE(session.reloaded(panel));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    QList<QFrame *> dividers;
    // Only direct children, which leaves out frames inside the rows. A QLabel is a QFrame too, so
    // the shape is checked as well.
    for (QFrame *frame : panel.listBox()->findChildren<QFrame *>(Qt::FindDirectChildrenOnly)) {
        if (frame->frameShape() == QFrame::HLine)
            dividers.append(frame);
    }
    // Under every row, the last one too.
    ASSERT_EQ(dividers.size(), 2);
    // The whole sheet: the list's fill is translucent over the window.
    const QImage shown = sheet.grab().toImage();
    // The grabbed image is in device pixels and widget positions are not. With two device pixels
    // to each point, the scale is 2 and a position of 100 is read at pixel 200.
    const double scale = double(shown.width()) / sheet.width();
    const auto lightnessAt = [&](int x, int y) {
        const QPoint at = panel.listBox()->mapTo(&sheet, QPoint(x, y));
        return shown.pixelColor(int(at.x() * scale), int(at.y() * scale)).lightness();
    };
    // The list's own fill, left of the first row's icon.
    const QWidget *firstRow = panel.listBox()->findChild<QWidget *>(session.machine.uuid);
    ASSERT_NE(firstRow, nullptr);
    // The lightness of the bare list is the reference for the dividers, so the limits below are
    // distances from it and not fixed colours.
    const int fill = lightnessAt(6, firstRow->geometry().center().y());
    for (const QFrame *divider : dividers) {
        const QRect line = divider->geometry();
        ASSERT_FALSE(line.isEmpty());
        int brightest = 0;
        int drawn = 0;
        // Inside the list's rounded corners.
        for (int y = line.top(); y <= line.bottom(); ++y) {
            for (int x = line.left() + 12; x <= line.right() - 12; ++x) {
                brightest = std::max(brightest, lightnessAt(x, y));
                // A pixel belongs to the line if it is more than 8 lighter than the fill. With a
                // fill of 30, a divider needs at least one pixel of 39 or more, and none may be
                // above 70.
                drawn += lightnessAt(x, y) > fill + 8 ? 1 : 0;
            }
        }
        EXPECT_GT(drawn, 0) << "no line drawn at y " << line.y();
        EXPECT_LE(brightest, fill + 40) << "a line of lightness " << brightest << " on " << fill;
    }
}

// "Quitar del catálogo" removes for good: its title is red, unlike "No" beside it.
TEST(CatalogPanel, TheRemovalIsTitledInRed)
{
    const ApplicationLook look;
    PanelSession session;
    writeVolumeFile("GONE-1", "Viejo", 2);
    QDialog sheet;
    CatalogPanel panel(session.state, false, &sheet);
    ASSERT_TRUE(session.reloaded(panel));
    // The request is made before the sheet is shown, so that "remove" and "keep" are in the row
    // when it is laid out and drawn.
    panel.setConfirmDelete(QStringLiteral("GONE-1"));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    // Counts the pixels whose red is above 150 and more than twice both green and blue. (255, 60,
    // 50) counts; white does not, its three parts being equal, so a light title adds nothing.
    const auto redPixels = [](QWidget *button) {
        const QImage image = button->grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                red += pixel.red() > 150 && pixel.red() > 2 * pixel.green()
                    && pixel.red() > 2 * pixel.blue();
            }
        }
        return red;
    };
    QWidget *row = panel.listBox()->findChild<QWidget *>(QStringLiteral("GONE-1"));
    ASSERT_NE(row, nullptr);
    QPushButton *remove = row->findChild<QPushButton *>(QStringLiteral("remove"));
    QPushButton *keep = row->findChild<QPushButton *>(QStringLiteral("keep"));
    ASSERT_TRUE(remove && keep);
    // More than 10 pixels are asked for, so a few stray ones at the edges of letters would not
    // pass for a red title.
    EXPECT_GT(redPixels(remove), 10);
    EXPECT_EQ(redPixels(keep), 0);
}

TEST(CatalogPanel, ADiskWithoutIdentifierIsNotAddedAndThePanelSaysWhy)
{
    PanelSession session;
    // The root of the machine's mount table has no UUID.
    const QString elsewhere = session.machine.dir.mkdir(QStringLiteral("Fotos"));
    CatalogPanel panel(session.state, false);
    ASSERT_TRUE(session.reloaded(panel));
    EXPECT_FALSE(panel.notice()->isVisibleTo(&panel));

    // Chosen in the folder dialog of "Elegir una carpeta o disco…".
    const QList<QAction *> actions = panel.addMenuButton()->menu()->actions();
    ASSERT_FALSE(actions.isEmpty());
    // The chooser is the menu's last action. The dialog is looked for as soon as trigger()
    // returns, so it must open without blocking in an event loop of its own.
    actions.last()->trigger();
    QFileDialog *chooser = panel.findChild<QFileDialog *>();
    ASSERT_NE(chooser, nullptr);
    chooser->setDirectory(elsewhere);
    // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the call
    // through the base class still runs the file dialog's own version.
    static_cast<QDialog *>(chooser)->accept();
    EXPECT_FALSE(session.state.catalog().catalogProgress());
    ASSERT_TRUE(panel.notice()->isVisibleTo(&panel));
    EXPECT_EQ(panel.notice()->text(),
        QStringLiteral("No se puede catalogar «Fotos»: su disco no tiene identificador (UUID), y "
                       "sin él Kavlo no sabría reconocerlo cuando lo vuelvas a conectar."));

    // A disk with one is catalogued, and the notice goes.
    panel.catalogueFolder(session.machine.card);
    EXPECT_FALSE(panel.notice()->isVisibleTo(&panel));
    ASSERT_TRUE(session.state.catalog().catalogProgress());
    // The run is let finish before the session and its state are destroyed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&session] { return !session.state.catalog().catalogProgress(); }, kWaitMs));
}

TEST(CatalogPanel, ProgressAndSizeTexts)
{
    // The three forms of the text: the phase alone while both numbers are 0, the count alone while
    // the total is 0, and "3 de 40" once there is a total. The phase loses its capital after the
    // colon, and thousands take a point.
    const std::pair<CatalogProgress, const char *> progress[] = {
        { { "EOS", "Buscando imágenes", 0, 0 }, "Catalogando «EOS»: buscando imágenes" },
        { { "EOS", "Buscando imágenes", 5, 0 }, "Catalogando «EOS»: buscando imágenes · 5" },
        { { "EOS", "Leyendo datos y miniaturas", 3, 40 },
            "Catalogando «EOS»: leyendo datos y miniaturas · 3 de 40" },
        { { "EOS", "Leyendo datos y miniaturas", 1200, 2500 },
            "Catalogando «EOS»: leyendo datos y miniaturas · 1.200 de 2.500" },
    };
    for (const auto &[value, text] : progress)
        EXPECT_EQ(CatalogPanel::progressText(value), QString::fromUtf8(text));
    // Units go up by 1000, not 1024. MB are rounded to one decimal and GB to two, with no zeros at
    // the end: 1'234'000 is "1,2 MB", 1'234'567'890 is "1,23 GB" and 3'500'000'000 is "3,5 GB".
    const std::pair<qint64, const char *> sizes[] = {
        { 0, "0 bytes" },
        { 999, "999 bytes" },
        { 48'000, "48 KB" },
        { 1'234'000, "1,2 MB" },
        { 3'500'000'000, "3,5 GB" },
        { 1'000'000, "1 MB" },
        { 1'234'567'890, "1,23 GB" },
    };
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(CatalogPanel::byteCount(bytes), QString::fromUtf8(text));
}

// The explanation and the progress line are written at the callout size, a step under the
// panel's body text and above its captions.
TEST(CatalogPanel, TheExplanationAndTheProgressLineAreAtTheCalloutSize)
{
    PanelSession session;
    QDialog sheet;
    CatalogPanel panel(session.state, false, &sheet);
    // Worked out from the panel's own font, so the test holds whatever size the platform gives to
    // body text.
    const double callout = calloutFont(panel.font()).pointSizeF();
    const QLabel *explanation = nullptr;
    for (const QLabel *label : panel.findChildren<QLabel *>()) {
        if (label->text().startsWith(QStringLiteral("Kavlo guarda un índice ligero")))
            explanation = label;
    }
    ASSERT_NE(explanation, nullptr);
    EXPECT_DOUBLE_EQ(explanation->font().pointSizeF(), callout);
    EXPECT_DOUBLE_EQ(panel.progressLabel()->font().pointSizeF(), callout);
}

// The header's symbol and each row's drive are drawn at their sizes in points, as the texts
// beside them are.
TEST(CatalogPanel, TheSymbolsAreDrawnAtTheirPointSizes)
{
    PanelSession session;
    writeVolumeFile(session.machine.uuid, "EOS_DIGITAL", 1);
    writeVolumeFile("GONE-1", "Viejo", 2);
    QDialog sheet;
    CatalogPanel panel(session.state, false, &sheet);
    ASSERT_TRUE(session.reloaded(panel));
    ASSERT_EQ(panel.list().size(), 2);
    // A symbol that is not found goes into the list as null. The loop below checks each one before
    // it reads the pixmap.
    QList<std::pair<const QLabel *, double>> symbols {
        { panel.findChild<QLabel *>(QStringLiteral("headerSymbol")), 24 }
    };
    for (const QString &uuid : { session.machine.uuid, QStringLiteral("GONE-1") }) {
        const QWidget *row = panel.listBox()->findChild<QWidget *>(uuid);
        ASSERT_NE(row, nullptr);
        symbols.append({ row->findChild<QLabel *>(QStringLiteral("driveSymbol")), 20 });
    }
    for (const auto &[label, points] : symbols) {
        SCOPED_TRACE(points);
        ASSERT_NE(label, nullptr);
        const int px = SymbolDrawing::pixels(points);
        // The size is compared with the screen's pixel ratio taken out, so a pixmap with twice the
        // pixels for a dense screen still matches.
        EXPECT_EQ(label->pixmap().deviceIndependentSize(), QSizeF(px, px));
    }
}

// The switch shows the stored setting whoever changes it: the other copy of the panel (the
// sheet and the settings pane may be open together) or a restored backup.
TEST(CatalogPanel, TheAutoUpdateSwitchFollowsTheStoredSetting)
{
    PanelSession session;
    QDialog sheet;
    // Two panels on one state, with no signal between them in the test: what one learns of the
    // other's change comes through the stored setting.
    CatalogPanel inSheet(session.state, false, &sheet);
    CatalogPanel pane(session.state, true);
    EXPECT_FALSE(inSheet.autoUpdateSwitch()->isChecked());
    EXPECT_FALSE(pane.autoUpdateSwitch()->isChecked());
    pane.autoUpdateSwitch()->click();
    EXPECT_EQ(session.preferences.boolValue("catalogAutoUpdate"), true);
    EXPECT_TRUE(inSheet.autoUpdateSwitch()->isChecked());
    // Changed from outside both panels. Each switch has to follow at once, as no event runs before
    // the checks.
    session.preferences.setValue("catalogAutoUpdate", false);
    EXPECT_FALSE(inSheet.autoUpdateSwitch()->isChecked());
    EXPECT_FALSE(pane.autoUpdateSwitch()->isChecked());
    // Read again at the end, because a switch that follows the setting could write to it in turn
    // and bring the old value back.
    EXPECT_EQ(session.preferences.boolValue("catalogAutoUpdate"), false);
}
