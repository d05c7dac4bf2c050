// The info panel offscreen: its two tabs and the stored choice, the filter count, and the
// information tab's pieces for no photo, one photo and several.

#include "search/ui/FacetTab.h"
#include "search/ui/InfoPanel.h"
#include "search/ui/InfoTab.h"
#include "views/common/Divider.h"
#include "views/common/ElidedLabel.h"

#include "model/AppState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/TextFocus.h"
#include "people/PeopleLibrary.h"
#include "people/PeopleState.h"
#include "platform/prefs/Preferences.h"
#include "search/InfoLines.h"
#include "views/common/SegmentedPicker.h"
#include "zoom/ui/ExposureStrip.h"
#include "zoom/ui/ZoomControl.h"

#include "SearchTestSupport.h"
#include "support/TempDir.h"
#include "support/TextFit.h"
#include "support/Tools.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

// Receives the links the panel hands to the desktop.
class OpenedLinks final : public QObject
{
    Q_OBJECT

public:
    // Links are kept in the order they arrive, so a test can check both how many were opened and
    // which came first.
    QList<QUrl> urls;

public Q_SLOTS:
    // Qt finds this slot by its name: setUrlHandler is given the string "open". Renaming it or
    // changing its parameter would still compile, but the links would no longer arrive.
    void open(const QUrl &url) { urls.append(url); }
};

namespace {

using PhotoList = QList<std::shared_ptr<Photo>>;

// Every test gets its own directory, preferences and application state. The usual order is add,
// publish, choose a current photo or a selection, then build the tab, which describes what it
// finds in the state.
class InfoPanelTest : public ::testing::Test
{
protected:
    // The preferences file lies in the test's own directory, so a tab choice stored by one test
    // can't reach another.
    InfoPanelTest()
        : preferences(dir.filePath(QStringLiteral("preferences.json")))
        , state(preferences)
    { }

    // The photo goes only into the fixture's list; the state learns of it at the next publish.
    // Passing std::nullopt as the metadata makes a photo that is still being read, while an empty
    // PhotoMeta makes one that was read and had nothing to tell. No file is written here.
    std::shared_ptr<Photo> add(
        const QString &name, const std::optional<PhotoMeta> &meta, qint64 size = 1000)
    {
        std::shared_ptr<Photo> photo
            = SearchTest::photo({ dir.filePath(name) }, meta, std::nullopt, size);
        photos.append(photo);
        return photo;
    }

    // Call this after the last add and before choosing the current photo or the selection. The
    // empty filter sets no condition, so no photo is held back by one from an earlier step.
    void publish()
    {
        state.setPhotos(photos);
        state.applyFilter(PhotoFilter());
    }

    // The text of the tab's "Personas reconocidas" line; empty when the tab shows none.
    static QString recognisedLine(QWidget &tab)
    {
        // The information lines share one object name, so the fieldTitle property is what tells
        // them apart.
        for (QWidget *line : tab.findChildren<QWidget *>(QStringLiteral("infoLine"))) {
            if (line->property("fieldTitle").toString() == QStringLiteral("Personas reconocidas"))
                return line->findChild<QTextEdit *>(QStringLiteral("infoValue"))->toPlainText();
        }
        return QString();
    }

    // The ids come in the order findChildren meets the sections, and the tests compare them as an
    // ordered list.
    QStringList sectionIds(QWidget &tab)
    {
        QStringList ids;
        for (QWidget *section : tab.findChildren<QWidget *>(QStringLiteral("infoSection")))
            ids.append(section->property("sectionId").toString());
        return ids;
    }

    // Only QLabel texts are gathered, at any depth. The values of the information lines are
    // QTextEdit widgets and don't appear here.
    QStringList texts(QWidget *widget)
    {
        QStringList result;
        for (QLabel *label : widget->findChildren<QLabel *>())
            result.append(label->text());
        return result;
    }

    // The order of these members matters: the path of the preferences comes from the directory,
    // and the state is built on the preferences. They are destroyed the other way round.
    TempDir dir;
    Preferences preferences;
    AppState state;
    PhotoList photos;
};

// The panel is built twice on the same state. The first time a click stores the choice, the second
// time the new panel has to open on it.
TEST_F(InfoPanelTest, FilterSegmentCountsChosenValuesAndTheTabIsKept)
{
    {
        // The inner block destroys this panel before the second one is made, so no widget carries
        // the choice over.
        InfoPanel panel(state);
        QAbstractButton *filter = panel.picker()->segment(1);
        EXPECT_EQ(filter->text(), QStringLiteral("Filtro"));
        PhotoFilter chosen;
        // A colour class is part of the filter but not of its metadata values, so the segment
        // stays without a number.
        chosen.colors = { ColorClass::c1 };
        state.applyFilter(chosen);
        EXPECT_EQ(filter->text(), QStringLiteral("Filtro"));
        // The number counts values, not facets: two cameras and one lens give 3, where counting
        // facets would give 2.
        chosen.meta.insert(Facet::camera, { QStringLiteral("A"), QStringLiteral("B") });
        chosen.meta.insert(Facet::lens, { QStringLiteral("L") });
        state.applyFilter(chosen);
        EXPECT_EQ(filter->text(), QStringLiteral("Filtro (3)"));

        auto *pages = panel.findChild<QStackedWidget *>();
        EXPECT_EQ(pages->currentWidget(), panel.infoTab());
        filter->click();
        EXPECT_EQ(pages->currentWidget(), panel.facetTab());
        // The stored number is the index of the segment clicked, 1 for the filter.
        EXPECT_EQ(preferences.integer(QStringLiteral("infoTab")), 1);
    }
    InfoPanel again(state);
    EXPECT_EQ(again.findChild<QStackedWidget *>()->currentWidget(), again.facetTab());
    // The picker and the page stack are separate widgets, so both are checked: restoring one alone
    // would show a page under the wrong segment.
    EXPECT_TRUE(again.picker()->segment(1)->isChecked());
}

// The line under the tab picker and the one under the zoom control are the windows' faint
// divider: drawn as one made by faintDivider in the same place, not in the full text colour.
TEST_F(InfoPanelTest, TheDividersAreTheWindowsFaintLine)
{
    InfoPanel panel(state);
    panel.resize(280, 700);
    // The lines need their final geometry before they are drawn and compared.
    layOutNow(panel);
    for (const char *name : { "infoPanelDivider", "infoDivider" }) {
        SCOPED_TRACE(name);
        auto *line = panel.findChild<QFrame *>(QLatin1String(name));
        ASSERT_NE(line, nullptr);
        // Two empty images would compare equal, so a line without a size has to stop the test
        // here.
        ASSERT_FALSE(line->size().isEmpty());
        // The reference gets the same parent and, below, the same geometry, so it inherits the
        // same palette and style and any difference in the pixels comes from the line itself.
        QFrame *reference = faintDivider(line->parentWidget());
        reference->setGeometry(line->geometry());
        EXPECT_EQ(line->grab().toImage(), reference->grab().toImage());
        // The reference is a child of the panel and would otherwise stay on top of the line under
        // test while the next one is examined.
        delete reference;
    }
}

TEST_F(InfoPanelTest, NoTargetSaysSinImagenes)
{
    // Nothing was added or published, so the state has no photo to describe.
    InfoTab tab(state);
    auto *none = tab.findChild<QLabel *>(QStringLiteral("noImages"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), QStringLiteral("Sin imágenes"));
    EXPECT_FALSE(tab.findChild<QWidget *>(QStringLiteral("infoHeader")));
    EXPECT_TRUE(sectionIds(tab).isEmpty());
}

TEST_F(InfoPanelTest, SeveralTargetsWithOneStillReading)
{
    PhotoMeta meta;
    meta.lat = 40.4168;
    meta.lon = -3.7038;
    meta.city = QStringLiteral("Madrid");
    add(QStringLiteral("a.jpg"), meta, 0);
    add(QStringLiteral("b.jpg"), meta, 0);
    // This third photo has no metadata yet, which is what makes the reading line appear.
    add(QStringLiteral("c.jpg"), std::nullopt, 0);
    publish();
    state.setSelection({ photos.at(0)->id(), photos.at(1)->id(), photos.at(2)->id() });
    InfoTab tab(state);
    QWidget *header = tab.findChild<QWidget *>(QStringLiteral("infoHeader"));
    ASSERT_TRUE(header);
    // The second header text is compared with what InfoLines gives for the same photos. The check
    // after it fixes how that text begins, so the two can't agree on something unrelated.
    EXPECT_EQ(texts(header),
        QStringList(
            { QStringLiteral("3 imágenes seleccionadas"), InfoLines::header(photos).at(1) }));
    EXPECT_TRUE(InfoLines::header(photos).at(1).startsWith(QStringLiteral("Total: ")));
    EXPECT_TRUE(tab.findChild<QWidget *>(QStringLiteral("infoReading")));
    // No "Análisis", "Cámara", "Exposición" or "Descripción" line for these photos.
    EXPECT_EQ(sectionIds(tab),
        QStringList({ QStringLiteral("Archivo"), QString::fromUtf8("Ubicación") }));
    // Two of the photos have coordinates, yet the map button and the full list are left out when
    // several photos are described.
    EXPECT_FALSE(tab.findChild<QWidget *>(QStringLiteral("infoMap")));
    EXPECT_FALSE(tab.findChild<QWidget *>(QStringLiteral("allData")));

    // The reading line goes once the last photo has its metadata.
    photos.at(2)->applyMeta(meta, 0);
    // The tab follows the change later, through the event loop, so the test waits up to 30
    // seconds. The widget is looked up again on each try, because a kept pointer could outlive a
    // rebuilt tab.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !tab.findChild<QWidget *>(QStringLiteral("infoReading")); }, 30000));
}

// The map button on a real X server: Qt hands the link to xdg-open, here a stub that writes down
// what it was given. The test runs itself again under xvfb-run for that.
TEST_F(InfoPanelTest, TheMapButtonOpensItsLinkThroughXdgOpen)
{
    // A whole number of degrees keeps one decimal in the link: 40.0, not 40.
    const QString expected = QStringLiteral(
        "https://www.openstreetmap.org/?mlat=40.0&mlon=-3.7038#map=16/40.0/-3.7038");
    // On any platform but xcb this is the outer run: it prepares the stub, starts the same test
    // under xvfb-run and judges the result. The inner run skips this block and does the clicking.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        if (!hasTool(QStringLiteral("xvfb-run")))
            GTEST_SKIP() << "no xvfb-run";
        const QString bin = dir.mkdir(QStringLiteral("bin"));
        // The stub writes to a ".part" file and then renames it. The inner run waits only for the
        // final name to exist, so that name must not appear before the text is complete.
        const QString stub = dir.write(QStringLiteral("bin/xdg-open"),
            "#!/bin/sh\nprintf '%s' \"$1\" > \"$KAVLO_OPENED.part\"\n"
            "mv \"$KAVLO_OPENED.part\" \"$KAVLO_OPENED\"\n");
        // Without the execute permission the search through PATH would pass over the stub.
        QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString opened = dir.filePath(QStringLiteral("opened.txt"));
        // The filter limits the inner run to this one test, and -a lets xvfb-run pick a free
        // display number. The stub's directory stands first in PATH, so it is found before an
        // installed xdg-open.
        const ToolResult run = runTool(QStringLiteral("xvfb-run"),
            { QStringLiteral("-a"), QCoreApplication::applicationFilePath(),
                QStringLiteral(
                    "--gtest_filter=InfoPanelTest.TheMapButtonOpensItsLinkThroughXdgOpen") },
            {},
            { QStringLiteral("KAVLO_TEST_PLATFORM=xcb"), QStringLiteral("KAVLO_OPENED=") + opened,
                QStringLiteral("PATH=") + bin + QLatin1Char(':') + qEnvironmentVariable("PATH"),
                // The X client libraries keep a few allocations to the end, and xkbcommon reads
                // bounded strings that have no terminator.
                QStringLiteral("ASAN_OPTIONS=detect_leaks=0:strict_string_checks=0") },
            120000);
        // A failed check in the inner run shows here only as an exit code, so its output is added
        // to the message.
        ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        // The link is compared here, in the outer run; the inner one checks only that the stub
        // wrote something.
        EXPECT_EQ(QString::fromUtf8(dir.read(QStringLiteral("opened.txt"))), expected);
        return;
    }
    PhotoMeta meta;
    meta.lat = 40.0;
    meta.lon = -3.7038;
    add(QStringLiteral("DSC 0001.jpg"), meta);
    publish();
    state.setCurrentIndex(0);
    InfoTab tab(state);
    tab.resize(320, 900);
    tab.show();
    // The click below is a simulated mouse press at the button's place, so the window has to be on
    // screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    auto *map = tab.findChild<QPushButton *>(QStringLiteral("infoMap"));
    ASSERT_TRUE(map);
    QTest::mouseClick(map, Qt::LeftButton);
    // The outer run passes this path in the environment, and the stub inherits the same variable.
    const QString opened = qEnvironmentVariable("KAVLO_OPENED");
    // The stub is a separate process and may finish well after the click has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(opened); }, 20000));
}

TEST_F(InfoPanelTest, OnePhotoHasHeaderMapAndAllData)
{
    PhotoMeta meta;
    meta.lat = 40.0;
    meta.lon = -3.7038;
    const std::shared_ptr<Photo> photo = add(QStringLiteral("DSC 0001.jpg"), meta);
    photo->setColorClass(ColorClass::c3);
    photo->setRating(2);
    publish();
    state.setCurrentIndex(0);

    OpenedLinks links;
    // While this handler is set, https links go to the list and no browser is started. The
    // registration holds for the whole process, so it is taken back right after the click, while
    // the receiver still exists.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &links, "open");
    InfoTab tab(state);
    QWidget *header = tab.findChild<QWidget *>(QStringLiteral("infoHeader"));
    ASSERT_TRUE(header);
    const QStringList headerTexts = texts(header);
    EXPECT_EQ(headerTexts.first(), QStringLiteral("DSC 0001.jpg"));
    EXPECT_TRUE(headerTexts.contains(QStringLiteral("★★")));
    // The stars in the desktop's yellow, as everywhere else.
    for (const QLabel *label : header->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("★★")) {
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 214, 10));
        }
    }
    EXPECT_FALSE(tab.findChild<QWidget *>(QStringLiteral("infoReading")));

    auto *map = tab.findChild<QPushButton *>(QStringLiteral("infoMap"));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->text(), QStringLiteral("Abrir en Mapas"));
    // The handler lives in this thread and is called during the click, so the list can be read
    // without waiting.
    map->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(links.urls.size(), 1);
    EXPECT_EQ(links.urls.first().toString(QUrl::FullyEncoded),
        QStringLiteral("https://www.openstreetmap.org/?mlat=40.0&mlon=-3.7038"
                       "#map=16/40.0/-3.7038"));

    QWidget *allData = tab.findChild<QWidget *>(QStringLiteral("allData"));
    ASSERT_TRUE(allData);
    auto *toggle = allData->findChild<QAbstractButton *>(QStringLiteral("allDataDisclosure"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), QStringLiteral("Todos los datos"));
    // The full list is offered but starts closed.
    EXPECT_FALSE(toggle->isChecked());

    // The same photo without a longitude: only the all-metadata list.
    PhotoMeta noLongitude;
    // A latitude alone is not a place: the map button needs both coordinates. The new metadata
    // replaces the old on the same photo, which stays the current one.
    noLongitude.lat = 40.0;
    photo->applyMeta(noLongitude, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !tab.findChild<QWidget *>(QStringLiteral("infoMap")); }, 30000));
    EXPECT_TRUE(tab.findChild<QWidget *>(QStringLiteral("allData")));

    // In the large view a selection of several still describes the current photo alone.
    add(QStringLiteral("b.jpg"), meta);
    // The list has grown, so it is published again, and the current photo is set anew before the
    // selection.
    publish();
    state.setCurrentIndex(0);
    state.setSelection({ photos.at(0)->id(), photos.at(1)->id() });
    // The selection stays at two photos from here on and only the view mode changes. The full
    // list, which exists for one photo alone, shows which of the two the tab describes.
    state.setMode(ViewMode::preview);
    // A direct refresh brings the tab up to date at once, so the check that follows needs no wait.
    tab.refresh();
    EXPECT_TRUE(tab.findChild<QWidget *>(QStringLiteral("allData")));
    state.setMode(ViewMode::grid);
    tab.refresh();
    EXPECT_FALSE(tab.findChild<QWidget *>(QStringLiteral("allData")));
}

// The tab's top: the zoom control 10 points further down than the common gap, and the divider
// 8 points clear of the zoom control above it and of the description below it.
TEST_F(InfoPanelTest, ZoomControlAndDividerStandClearOfTheirNeighbours)
{
    add(QStringLiteral("a.jpg"), PhotoMeta());
    publish();
    state.setCurrentIndex(0);
    InfoTab tab(state);
    tab.resize(300, 900);
    tab.show();
    QCoreApplication::processEvents();
    QWidget *content = tab.widget();
    // The widgets may have different parents, so their rectangles are moved into the content's
    // coordinates before gaps are measured.
    const auto frame = [content](QWidget *widget) {
        return QRect(widget->mapTo(content, QPoint(0, 0)), widget->size());
    };
    auto *strip = content->findChild<ExposureStrip *>();
    auto *zoom = content->findChild<ZoomControl *>();
    auto *line = content->findChild<QWidget *>(QStringLiteral("infoDivider"));
    auto *body = content->findChild<QWidget *>(QStringLiteral("infoBody"));
    ASSERT_TRUE(strip && zoom && line && body);
    // The cast relies on the content having a box layout; another kind of layout would need
    // another way to read the spacing.
    const int spacing = static_cast<QBoxLayout *>(content->layout())->spacing();
    EXPECT_EQ(spacing, 16);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A strip from row 0
    // with a height of 100 ends at 99, and a zoom control at row 126 gives 126 - 99 - 1 = 26,
    // which is 16 + 10.
    EXPECT_EQ(frame(zoom).top() - frame(strip).bottom() - 1, spacing + 10);
    EXPECT_EQ(frame(line).top() - frame(zoom).bottom() - 1, spacing + 8);
    // The gap on this side of the divider is the same as above it: 16 of common spacing and 8
    // more, 24 in all.
    EXPECT_EQ(frame(body).top() - frame(line).bottom() - 1, 8 + spacing);
}

// A name longer than the panel is shortened in its middle and keeps the panel's content within
// its width: the histogram, the readouts and the values are not pushed past its edge.
TEST_F(InfoPanelTest, ALongNameIsShortenedAndTheContentKeepsThePanelsWidth)
{
    const QString name = QStringLiteral("Boda_Ceremonia_Iglesia_San_Nicolas_de_Bari_0001.jpg");
    add(name, PhotoMeta());
    publish();
    state.setCurrentIndex(0);
    InfoTab tab(state);
    tab.resize(300, 900);
    tab.show();
    QCoreApplication::processEvents();
    // A label that asked for the full width of its name would make the content wider than the
    // viewport, and this is where it would show.
    EXPECT_LE(tab.widget()->width(), tab.viewport()->width());
    auto *label = tab.findChild<ElidedLabel *>();
    ASSERT_TRUE(label);
    // The label keeps the full name as its text; shown() is the shortened form that fits.
    EXPECT_EQ(label->text(), name);
    // U+2026 is the ellipsis that stands for the part left out.
    EXPECT_TRUE(label->shown().contains(QChar(0x2026))) << label->shown().toStdString();
    // Shortening in the middle keeps the number and the extension, the part that tells
    // neighbouring photos apart.
    EXPECT_TRUE(label->shown().endsWith(QStringLiteral("0001.jpg")))
        << label->shown().toStdString();
    EXPECT_LE(label->geometry().right(), tab.viewport()->width());
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// A value with a word longer than its line (a folder named with underscores) wraps inside that
// word, whole and selectable, and keeps the panel's content within its width; it takes no typed
// text, and leaves the wheel to the panel.
TEST_F(InfoPanelTest, AValueLongerThanItsLineWrapsWithinThePanel)
{
    // Underscores offer no place to break a line, so to a word wrapper this name is a single word.
    const QString folder
        = QStringLiteral("20240512_Boda_Garcia_Lopez_Ceremonia_Iglesia_San_Nicolas");
    dir.mkdir(folder);
    PhotoMeta meta;
    meta.make = QStringLiteral("Canon");
    meta.model = QStringLiteral("EOS R5");
    // The photo's path includes the folder, and the "Carpeta" line is expected to show that
    // folder's name alone, without the directories above it.
    add(folder + QStringLiteral("/a.jpg"), meta);
    publish();
    state.setCurrentIndex(0);
    InfoTab tab(state);
    tab.resize(300, 260);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    QCoreApplication::processEvents();
    EXPECT_LE(tab.widget()->width(), tab.viewport()->width());

    QTextEdit *value = nullptr;
    for (QWidget *line : tab.findChildren<QWidget *>(QStringLiteral("infoLine"))) {
        if (line->property("fieldTitle").toString() == QStringLiteral("Carpeta"))
            value = line->findChild<QTextEdit *>(QStringLiteral("infoValue"));
    }
    ASSERT_TRUE(value);
    // Wrapping is only a matter of drawing: the text has no line breaks added, so a copy of it is
    // the real name.
    EXPECT_EQ(value->toPlainText(), folder);
    EXPECT_LE(value->mapTo(tab.widget(), QPoint(value->width(), 0)).x(), tab.viewport()->width());
    const int lineHeight = value->fontMetrics().lineSpacing();
    // A height of two text lines or more shows that the name did wrap and was not cut at the edge.
    EXPECT_GE(value->height(), 2 * lineHeight);
    // The height has to be what the text needs at the present width. A smaller one would hide
    // lines and give the value a scroll range of its own, which the next check rules out.
    EXPECT_EQ(value->height(), value->heightForWidth(value->width()));
    EXPECT_EQ(value->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByMouse);

    // A widget reports the keyboard focus only in an active window, so the window is activated and
    // waited for first.
    tab.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tab));
    value->setFocus();
    EXPECT_TRUE(value->hasFocus());
    // The value has the focus, for selecting and copying, but must not count as a place where text
    // is typed.
    EXPECT_FALSE(TextFocus::isActive());

    // The wheel, also with Ctrl, is left to the panel and never zooms the text.
    const qreal points = value->font().pointSizeF();
    const QPointF at(value->viewport()->rect().center());
    // A read-only QTextEdit zooms its text on Ctrl and wheel by default, so the case with the
    // modifier needs its own round.
    for (const Qt::KeyboardModifiers modifiers : { Qt::NoModifier, Qt::ControlModifier }) {
        // An angle of 120 is one notch of an ordinary wheel. The event goes to the viewport, where
        // a scrolling widget receives its wheel events.
        QWheelEvent wheel(at, value->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
            Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(value->viewport(), &wheel);
        EXPECT_FALSE(wheel.isAccepted());
    }
    EXPECT_EQ(value->font().pointSizeF(), points);
}

// The titles' column: a title wraps between its words, and no word of one is cut (the desktop's
// fonts are wider than the column's width was made for).
TEST_F(InfoPanelTest, EveryWordOfATitleFitsItsColumn)
{
    PhotoMeta meta;
    // These values are there to bring up lines with long titles, such as the compensation and the
    // coordinates.
    meta.bias = -0.3;
    meta.lat = 40.4168;
    meta.lon = -3.7038;
    meta.whiteBalance = 1;
    meta.colorProfile = QStringLiteral("sRGB IEC61966-2.1");
    meta.copyright = QStringLiteral("Ainhoa Etxeberria");
    add(QStringLiteral("a.jpg"), meta);
    publish();
    state.setCurrentIndex(0);
    InfoTab tab(state);
    tab.resize(280, 900);
    tab.show();
    QCoreApplication::processEvents();
    QStringList titles;
    for (QWidget *line : tab.findChildren<QWidget *>(QStringLiteral("infoLine"))) {
        const QString title = line->property("fieldTitle").toString();
        titles << title;
        QLabel *label = nullptr;
        for (QLabel *candidate : line->findChildren<QLabel *>()) {
            if (candidate->text() == title)
                label = candidate;
        }
        // The title's label is recognised by its text; a line without one stops the test, since
        // there would be nothing to measure.
        ASSERT_TRUE(label) << title.toStdString();
        // Titles wrap at spaces, so what must fit is each word and not the whole title. The width
        // compared is the label's contents, since its margins hold no text.
        for (const QString &word : title.split(QLatin1Char(' ')))
            EXPECT_LE(label->fontMetrics().horizontalAdvance(word), label->contentsRect().width())
                << word.toStdString();
    }
    // These two checks make sure that the lines were really there; with no lines the loop above
    // would pass without measuring anything.
    EXPECT_TRUE(titles.contains(QStringLiteral("Compensación")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Coordenadas")));
}

TEST_F(InfoPanelTest, LineMenuUsesTheFacetLabelAndCopiesTheText)
{
    PhotoMeta r5;
    r5.make = QStringLiteral("Canon");
    r5.model = QStringLiteral("EOS R5");
    r5.lens = QStringLiteral("RF 50");
    // Both photos share the camera and only the first has a lens, which gives one row true of both
    // and one true of a single photo.
    PhotoMeta noLens = r5;
    noLens.lens.reset();
    add(QStringLiteral("a.jpg"), r5);
    add(QStringLiteral("b.jpg"), noLens);
    publish();
    // The section is taken by its position, 2 for the camera and 0 for the file below, so a change
    // in the order of the sections has to be followed here.
    const InfoSection &camera = InfoSection::all().at(2);
    const QList<InfoRow> rows = InfoLines::rows(camera, photos);
    ASSERT_EQ(rows.size(), 2);
    QStringList cameraMenu;
    for (const InfoMenuItem &item : InfoLines::menu(rows.at(0), photos))
        cameraMenu.append(item.title);
    EXPECT_EQ(cameraMenu,
        QStringList({ QString::fromUtf8("Seleccionar las imágenes con «Canon EOS R5»"),
            QString::fromUtf8("Filtrar por «Canon EOS R5»"), QStringLiteral("Copiar") }));
    // The suffix counts the photos that have the value, here 1 of 2. Such a row offers no
    // selection or filter, only the copy.
    EXPECT_EQ(rows.at(1).text, QStringLiteral("RF 50  (en 1)"));
    EXPECT_EQ(InfoLines::menu(rows.at(1), photos).size(), 1);

    // The dimensions line filters by the orientation's label, not by its own text.
    PhotoMeta sized = r5;
    sized.width = 6000;
    sized.height = 4000;
    // The rows are worked out at the time of the call, so the new dimensions are seen without
    // waiting.
    photos.first()->applyMeta(sized, 0);
    const QList<InfoRow> file = InfoLines::rows(InfoSection::all().at(0), { photos.first() });
    const auto dims = std::find_if(file.cbegin(), file.cend(),
        [](const InfoRow &row) { return row.field->title == QStringLiteral("Dimensiones"); });
    ASSERT_NE(dims, file.cend());
    const QList<InfoMenuItem> menu = InfoLines::menu(*dims, { photos.first() });
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ(menu.at(1).label, photos.first()->facets().value(Facet::orientation).first().label);
    EXPECT_NE(menu.at(1).label, dims->text);

    PhotoFilter two;
    two.meta.insert(Facet::camera, { QStringLiteral("X"), QStringLiteral("Y") });
    two.meta.insert(Facet::lens, { QStringLiteral("Z") });
    state.applyFilter(two);
    // Item 1 is the filter entry. It replaces the values of its own facet, so X and Y give way to
    // the one camera, and it leaves the lens Z alone.
    InfoLines::perform(state, InfoLines::menu(rows.at(0), photos).at(1));
    EXPECT_EQ(state.filter().meta.value(Facet::camera),
        QSet<QString>({ QStringLiteral("Canon EOS R5") }));
    EXPECT_EQ(state.filter().meta.value(Facet::lens), QSet<QString>({ QStringLiteral("Z") }));

    // "Copiar" from the line's own menu puts the shown text on the clipboard.
    state.applyFilter(PhotoFilter());
    // Both photos have to be selected for the lens line to read as it did above, with its count.
    state.setSelection({ photos.at(0)->id(), photos.at(1)->id() });
    InfoTab tab(state);
    QWidget *lensLine = nullptr;
    for (QWidget *line : tab.findChildren<QWidget *>(QStringLiteral("infoLine"))) {
        if (line->property("fieldTitle").toString() == QStringLiteral("Objetivo"))
            lensLine = line;
    }
    ASSERT_TRUE(lensLine);
    // Emitting the signal asks for the menu as a right click would, without needing the line's
    // position on screen.
    Q_EMIT lensLine->customContextMenuRequested(QPoint(1, 1));
    // The menu belongs to the line and is opened without blocking, so the test can go on and find
    // it among the line's children.
    auto *menuWidget = lensLine->findChild<QMenu *>();
    ASSERT_TRUE(menuWidget);
    ASSERT_EQ(menuWidget->actions().size(), 1);
    menuWidget->actions().first()->trigger();
    // The first photo got new dimensions in between but kept its lens, so the text is the same as
    // before.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("RF 50  (en 1)"));
    menuWidget->close();
}

// The people recognised in the photos shown change while the same photos stay described: the
// line follows each new recognition, also when it takes every named person away.
TEST_F(InfoPanelTest, RecognisedPeopleFollowANewRecognition)
{
    // The metadata is empty but present, so the photo counts as read.
    const std::shared_ptr<Photo> photo = add(QStringLiteral("a.jpg"), PhotoMeta());
    publish();
    state.setCurrentIndex(0);
    PeopleLibrary &library = PeopleLibrary::shared();
    const QUuid ana = library.create(QStringLiteral("Ana"));
    // The library is shared by the whole process. The guard removes the person even when a check
    // ends the test early, and being declared before the tab it runs after the tab is gone.
    const auto removeAna = qScopeGuard([&] { library.deletePerson(ana); });
    InfoTab tab(state);
    const auto recognised = [&] { return recognisedLine(tab); };
    ASSERT_TRUE(tab.findChild<QWidget *>(QStringLiteral("infoHeader")));
    EXPECT_EQ(recognised(), QString());

    // The steps build on each other: the second takes away the name that the first one put there.
    const struct
    {
        QSet<QUuid> ids;
        QString shown;
    } steps[] = {
        { { ana }, QStringLiteral("Ana") },
        { {}, QString() },
    };
    for (const auto &step : steps) {
        photo->setPersonIDs(step.ids);
        // The people are set first and the version raised afterwards, so whoever reacts to the new
        // version finds the new people in the photo.
        state.people().setPeopleVersion(state.people().peopleVersion() + 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return recognised() == step.shown; }, 30000))
            << step.shown.toStdString() << " / " << recognised().toStdString();
    }
}

TEST_F(InfoPanelTest, RecognisedPeopleFollowARenameOrARemovalInTheLibrary)
{
    const std::shared_ptr<Photo> photo = add(QStringLiteral("a.jpg"), PhotoMeta());
    publish();
    state.setCurrentIndex(0);
    PeopleLibrary &library = PeopleLibrary::shared();
    const QUuid ana = library.create(QStringLiteral("Ana"));
    const auto removeAna = qScopeGuard([&] { library.deletePerson(ana); });
    // The person is set before the tab is made, so the name is expected from the start; no
    // recognition version is raised in this test.
    photo->setPersonIDs({ ana });
    InfoTab tab(state);
    const auto recognised = [&] { return recognisedLine(tab); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return recognised() == QStringLiteral("Ana"); }, 30000))
        << recognised().toStdString();
    // Only the library changes here. The photo keeps the same person id, so the tab has to follow
    // the library itself.
    library.rename(ana, QStringLiteral("Ana María"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recognised() == QStringLiteral("Ana María"); }, 30000))
        << recognised().toStdString();
    // The photo still holds the id of the deleted person; an id without a person must leave no
    // line, not an empty or old name.
    library.deletePerson(ana);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recognised().isEmpty(); }, 30000))
        << recognised().toStdString();
}

TEST_F(InfoPanelTest, MapLinkNumbers)
{
    EXPECT_EQ(InfoLines::shortestDecimal(40.0), QStringLiteral("40.0"));
    EXPECT_EQ(InfoLines::shortestDecimal(40.4168), QStringLiteral("40.4168"));
    EXPECT_EQ(InfoLines::shortestDecimal(-3.7038), QStringLiteral("-3.7038"));
    // Small numbers are written out in full, without an exponent.
    EXPECT_EQ(InfoLines::shortestDecimal(0.00001), QStringLiteral("0.00001"));
    // The sum is not the double nearest to 0.3, so 17 digits are needed to read the same value
    // back.
    EXPECT_EQ(InfoLines::shortestDecimal(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    // A coordinate that is not a number gives no link at all.
    EXPECT_FALSE(InfoLines::mapLink(std::nan(""), 1));
}

} // namespace

#include "InfoPanelTest.moc"
