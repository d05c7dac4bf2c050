// The folder menus as built: each item's title shown as written and each item running its own
// action.

#include "views/folders/FolderContextMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

TEST(FolderContextMenu, BuiltItemsShowTheirTitlesAsWritten)
{
    const struct
    {
        QString title;
        QString text;
    } cases[] = {
        { QStringLiteral("Abrir"), QStringLiteral("Abrir") },
        // No mnemonic from the ampersand, and the tab does not split the title into a key column.
        { QStringLiteral("Boda & banquete\t2024"), QStringLiteral("Boda && banquete 2024") },
        { QStringLiteral("A&&B"), QStringLiteral("A&&&&B") },
    };
    QList<FolderContextMenu::Item> items;
    QStringList ran;
    for (const auto &entry : cases) {
        const QString title = entry.title;
        items.append(FolderContextMenu::Item { title, [&ran, title] { ran.append(title); } });
        items.append(FolderContextMenu::Item {});
    }
    std::unique_ptr<QMenu> menu(FolderContextMenu::build(items, nullptr));
    ASSERT_TRUE(menu);
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), items.size());
    for (qsizetype i = 0; i < std::ssize(cases); ++i) {
        SCOPED_TRACE(cases[i].title.toStdString());
        QAction *action = actions.at(2 * i);
        EXPECT_EQ(action->text(), cases[i].text);
        EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty());
        EXPECT_TRUE(actions.at(2 * i + 1)->isSeparator());
        action->trigger();
        EXPECT_EQ(ran.constLast(), cases[i].title);
    }
}
