// Every key the shortcuts pane lists is live: each combination is bound by an item of the main
// window's menus or by one of its shortcuts, or is a culling key the state takes
// (AppState::handleKey) in the view the line speaks of; the keys of the IPTC window's steps are
// bound there. Mouse gestures are named, not pressed.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include "app/MenuBuilder.h"
#include "imaging/ImagePipeline.h"
#include "iptc/IPTCLibrary.h"
#include "iptc/ui/IPTCPhotosTab.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/CullingKeys.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"
#include "settings/ShortcutTable.h"
#include "views/window/MainWindow.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QRegularExpression>
#include <QShortcut>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// The keys each combination of a window reaches: key text as menus show it, and the owner.
QHash<QString, QString> bindings(const QWidget &window)
{
    // Both loops write into one hash and insert() replaces an existing entry, so a key held by an
    // action and by a QShortcut ends up owned by "shortcut", since that loop runs second.
    QHash<QString, QString> found;
    const QList<QAction *> actions = window.findChildren<QAction *>();
    for (const QAction *action : actions) {
        // Qt menu texts write a literal ampersand as "&&"; folding it to "&" gives the owner as
        // the user reads it.
        const QString owner
            = MenuBuilder::titleOf(action).replace(QStringLiteral("&&"), QStringLiteral("&"));
        // An action without shortcuts adds nothing, and one with several adds an entry for each,
        // all under the same title.
        for (const QKeySequence &key : action->shortcuts())
            found.insert(CullingKeys::keyText(key), owner);
    }
    const QList<QShortcut *> shortcuts = window.findChildren<QShortcut *>();
    for (const QShortcut *shortcut : shortcuts) {
        for (const QKeySequence &key : shortcut->keys())
            found.insert(CullingKeys::keyText(key), QStringLiteral("shortcut"));
    }
    return found;
}

bool isArrow(const QString &word)
{
    return word == QStringLiteral("←") || word == QStringLiteral("→") || word == QStringLiteral("↑")
        || word == QStringLiteral("↓");
}

// The keys and gestures a line names, one by one: the parts between its separators (" · ", two
// spaces, " / "), a range "A … B" spread out, a run of arrows split and "Mayús + flechas" as
// Shift with each arrow.
QStringList tokens(const QString &keys)
{
    // A single space is not a separator, so "← → ↑ ↓" and "clic en la imagen" each stay one part,
    // while "Ctrl+[  Ctrl+]" with its two spaces gives two.
    static const QRegularExpression separators(QStringLiteral(" · |  | / "));
    QStringList found;
    const QStringList parts = keys.split(separators);
    for (const QString &part : parts) {
        const QStringList range = part.split(QStringLiteral(" … "));
        const QStringList words = part.split(QLatin1Char(' '));
        // Both ends must finish in one digit after the same prefix: "Ctrl+1 … Ctrl+5" has the
        // prefix "Ctrl+" and runs from 1 to 5, giving five tokens, and "1 … 8" has an empty
        // prefix. The checks are EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        if (range.size() == 2) {
            const QString prefix = range.first().chopped(1);
            EXPECT_EQ(range.last().chopped(1), prefix) << part.toStdString();
            const int first = range.first().back().digitValue();
            const int last = range.last().back().digitValue();
            EXPECT_LT(first, last) << part.toStdString();
            for (int digit = first; digit <= last; ++digit)
                found.append(prefix + QString::number(digit));
        } else if (std::all_of(words.cbegin(), words.cend(), isArrow)) {
            found.append(words);
        } else if (part == QStringLiteral("Mayús + flechas")) {
            // The line is prose with spaces round the plus; the tokens drop them, as in "Mayús+←",
            // so they read like key text.
            for (const char *arrow : { "←", "→", "↑", "↓" })
                found.append(QStringLiteral("Mayús+") + QString::fromUtf8(arrow));
        } else {
            found.append(part);
        }
    }
    return found;
}

bool isGesture(const QString &token)
{
    // The case is ignored so that "Clic" at the start of a text and "clic" after a modifier, as in
    // "Ctrl+clic", both match.
    return token.contains(QStringLiteral("clic"), Qt::CaseInsensitive)
        || token == QStringLiteral("Arrastrar");
}

// A key as the culling keys read it, from the names the pane shows.
std::optional<KeyPress> cullingKey(const QString &token)
{
    // The pane uses Spanish names and arrow signs where fromName() is given Qt's English names.
    // Letters, digits and "Ctrl" are missing here on purpose: they pass through unchanged.
    static const QHash<QString, QString> qtNames {
        { QStringLiteral("Mayús"), QStringLiteral("Shift") },
        { QStringLiteral("Super"), QStringLiteral("Meta") },
        { QStringLiteral("←"), QStringLiteral("Left") },
        { QStringLiteral("→"), QStringLiteral("Right") },
        { QStringLiteral("↑"), QStringLiteral("Up") },
        { QStringLiteral("↓"), QStringLiteral("Down") },
        { QStringLiteral("Espacio"), QStringLiteral("Space") },
        { QStringLiteral("Intro"), QStringLiteral("Return") },
        { QStringLiteral("Esc"), QStringLiteral("Escape") },
        { QStringLiteral("Inicio"), QStringLiteral("Home") },
        { QStringLiteral("Fin"), QStringLiteral("End") },
    };
    QStringList parts = token.split(QLatin1Char('+'));
    // The part is its own default, so an unlisted name survives: "Ctrl+Mayús+A" becomes
    // "Ctrl+Shift+A". In "Ctrl++" the split leaves two empty parts, and the join puts both plus
    // signs back.
    for (QString &part : parts)
        part = qtNames.value(part, part);
    return CullingKeys::fromName(parts.join(QLatin1Char('+')));
}

// Each test gets a fresh state over a temporary folder of three photos, loaded before the test
// body starts.
class ShortcutsPaneBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body but still runs TearDown, which therefore
        // has to cope with a state that was never made.
        ASSERT_TRUE(m_dir.isValid());
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        const QString folder = m_dir.mkdir(QStringLiteral("fotos"));
        for (const char *name : { "a.jpg", "b.jpg", "c.jpg" }) {
            ASSERT_TRUE(
                FixtureMaker::writeJpeg(folder + QLatin1Char('/') + QString::fromUtf8(name), {}));
        }
        // wait() counts only signals emitted while it runs, so it relies on the load finishing
        // through the event loop after goToFolder() returns; it gives up after 30 seconds.
        QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
        m_state->goToFolder(folder, false, false);
        ASSERT_TRUE(loaded.wait(30000));
        // showView() takes photos 0 and 1 of this list without a check of its own.
        ASSERT_EQ(m_state->visible().size(), 3);
    }

    void TearDown() override
    {
        // The keys tried by a test can change marks, so pending mark writes are flushed first. The
        // shared pipeline is then emptied and stopped while the state still exists, and the state
        // goes last.
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
        m_state.reset();
    }

    // The state in the grid, or comparing its first two photos, with no sheet open.
    void showView(bool comparing)
    {
        // A key handled earlier may have left a sheet open, which would still be there for the
        // next key.
        if (m_state->activeSheet())
            m_state->setActiveSheet(std::nullopt);
        if (!comparing) {
            if (m_state->mode() != ViewMode::grid)
                m_state->showGrid();
            return;
        }
        // If the state is already comparing, its selection is left as it is. Otherwise the two
        // photos must be selected before compare() is called.
        if (m_state->mode() != ViewMode::compare) {
            m_state->setSelection(
                { m_state->visible().at(0)->id(), m_state->visible().at(1)->id() });
            m_state->compare();
        }
        // A fatal failure here leaves only this helper; the calling test goes on.
        ASSERT_EQ(m_state->mode(), ViewMode::compare);
    }

    // Members are destroyed in reverse order, so the folder outlives the preferences, and the
    // preferences outlive the state built on them.
    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
};

} // namespace

// Each token takes the first route that fits: gesture, IPTC step, window binding, and last a key
// sent to the state. The lists filled on the way are then compared with what is expected of each
// route.
TEST_F(ShortcutsPaneBindings, EveryListedKeyIsLive)
{
    QHash<QString, QString> window;
    {
        // The window lives only for this block. The hash holds plain texts, so it stays usable
        // afterwards, and no main window exists while keys are sent to the state.
        MainWindow main(*m_state);
        window = bindings(main);
    }
    QHash<QString, QString> iptc;
    {
        // The library is declared before the tab that refers to it, so it is destroyed after it.
        IPTCLibrary library;
        IPTCPhotosTab tab(*m_state, library, [] {});
        iptc = bindings(tab);
    }
    // With an empty window hash, every menu key would fall through to handleKey() and fail there
    // with a misleading message.
    ASSERT_FALSE(window.isEmpty());
    ASSERT_FALSE(iptc.isEmpty());

    QHash<QString, QString> bound;
    QStringList culling;
    QStringList gestures;
    const QList<ShortcutGroup> &groups = shortcutGroups();
    for (const ShortcutGroup &group : groups) {
        const bool comparing = group.title == QStringLiteral("Comparar");
        for (const ShortcutRow &row : group.rows) {
            // These rows sit in an ordinary group, so only the start of the description tells that
            // their keys must be looked up in the tab and not in the window.
            const bool inIPTC = row.description.startsWith(QStringLiteral("En Datos IPTC"));
            const QStringList keys = tokens(row.keys);
            for (const QString &key : keys) {
                SCOPED_TRACE(QString(
                    group.title + QStringLiteral(": ") + row.keys + QStringLiteral(" → ") + key)
                                 .toStdString());
                if (isGesture(key)) {
                    gestures.append(key);
                    continue;
                }
                if (inIPTC) {
                    EXPECT_TRUE(iptc.contains(key));
                    continue;
                }
                // The window is asked before the state, so a key known to both is recorded in
                // bound and never in culling. The checks on culling at the end rest on this order.
                if (window.contains(key)) {
                    bound.insert(key, window.value(key));
                    continue;
                }
                const std::optional<KeyPress> press = cullingKey(key);
                ASSERT_TRUE(press) << "neither bound nor a key";
                // The view is set again for each key, because the previous one really ran and may
                // have left it, as Esc does when comparing.
                showView(comparing);
                EXPECT_TRUE(m_state->handleKey(*press)) << "not bound";
                culling.append(key);
            }
        }
    }

    // The gestures are the mouse's, and only those.
    EXPECT_EQ(gestures,
        (QStringList { QStringLiteral("clic en la imagen"), QStringLiteral("Arrastrar"),
            QStringLiteral("Clic en un panel"), QStringLiteral("Clic"), QStringLiteral("Ctrl+clic"),
            QStringLiteral("Mayús+clic") }));
    // Lines whose meaning depends on their bracket or digit keys reach the right items.
    const std::pair<const char *, const char *> owners[] = {
        { "Ctrl+[", "Atrás" },
        { "Ctrl+]", "Adelante" },
        { "Ctrl+Alt+[", "Girar a la izquierda" },
        { "Ctrl+Alt+]", "Girar a la derecha" },
        { "Ctrl+Alt+0", "Ajustar a la ventana" },
        { "Ctrl+Alt+1", "Tamaño real 100 %  (Z)" },
        { "Ctrl+Retroceso", "Mover a la Papelera…" },
        { "Ctrl+1", "★" },
        { "Ctrl+5", "★★★★★" },
    };
    for (const auto &[key, owner] : owners) {
        SCOPED_TRACE(key);
        // value() would return an empty text for a missing key, so its presence is settled first.
        ASSERT_TRUE(bound.contains(QString::fromUtf8(key)));
        EXPECT_EQ(bound.value(QString::fromUtf8(key)), QString::fromUtf8(owner));
    }
    // Ctrl+A is shown by a menu item but taken by the culling keys.
    EXPECT_TRUE(culling.contains(QStringLiteral("Ctrl+A")));
    // Finding these here also shows that no menu item or shortcut of the window binds them, or
    // they would have landed in bound.
    EXPECT_TRUE(culling.contains(QStringLiteral("Tab")));
    EXPECT_TRUE(culling.contains(QStringLiteral("S")));
}

// The expected line is built from the menu's real shortcuts, so changing a rating key without the
// table, or the table without the key, fails here.
TEST_F(ShortcutsPaneBindings, TheStarsLineNamesTheKeysTheRatingItemsHave)
{
    MainWindow main(*m_state);
    // The items of the "Estrellas" submenu, by title, with the key each one really binds.
    QHash<QString, QString> keyOfStars;
    const QList<QMenu *> menus = main.findChildren<QMenu *>();
    for (const QMenu *menu : menus) {
        if (menu->title() != QStringLiteral("Estrellas"))
            continue;
        const QList<QAction *> actions = menu->actions();
        for (const QAction *action : actions) {
            if (!action->isSeparator())
                keyOfStars.insert(
                    MenuBuilder::titleOf(action), CullingKeys::keyText(action->shortcut()));
        }
    }
    // Six titles: one to five stars and "Sin estrellas". The hash is keyed by title, so two items
    // with the same title would count once.
    ASSERT_EQ(keyOfStars.size(), 6) << QStringList(keyOfStars.keys()).join(u' ').toStdString();
    for (const QString &key : std::as_const(keyOfStars))
        ASSERT_FALSE(key.isEmpty());

    // The row is copied out; if several descriptions began with "Estrellas", the last would be
    // kept.
    std::optional<ShortcutRow> stars;
    for (const ShortcutGroup &group : shortcutGroups()) {
        for (const ShortcutRow &row : group.rows) {
            if (row.description.startsWith(QStringLiteral("Estrellas")))
                stars = row;
        }
    }
    ASSERT_TRUE(stars);
    // With Ctrl+1 on one star and Ctrl+5 on five, this gives "Ctrl+1 … Ctrl+5"; the middle keys
    // are not spelled out in the line.
    EXPECT_EQ(stars->keys,
        keyOfStars.value(QStringLiteral("★")) + QStringLiteral(" … ")
            + keyOfStars.value(QStringLiteral("★★★★★")));
    EXPECT_EQ(stars->description,
        QStringLiteral("Estrellas (") + keyOfStars.value(QStringLiteral("Sin estrellas"))
            + QStringLiteral(" las quita)"));
}
