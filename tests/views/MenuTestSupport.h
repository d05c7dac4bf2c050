#pragma once

#include <QAction>
#include <QMenu>
#include <QStringList>

// A menu as lines of text: one per entry, submenus indented by two spaces under "Title >",
// separators as "---", a section as "== Title ==", a disabled entry followed by " (off)".
inline QStringList menuLines(const QMenu &menu, const QString &indent = QString())
{
    QStringList lines;
    for (QAction *action : menu.actions()) {
        if (action->isSeparator()) {
            lines.append(indent
                + (action->text().isEmpty()
                        ? QStringLiteral("---")
                        : QStringLiteral("== ") + action->text() + QStringLiteral(" ==")));
            continue;
        }
        QString line = indent + action->text();
        if (action->menu())
            line += QStringLiteral(" >");
        if (!action->isEnabled())
            line += QStringLiteral(" (off)");
        lines.append(line);
        if (action->menu())
            lines += menuLines(*action->menu(), indent + QStringLiteral("  "));
    }
    return lines;
}

// The entry with this text (menu text, "&" doubled as shown); null when there is none.
inline QAction *menuEntry(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The submenu with this title; null when there is none.
inline QMenu *submenu(const QMenu &menu, const QString &title)
{
    QAction *action = menuEntry(menu, title);
    return action ? action->menu() : nullptr;
}
