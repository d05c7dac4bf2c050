/*
 * Turns a menu bar into text a test can compare, and finds one of its items by titles. Both walk
 * the tree of actions recursively and pass titles through displayed, so a path is spelled the way
 * the dump prints it. The dump appends to one shared list of lines, depth first, and joins it at
 * the end.
 */
#include "MenuDump.h"

#include "app/MenuBuilder.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

namespace {

void dumpMenu(const QMenu &menu, int level, QStringList &lines)
{
    const QString indent(level * 2, QLatin1Char(' '));
    const QList<QAction *> actions = menu.actions();
    for (const QAction *action : actions) {
        if (action->isSeparator()) {
            lines.append(indent + QStringLiteral("----"));
            continue;
        }
        QString line = indent + MenuDump::displayed(MenuBuilder::titleOf(action));
        if (action->menu())
            line += QStringLiteral(" >");
        const QString keyText = MenuBuilder::keyTextOf(action);
        if (!action->shortcut().isEmpty())
            line += QStringLiteral(" | key ") + keyText;
        else if (!keyText.isEmpty())
            line += QStringLiteral(" | shows ") + keyText;
        if (action->isCheckable()) {
            // A checkable item with no group, or in a group that is not exclusive, counts as a
            // toggle.
            const bool picker = action->actionGroup() && action->actionGroup()->isExclusive();
            if (picker)
                line += action->isChecked() ? QStringLiteral(" | picked")
                                            : QStringLiteral(" | not picked");
            else
                line += action->isChecked() ? QStringLiteral(" | checked")
                                            : QStringLiteral(" | unchecked");
        }
        if (!action->isEnabled())
            line += QStringLiteral(" | disabled");
        // Appended before the recursion, so a submenu's title stands above its own items.
        lines.append(line);
        if (action->menu())
            dumpMenu(*action->menu(), level + 1, lines);
    }
}

// Takes the path by value and removes one title per level, so it must hold at least one. When
// titles remain, a match without a submenu is passed over and the search goes on among its
// siblings.
QAction *findIn(const QList<QAction *> &actions, QStringList path)
{
    const QString first = path.takeFirst();
    for (QAction *action : actions) {
        if (action->isSeparator() || MenuDump::displayed(MenuBuilder::titleOf(action)) != first)
            continue;
        if (path.isEmpty())
            return action;
        if (action->menu())
            return findIn(action->menu()->actions(), path);
    }
    return nullptr;
}

} // namespace

namespace MenuDump {

QString dump(const QMenuBar &bar)
{
    QStringList lines;
    const QList<QAction *> menus = bar.actions();
    for (const QAction *action : menus) {
        QString line = displayed(action->text());
        if (!action->isEnabled())
            line += QStringLiteral(" | disabled");
        lines.append(line);
        if (action->menu())
            dumpMenu(*action->menu(), 1, lines);
    }
    // The last line ends in a newline too, so an empty bar gives a single newline.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QAction *find(const QMenuBar &bar, const QString &path)
{
    return findIn(bar.actions(), path.split(QLatin1Char('/')));
}

QString displayed(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            // A pair gives one "&" and skips its second half; a lone mark is dropped, even at the
            // end. "&Abrir" gives "Abrir", "A && B" gives "A & B" and "&&&x" gives "&x".
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                shown += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        shown += text.at(i);
    }
    return shown;
}

} // namespace MenuDump
