#pragma once

#include <QList>
#include <QString>

#include <functional>

class AppState;

// The sixteen functions of the function palette as the state stands: symbol, title, the
// shortcut shown under the title, whether there is something to work on, and what the tile
// does (each opens its function's sheet, or does nothing when the function's own conditions
// fail).
struct LauncherItem
{
    QString icon;
    QString title;
    QString hint;
    bool enabled = false;
    std::function<void()> action;
};

QList<LauncherItem> launcherItems(AppState &state);

// A design shortcut ("⇧⌘E") as the Linux keys say it ("Ctrl+Mayús+E").
QString linuxShortcutText(const QString &designKeys);
