// The settings window offscreen: its fixed content size and list of panes, the pane shown from
// the stored "settingsTab" (General on first use, General with no button selected for an id that
// names no pane), a choice stored and shown again by a new window, each pane built anew, the help
// link, Esc, and the panes the application's factory makes.

#include "support/DesktopFont.h"
#include "support/FixtureMaker.h"
#include "support/SymbolGlyphs.h"
#include "support/TempDir.h"
#include "support/TextFit.h"
#include "support/Tools.h"

#include "catalog/ui/CatalogPanel.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/prefs/Preferences.h"
#include "settings/HelpNavigation.h"
#include "settings/ui/AboutSettings.h"
#include "settings/ui/BackupSettings.h"
#include "settings/ui/FileSettings.h"
#include "settings/ui/FTPSettings.h"
#include "settings/ui/GeneralSettings.h"
#include "settings/ui/HelpWindow.h"
#include "settings/ui/LabelSettings.h"
#include "settings/ui/PerformanceSettings.h"
#include "settings/ui/PreviewSettings.h"
#include "settings/ui/SettingsPanes.h"
#include "settings/ui/SettingsTabButton.h"
#include "settings/ui/SettingsWindow.h"
#include "settings/ui/ShortcutsSettings.h"
#include "views/common/FadeOverlay.h"
#include "views/common/FocusScreen.h"
#include "views/common/Hint.h"
#include "views/common/SettingsHeader.h"
#include "views/common/Symbol.h"
#include "views/grid/ThumbSettings.h"
#include "views/window/ToastView.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

const QString kTab = QStringLiteral("settingsTab");

// A store in a folder of its own, and windows over it whose panes are line edits named after
// their ids; the ids asked for are kept.
struct Settings
{
    TempDir dir;
    std::unique_ptr<Preferences> preferences
        = std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.json")));
    QStringList built;

    std::unique_ptr<SettingsWindow> window()
    {
        return std::make_unique<SettingsWindow>(*preferences, [this](const QString &id) {
            built << id;
            auto *pane = new QLineEdit;
            pane->setObjectName(id);
            return pane;
        });
    }
};

// The room the screen gives a window.
QSize screenRoom()
{
    return QGuiApplication::primaryScreen()->availableGeometry().size();
}

// Where a pane lies in its window.
QRect inWindow(const QWidget &pane)
{
    return QRect(pane.mapTo(pane.window(), QPoint()), pane.size());
}

bool shown(SettingsWindow &window)
{
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

QString paneId(const SettingsWindow &window)
{
    return window.paneContent() ? window.paneContent()->objectName() : QStringLiteral("<none>");
}

// The ids whose buttons show as selected.
QStringList selectedButtons(const SettingsWindow &window)
{
    QStringList ids;
    for (const SettingsTabButton *button : window.tabButtons()) {
        if (button->isOn())
            ids << button->pane().id;
    }
    return ids;
}

SettingsTabButton *buttonOf(const SettingsWindow &window, const QString &id)
{
    for (SettingsTabButton *button : window.tabButtons()) {
        if (button->pane().id == id)
            return button;
    }
    return nullptr;
}

} // namespace

TEST(SettingsWindow, ListsTheElevenPanesInOrder)
{
    const struct
    {
        const char *id;
        const char *title;
        const char *icon;
    } expected[] = {
        { "general", "General", "gearshape.fill" },
        { "etiquetas", "Etiquetas", "tag.fill" },
        { "miniaturas", "Miniaturas", "square.grid.2x2.fill" },
        { "vista", "Vista grande", "photo.fill" },
        { "ftp", "Envío FTP", "paperplane.fill" },
        { "archivos", "Archivos", "folder.fill" },
        { "catalogo", "Catálogo", "externaldrive.fill" },
        { "copia", "Copia", "arrow.clockwise.icloud.fill" },
        { "rendimiento", "Rendimiento", "bolt.fill" },
        { "atajos", "Atajos", "keyboard.fill" },
        { "acerca", "Acerca de", "info.circle.fill" },
    };
    Settings settings;
    const std::unique_ptr<SettingsWindow> window = settings.window();
    const QList<SettingsTabButton *> &buttons = window->tabButtons();
    ASSERT_EQ(buttons.size(), std::size(expected));
    ASSERT_EQ(SettingsWindow::panes().size(), std::size(expected));
    for (size_t row = 0; row < std::size(expected); ++row) {
        SCOPED_TRACE(expected[row].id);
        const SettingsPane &pane = buttons[row]->pane();
        EXPECT_EQ(pane.id, QString::fromUtf8(expected[row].id));
        EXPECT_EQ(pane.title, QString::fromUtf8(expected[row].title));
        EXPECT_EQ(pane.icon, QString::fromUtf8(expected[row].icon));
        EXPECT_EQ(buttons[row]->text(), pane.title);
    }
    // Buttons go down the list, each below the one before.
    ASSERT_TRUE(shown(*window));
    for (qsizetype row = 1; row < buttons.size(); ++row)
        EXPECT_GT(buttons[row]->mapTo(window.get(), QPoint()).y(),
            buttons[row - 1]->mapTo(window.get(), QPoint()).y());
}

TEST(SettingsWindow, EverySymbolOfTheListIsDrawnByTheIconFont)
{
    if (QFontInfo(Symbol::font(24)).family() != QLatin1String("Material Icons"))
        GTEST_SKIP() << "the Material Icons font is not installed";
    QStringList symbols { QStringLiteral("questionmark.circle") };
    for (const SettingsPane &pane : SettingsWindow::panes())
        symbols << pane.icon;
    for (const QString &symbol : std::as_const(symbols)) {
        SCOPED_TRACE(symbol.toStdString());
        const QString ligature = Symbol::glyph(symbol);
        ASSERT_FALSE(ligature.isEmpty());
        EXPECT_EQ(symbolGlyphCount(ligature), 1) << ligature.toStdString();
    }
}

TEST(SettingsWindow, HasAFixedContentSizeWithThePaneFillingTheRight)
{
    Settings settings;
    const std::unique_ptr<SettingsWindow> window = settings.window();
    ASSERT_TRUE(shown(*window));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ajustes"));
    // 1180×860, or less where the screen is smaller.
    const QSize size = QSize(1180, 860).boundedTo(screenRoom());
    EXPECT_EQ(window->size(), size);
    // It can be made as small as a laptop's screen leaves room for, and no smaller.
    EXPECT_EQ(window->minimumSize(), leastWindowSize(size));
    ASSERT_NE(window->paneContent(), nullptr);
    EXPECT_EQ(inWindow(*window->paneContent()), QRect(220, 0, size.width() - 220, size.height()));

    // The help link sits at the foot of the list column, 12 in from its edges.
    const QWidget *link = window->helpLink();
    EXPECT_EQ(link->mapTo(window.get(), QPoint()).x(), 12);
    EXPECT_EQ(link->width(), 220 - 24);
    EXPECT_EQ(link->mapTo(window.get(), QPoint()).y() + link->height(), size.height() - 12);
    const QWidget *last = window->tabButtons().last();
    EXPECT_LT(last->mapTo(window.get(), QPoint()).y() + last->height(),
        link->mapTo(window.get(), QPoint()).y());
}

TEST(SettingsWindow, OpensAtGeneralWithAnEmptyStore)
{
    Settings settings;
    const std::unique_ptr<SettingsWindow> window = settings.window();
    // Nothing is built before the window is shown.
    EXPECT_EQ(window->paneContent(), nullptr);
    EXPECT_TRUE(settings.built.isEmpty());

    ASSERT_TRUE(shown(*window));
    EXPECT_EQ(window->tab(), QStringLiteral("general"));
    EXPECT_EQ(paneId(*window), QStringLiteral("general"));
    EXPECT_EQ(selectedButtons(*window), QStringList { QStringLiteral("general") });
    EXPECT_EQ(window->helpSection(), QStringLiteral("ajustes-general"));
    EXPECT_EQ(settings.built, QStringList { QStringLiteral("general") });
    // Showing the default writes nothing.
    EXPECT_FALSE(settings.preferences->contains(kTab));
}

TEST(SettingsWindow, AChosenPaneIsStoredAndANewWindowOpensAtIt)
{
    Settings settings;
    {
        const std::unique_ptr<SettingsWindow> window = settings.window();
        ASSERT_TRUE(shown(*window));
        SettingsTabButton *files = buttonOf(*window, QStringLiteral("archivos"));
        ASSERT_NE(files, nullptr);
        QTest::mouseClick(files, Qt::LeftButton);
        EXPECT_EQ(settings.preferences->string(kTab), QStringLiteral("archivos"));
        EXPECT_EQ(paneId(*window), QStringLiteral("archivos"));
        EXPECT_EQ(selectedButtons(*window), QStringList { QStringLiteral("archivos") });
        EXPECT_EQ(window->helpSection(), QStringLiteral("ajustes-archivos"));
        settings.preferences->flush();
    }

    // Another run of the application: a store read again from its file.
    const QString file = settings.preferences->filePath();
    settings.preferences.reset();
    settings.preferences = std::make_unique<Preferences>(file);
    settings.built.clear();
    const std::unique_ptr<SettingsWindow> window = settings.window();
    ASSERT_TRUE(shown(*window));
    EXPECT_EQ(paneId(*window), QStringLiteral("archivos"));
    EXPECT_EQ(selectedButtons(*window), QStringList { QStringLiteral("archivos") });
    EXPECT_EQ(settings.built, QStringList { QStringLiteral("archivos") });
}

TEST(SettingsWindow, AStoredIdOfNoPaneShowsGeneralWithNoButtonSelected)
{
    Settings settings;
    settings.preferences->setValue(kTab, QStringLiteral("General"));
    const std::unique_ptr<SettingsWindow> window = settings.window();
    ASSERT_TRUE(shown(*window));
    // The factory is asked for the id as stored; ids it does not know give General.
    EXPECT_EQ(settings.built, QStringList { QStringLiteral("General") });
    EXPECT_TRUE(selectedButtons(*window).isEmpty());
    EXPECT_EQ(window->helpSection(), QStringLiteral("ajustes-General"));

    // Choosing a pane replaces the stored value.
    QTest::mouseClick(buttonOf(*window, QStringLiteral("general")), Qt::LeftButton);
    EXPECT_EQ(settings.preferences->string(kTab), QStringLiteral("general"));
    EXPECT_EQ(selectedButtons(*window), QStringList { QStringLiteral("general") });
    EXPECT_EQ(paneId(*window), QStringLiteral("general"));
}

TEST(SettingsWindow, APaneIsBuiltAnewEachTimeItComesOnShow)
{
    Settings settings;
    const std::unique_ptr<SettingsWindow> window = settings.window();
    ASSERT_TRUE(shown(*window));
    QPointer<QWidget> first = window->paneContent();
    ASSERT_TRUE(first);
    static_cast<QLineEdit *>(first.data())->setText(QStringLiteral("escrito"));

    // The same pane again: nothing changes.
    QTest::mouseClick(buttonOf(*window, QStringLiteral("general")), Qt::LeftButton);
    EXPECT_EQ(window->paneContent(), first.data());

    // Away and back: the pane left is deleted, the one shown is new and empty.
    QTest::mouseClick(buttonOf(*window, QStringLiteral("acerca")), Qt::LeftButton);
    EXPECT_EQ(paneId(*window), QStringLiteral("acerca"));
    ASSERT_TRUE(QTest::qWaitFor([&first] { return first.isNull(); }));
    QTest::mouseClick(buttonOf(*window, QStringLiteral("general")), Qt::LeftButton);
    auto *again = qobject_cast<QLineEdit *>(window->paneContent());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->text().isEmpty());
    EXPECT_EQ(settings.built,
        (QStringList {
            QStringLiteral("general"), QStringLiteral("acerca"), QStringLiteral("general") }));

    // Closed and opened again: built anew as well.
    QPointer<QWidget> before = window->paneContent();
    window->close();
    EXPECT_EQ(window->paneContent(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&before] { return before.isNull(); }));
    ASSERT_TRUE(shown(*window));
    EXPECT_EQ(paneId(*window), QStringLiteral("general"));
    EXPECT_EQ(settings.built.size(), 4);
}

TEST(SettingsWindow, AChosenPaneFadesInOverTheOneBefore)
{
    Settings settings;
    const std::unique_ptr<SettingsWindow> window = settings.window();
    ASSERT_TRUE(shown(*window));
    FadeOverlay *fade = window->paneFade();
    ASSERT_NE(fade, nullptr);
    EXPECT_FALSE(fade->isVisible());

    QTest::mouseClick(buttonOf(*window, QStringLiteral("acerca")), Qt::LeftButton);
    EXPECT_EQ(paneId(*window), QStringLiteral("acerca"));
    // The picture of General lies over the pane area and fades away, eased out, in 0.15 s.
    EXPECT_TRUE(fade->isVisible());
    EXPECT_EQ(fade->geometry(), inWindow(*window->paneContent()));
    EXPECT_EQ(fade->animation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade->animation()->duration(), 150);
    EXPECT_EQ(fade->animation()->easingCurve().type(), QEasingCurve::OutCubic);
    ASSERT_TRUE(QTest::qWaitFor([fade] { return !fade->isVisible(); }));
    EXPECT_EQ(fade->opacity(), 0);

    // The pane on show chosen again: nothing to fade.
    QTest::mouseClick(buttonOf(*window, QStringLiteral("acerca")), Qt::LeftButton);
    EXPECT_FALSE(fade->isVisible());
}

TEST(SettingsWindow, FollowsTheStoredIdWhenAnotherWritesIt)
{
    Settings settings;
    const std::unique_ptr<SettingsWindow> window = settings.window();
    ASSERT_TRUE(shown(*window));
    settings.preferences->setValue(kTab, QStringLiteral("copia"));
    EXPECT_EQ(paneId(*window), QStringLiteral("copia"));
    EXPECT_EQ(selectedButtons(*window), QStringList { QStringLiteral("copia") });
}

TEST(SettingsWindow, TheHelpLinkOpensTheManualAtThePane)
{
    Settings settings;
    settings.preferences->setValue(kTab, QStringLiteral("ftp"));
    const std::unique_ptr<SettingsWindow> window = settings.window();
    ASSERT_TRUE(shown(*window));
    QAbstractButton *link = window->helpLink();
    EXPECT_EQ(link->text(), QStringLiteral("Ayuda de esta sección"));
    EXPECT_EQ(
        link->toolTip(), QStringLiteral("Abre el manual en esta sección de Ajustes (Ctrl+?)"));

    // Start from another page of the help, so that the click shows where it leads.
    ASSERT_TRUE(HelpWindow::hasPages());
    HelpWindow::open(QStringLiteral("inicio"));
    HelpWindow *help = HelpWindow::shared();
    ASSERT_NE(help, nullptr);
    Q_EMIT help->browser()->anchorClicked(QUrl(QStringLiteral("teclas.html")));
    help->hide();

    // Anywhere in the row, its inset included.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(link->width() - 3, 2));
    EXPECT_TRUE(help->isVisible());
    QUrl expected = HelpNavigation::indexUrl();
    expected.setFragment(QStringLiteral("ajustes-ftp"));
    EXPECT_EQ(help->browser()->source(), expected);
    help->hide();
}

TEST(SettingsWindow, EscAloneClosesIt)
{
    Settings settings;
    const std::unique_ptr<SettingsWindow> window = settings.window();
    ASSERT_TRUE(shown(*window));
    auto *field = qobject_cast<QLineEdit *>(window->paneContent());
    ASSERT_NE(field, nullptr);
    window->activateWindow();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST(SettingsWindow, TheApplicationsPanesAreTheirOwnClasses)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(preferences);
    const auto isA = [](const QWidget *pane, const QMetaObject &type) {
        return pane && pane->metaObject()->inherits(&type);
    };
    const struct
    {
        const char *id;
        const QMetaObject *type;
    } cases[] = {
        { "general", &GeneralSettings::staticMetaObject },
        { "etiquetas", &LabelSettings::staticMetaObject },
        { "miniaturas", &ThumbSettings::staticMetaObject },
        { "vista", &PreviewSettings::staticMetaObject },
        { "ftp", &FTPSettings::staticMetaObject },
        { "archivos", &FileSettings::staticMetaObject },
        { "copia", &BackupSettings::staticMetaObject },
        { "rendimiento", &PerformanceSettings::staticMetaObject },
        { "atajos", &ShortcutsSettings::staticMetaObject },
        { "acerca", &AboutSettings::staticMetaObject },
        // An id that names no pane gives General.
        { "ajustes-viejos", &GeneralSettings::staticMetaObject },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const std::unique_ptr<QWidget> pane(makeSettingsPane(QString::fromLatin1(c.id), state));
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(isA(pane.get(), *c.type)) << pane->metaObject()->className();
        EXPECT_EQ(pane->parent(), nullptr);
    }

    // The catalogue, in its embedded form, in a scroll area that scrolls it down only.
    const std::unique_ptr<QWidget> catalogue(makeSettingsPane(QStringLiteral("catalogo"), state));
    auto *scroll = qobject_cast<QScrollArea *>(catalogue.get());
    ASSERT_NE(scroll, nullptr);
    auto *panel = qobject_cast<CatalogPanel *>(scroll->widget());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(scroll->widgetResizable());
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // A long catalogue pane shows its scroll bar in the pane area.
    scroll->resize(960, 200);
    panel->setMinimumHeight(1200);
    scroll->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(scroll));
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
}

TEST(SettingsWindow, TheApplicationsWindowShowsItsPanes)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(preferences);
    SettingsWindow window(state);
    ASSERT_TRUE(shown(window));
    EXPECT_NE(window.paneContent(), nullptr);
    QTest::mouseClick(buttonOf(window, QStringLiteral("acerca")), Qt::LeftButton);
    EXPECT_NE(qobject_cast<AboutSettings *>(window.paneContent()), nullptr);
    QTest::mouseClick(buttonOf(window, QStringLiteral("catalogo")), Qt::LeftButton);
    auto *scroll = qobject_cast<QScrollArea *>(window.paneContent());
    ASSERT_NE(scroll, nullptr);
    EXPECT_NE(qobject_cast<CatalogPanel *>(scroll->widget()), nullptr);
    const QSize size = QSize(1180, 860).boundedTo(screenRoom());
    EXPECT_TRUE(QTest::qWaitFor([scroll, size] {
        return inWindow(*scroll) == QRect(220, 0, size.width() - 220, size.height());
    })) << inWindow(*scroll).x()
        << "," << inWindow(*scroll).y() << " " << scroll->width() << "x" << scroll->height();
}

// The window's texts are at their sizes in points whatever size the desktop's own font has: the
// list's titles and its help link, the headers and hints of every pane, and the captions, key caps
// and lines that panes set at a size of their own.
TEST(SettingsWindow, ItsTextsAreAtTheirPointSizes)
{
    const ScopedDesktopFont largeFont([](QFont &font) { font.setPointSizeF(20); });

    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(preferences);
    SettingsWindow window(state);
    ASSERT_TRUE(shown(window));
    for (const SettingsTabButton *button : window.tabButtons()) {
        SCOPED_TRACE(button->pane().id.toStdString());
        EXPECT_DOUBLE_EQ(button->titleFont().pointSizeF(), 14.0);
        EXPECT_EQ(button->titleFont().weight(), button->isOn() ? QFont::DemiBold : QFont::Medium);
    }

    // Texts of a pane found by their text, or by their object name when `text` is empty.
    const struct
    {
        const char *pane;
        const char *text;
        const char *name;
        qreal points;
        QFont::Weight weight;
    } texts[] = {
        { "etiquetas", "Tecla", "", 10, QFont::Normal },
        { "etiquetas", "Texto para Lightroom / Bridge", "", 10, QFont::Normal },
        { "etiquetas", "Solo en Kavlo", "", 10, QFont::Normal },
        { "vista", "Negro", "", 10, QFont::Normal },
        { "vista", "Gris medio", "", 10, QFont::Normal },
        { "atajos", "", "ShortcutKeys", 12, QFont::DemiBold },
        { "acerca", "Kavlo", "", 30, QFont::Bold },
        { "acerca", "by Morvek", "", 12, QFont::Medium },
    };
    for (const SettingsPane &pane : SettingsWindow::panes()) {
        SCOPED_TRACE(pane.id.toStdString());
        window.selectPane(pane.id);
        const QWidget *content = window.paneContent();
        ASSERT_NE(content, nullptr);
        const QList<SettingsHeader *> headers = content->findChildren<SettingsHeader *>();
        for (const SettingsHeader *header : headers) {
            SCOPED_TRACE(header->title().toStdString());
            EXPECT_DOUBLE_EQ(header->titleLabel()->font().pointSizeF(), 16.0);
            EXPECT_EQ(header->titleLabel()->font().weight(), QFont::DemiBold);
        }
        for (const Hint *hint : content->findChildren<Hint *>()) {
            SCOPED_TRACE(hint->text().toStdString());
            EXPECT_DOUBLE_EQ(hint->font().pointSizeF(), 10.0);
        }
        for (const auto &text : texts) {
            if (pane.id != QLatin1String(text.pane))
                continue;
            const QString shown = QString::fromUtf8(text.text);
            SCOPED_TRACE(shown.isEmpty() ? text.name : text.text);
            int found = 0;
            for (const QLabel *label : content->findChildren<QLabel *>()) {
                if (shown.isEmpty() ? label->objectName() != QLatin1String(text.name)
                                    : label->text() != shown)
                    continue;
                ++found;
                EXPECT_DOUBLE_EQ(label->font().pointSizeF(), text.points);
                EXPECT_EQ(label->font().weight(), text.weight);
            }
            EXPECT_GT(found, 0);
        }
        if (const auto *about = qobject_cast<const AboutSettings *>(content)) {
            EXPECT_DOUBLE_EQ(about->noticeLabel()->font().pointSizeF(), 10.0);
        }
    }
}

// Every pane of the application's window shows its texts whole: at the window's full size, on a
// screen with room for it, and at the least size it takes, on a laptop's 1366×768 screen. The test
// runs itself again on an offscreen screen of each size.
TEST(SettingsWindow, EveryPaneShowsItsTextsWhole)
{
    const QSize screens[] = { QSize(1600, 1000), QSize(1366, 768) };
    const QSize screen = QGuiApplication::primaryScreen()->size();
    if (std::find(std::begin(screens), std::end(screens), screen) == std::end(screens)) {
        TempDir dir;
        for (const QSize &size : screens) {
            SCOPED_TRACE(
                QStringLiteral("%1×%2").arg(size.width()).arg(size.height()).toStdString());
            const QString config = dir.write(QStringLiteral("screen.json"),
                QStringLiteral("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, "
                               "\"width\": %1, \"height\": %2, \"logicalDpi\": 96}]}")
                    .arg(size.width())
                    .arg(size.height())
                    .toUtf8());
            const ToolResult run = runTool(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--gtest_filter=SettingsWindow.EveryPaneShowsItsTextsWhole") }, {},
                { QStringLiteral("KAVLO_TEST_PLATFORM=offscreen:configfile=") + config }, 600000);
            ASSERT_TRUE(run.started);
            EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        }
        return;
    }
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(preferences);
    SettingsWindow window(state);
    ASSERT_TRUE(shown(window));
    EXPECT_EQ(window.size(), SettingsWindow::contentSize().boundedTo(screenRoom()));
    for (const SettingsPane &pane : SettingsWindow::panes()) {
        SCOPED_TRACE(pane.id.toStdString());
        window.selectPane(pane.id);
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        const QStringList problems = textFitProblems(window);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
    // The list's buttons and its help link draw their own texts: each has the room it asks for.
    QList<const QWidget *> drawn { window.helpLink() };
    for (const SettingsTabButton *button : window.tabButtons())
        drawn << button;
    for (const QWidget *widget : std::as_const(drawn)) {
        SCOPED_TRACE(qobject_cast<const QAbstractButton *>(widget)->text().toStdString());
        EXPECT_LE(widget->sizeHint().width(), widget->width());
    }
}

// "Exportar marcas de la carpeta actual a XMP" writes the sidecars from the settings window: what
// it wrote is said there, at the window's foot, where the user pressed it, not only in the main
// window behind.
TEST(SettingsWindow, TheMarksExportSaysWhatItWroteInTheWindow)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    preferences.setValue(kTab, QStringLiteral("etiquetas"));
    AppState state(preferences);
    AppState::PhotoList photos;
    for (const char *name : { "a", "b", "c" }) {
        const QString path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".jpg"));
        ASSERT_TRUE(FixtureMaker::writeJpeg(path, {}));
        ScannedItem item;
        item.url = path;
        item.previewURL = path;
        item.sidecarURL = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".xmp"));
        item.files = { path };
        photos.append(Photo::make(item));
    }
    state.setPhotos(photos);
    SettingsWindow window(state);
    ASSERT_TRUE(shown(window));
    auto *pane = qobject_cast<LabelSettings *>(window.paneContent());
    ASSERT_NE(pane, nullptr);
    const auto shownToast = [&window]() -> ToastView * {
        for (ToastView *toast : window.findChildren<ToastView *>()) {
            if (toast->isVisible())
                return toast;
        }
        return nullptr;
    };
    EXPECT_EQ(shownToast(), nullptr);

    QTest::mouseClick(pane->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&shownToast] { return shownToast() != nullptr; }, 20000));
    ToastView *toast = shownToast();
    EXPECT_EQ(toast->message(), QStringLiteral("3 imágenes: marcas exportadas a .xmp"));
    EXPECT_EQ(toast->shownMessage(), toast->message());
    // At the foot of the pane area, within the window, in front of the pane.
    const QRect place = toast->geometry();
    EXPECT_TRUE(window.rect().contains(place));
    EXPECT_GE(place.left(), 220);
    EXPECT_GT(place.top(), window.height() / 2);
    QWidget *inFront = window.childAt(place.center());
    EXPECT_TRUE(inFront == toast || toast->isAncestorOf(inFront));
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("*.xmp") }, QDir::Files).size(), 3);

    // The toast goes when the state's does.
    state.setToast(std::nullopt);
    EXPECT_EQ(shownToast(), nullptr);
}
