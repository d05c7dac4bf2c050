// One live action per key in the real main window: the keys its menu items and shortcuts bind,
// and the culling keys the state takes before them (AppState::handleKey), never share a
// combination; every key an item shows reaches that item when it is pressed.

#include "MenuDump.h"
#include "MenuTestSupport.h"

#include "app/MenuBuilder.h"
#include "model/CullingKeys.h"
#include "model/KeyMonitor.h"
#include "views/window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTest>
#include <QWindow>

namespace {

struct Binding
{
    QKeyCombination key;
    QString owner;
};

// Every combination bound in the window: the keys of its actions (menu items and any other)
// and of its shortcuts.
QList<Binding> bindings(const QWidget &window)
{
    QList<Binding> found;
    const QList<QAction *> actions = window.findChildren<QAction *>();
    for (const QAction *action : actions) {
        const QString owner = MenuDump::displayed(MenuBuilder::titleOf(action));
        for (const QKeySequence &key : action->shortcuts()) {
            for (int i = 0; i < key.count(); ++i)
                found.append({ key[i], owner });
        }
    }
    const QList<QShortcut *> shortcuts = window.findChildren<QShortcut *>();
    for (const QShortcut *shortcut : shortcuts) {
        for (const QKeySequence &key : shortcut->keys()) {
            for (int i = 0; i < key.count(); ++i)
                found.append({ key[i], QStringLiteral("shortcut ") + shortcut->objectName() });
        }
    }
    return found;
}

void collect(const QList<QAction *> &actions, QList<QAction *> &all)
{
    for (QAction *action : actions) {
        if (action->isSeparator())
            continue;
        all.append(action);
        if (action->menu())
            collect(action->menu()->actions(), all);
    }
}

// A key press as a keyboard sends it: printable keys carry their character.
QKeyEvent pressOf(QKeyCombination key)
{
    const int code = key.key();
    const QString text = code >= 0x20 && code < 0x7f ? QString(QChar(code)).toLower() : QString();
    return QKeyEvent(QEvent::KeyPress, code, key.keyboardModifiers(), text);
}

} // namespace

TEST_F(MenuTest, NoKeyOfTheMainWindowHasTwoLiveActions)
{
    // With photos shown the culling keys take every key they know.
    ASSERT_TRUE(load(folder(QStringLiteral("k"),
        { QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg") })));
    MainWindow window(*m_state);
    const QList<Binding> bound = bindings(window);
    ASSERT_GT(bound.size(), 60);

    QHash<int, QString> owners;
    for (const Binding &binding : bound) {
        const QString key = QKeySequence(binding.key).toString();
        SCOPED_TRACE(QString(binding.owner + QStringLiteral(": ") + key).toStdString());
        EXPECT_FALSE(owners.contains(binding.key.toCombined()))
            << "also " << owners.value(binding.key.toCombined()).toStdString();
        owners.insert(binding.key.toCombined(), binding.owner);
        EXPECT_FALSE(CullingKeys::isReservedByDesktop(binding.key));
        // The state leaves the key to the window: it is not a culling key as well.
        const QKeyEvent press = pressOf(binding.key);
        EXPECT_FALSE(m_state->handleKey(press, window.windowHandle()));
    }
    // The history keeps Ctrl+[ and Ctrl+]; the turns bind them with Alt.
    EXPECT_EQ(owners.value((Qt::CTRL | Qt::Key_BracketLeft).toCombined()), QStringLiteral("Atrás"));
    EXPECT_EQ(
        owners.value((Qt::CTRL | Qt::Key_BracketRight).toCombined()), QStringLiteral("Adelante"));
    EXPECT_EQ(owners.value((Qt::CTRL | Qt::ALT | Qt::Key_BracketLeft).toCombined()),
        QStringLiteral("Girar a la izquierda"));
    EXPECT_EQ(owners.value((Qt::CTRL | Qt::ALT | Qt::Key_BracketRight).toCombined()),
        QStringLiteral("Girar a la derecha"));
}

TEST_F(MenuTest, EveryKeyAnItemShowsReachesItInTheRealWindow)
{
    ASSERT_TRUE(load(folder(QStringLiteral("k"),
        { QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg") })));
    MainWindow window(*m_state);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Keys go to the window, as when no text field has the focus.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    // The culling keys, as the application installs them when it starts.
    QCoreApplication::instance()->installEventFilter(new KeyMonitor(m_state.get()));

    QList<QAction *> items;
    collect(window.menuBar()->actions(), items);
    // What each item does is tried elsewhere; here an item only records that it ran.
    QList<QAction *> ran;
    for (QAction *item : std::as_const(items)) {
        QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
        QObject::connect(item, &QAction::triggered, &window, [&ran, item] { ran.append(item); });
    }

    // Items that show a culling key: the state runs their action. The check says whether it ran.
    QAction *selectAll
        = MenuDump::find(*window.menuBar(), QStringLiteral("Edición/Seleccionar todo"));
    ASSERT_TRUE(selectAll);
    int bound = 0;
    for (QAction *item : std::as_const(items)) {
        const QString keyText = MenuBuilder::keyTextOf(item);
        if (keyText.isEmpty() || item == selectAll)
            continue;
        const QString title = MenuDump::displayed(MenuBuilder::titleOf(item));
        SCOPED_TRACE(QString(title + QLatin1Char(' ') + keyText).toStdString());
        // A key that is shown is bound, and bound as shown.
        ASSERT_FALSE(item->shortcut().isEmpty());
        EXPECT_EQ(CullingKeys::keyText(item->shortcut()), keyText);
        // Enabled as when the item may act.
        for (QAction *each : std::as_const(items))
            each->setEnabled(true);
        ran.clear();
        const QKeyCombination key = item->shortcut()[0];
        QTest::keyClick(window.windowHandle(), key.key(), key.keyboardModifiers());
        ASSERT_EQ(ran.size(), 1);
        EXPECT_EQ(ran.first(), item) << MenuBuilder::titleOf(ran.first()).toStdString();
        ++bound;
    }
    EXPECT_EQ(bound, 66);

    // Ctrl+A, shown by "Seleccionar todo", selects every photo through the culling keys.
    EXPECT_EQ(MenuBuilder::keyTextOf(selectAll), QStringLiteral("Ctrl+A"));
    EXPECT_TRUE(selectAll->shortcut().isEmpty());
    m_state->setSelection({});
    ran.clear();
    QTest::keyClick(window.windowHandle(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(m_state->selection().size(), 3);
}
