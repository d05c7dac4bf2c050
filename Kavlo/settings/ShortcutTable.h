#pragma once

#include <QList>
#include <QString>

// One line of the shortcuts reference: what the user presses or does, and what it does.
struct ShortcutRow
{
    QString keys;
    QString description;

    bool operator==(const ShortcutRow &) const = default;
};

// A titled group of lines.
struct ShortcutGroup
{
    QString title;
    QList<ShortcutRow> rows;

    bool operator==(const ShortcutGroup &) const = default;
};

// The keyboard shortcuts and mouse gestures of the application as the shortcuts pane lists them:
// eight groups in a fixed order. The key texts name each key as the key table binds it
// (CullingKeys::keysText: "Ctrl+[  Ctrl+]", "Mayús + flechas"); words and separators are kept.
// The table only describes the bindings, which belong to the menus and the culling keys.
const QList<ShortcutGroup> &shortcutGroups();
