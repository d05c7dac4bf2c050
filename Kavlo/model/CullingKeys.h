#pragma once

#include <QKeySequence>
#include <QString>

#include <memory>
#include <optional>

class QKeyEvent;

// The culling keys in the terms of the key table: the physical key (as the table's key codes
// name them), the modifier keys held, the character of the key without modifiers and whether it
// is an auto-repeat.
//
// This is the one place where the keys of the culling table and of the menus meet Qt's: Command
// is Ctrl, Option is Alt, Control is Meta, Shift is Shift; Delete (backwards) is Backspace,
// Forward Delete is Delete.
struct KeyPress
{
    enum class Code {
        none,
        returnKey,
        tab,
        space,
        deleteKey,
        escape,
        keypadEnter,
        home,
        forwardDelete,
        end,
        left,
        right,
        down,
        up,
        pageUp,
        pageDown,
        // The key in the place of S on the standard layout, whatever letter it types.
        sKey,
    };
    // Modifier bits, as the table names the keys.
    enum Modifier {
        shift = 0x20000,
        control = 0x40000,
        option = 0x80000,
        command = 0x100000,
    };

    Code code = Code::none;
    int modifiers = 0;
    // Lower-cased; empty when the key has no character.
    QString character;
    bool isRepeat = false;
    // The key was sent to a window other than the main window ("Kavlo").
    bool otherWindow = false;

    bool has(Modifier modifier) const { return (modifiers & modifier) != 0; }
};

namespace CullingKeys {

// The key of a Qt key event.
KeyPress fromEvent(const QKeyEvent &event);
// The key a name gives, as Qt names keys: "3", "Alt+4", "Right", "Shift+Tab", "Ctrl+A", "Space",
// "Escape", "Return", "Enter", "Home", "End", "Backspace", "Delete", letters. Nothing for a name
// it does not know.
std::optional<KeyPress> fromName(const QString &name, bool isRepeat = false);
// A Qt key event for a name (for tests and the probe); nothing for an unknown name.
std::unique_ptr<QKeyEvent> eventFromName(const QString &name, bool isRepeat = false);

// ---- Menu key equivalents --------------------------------------------------------------------

// A menu's key equivalent written with the key symbols ("⌥⌘R", "⇧⌘T", "⌘[", "⌃3", "⌘⌫", "⌘↑",
// "⌥⌘→", "⌘?", "⌘+"; a letter is its lower-case character) as the key the menu binds: ⌘ Ctrl,
// ⌥ Alt, ⇧ Shift, ⌃ Meta (the Super key), then moved to the nearest free combination when a
// desktop keeps it. Empty for a notation it cannot read.
QKeySequence menuSequence(const QString &keySymbols);
// Whether Linux desktops keep the combination for themselves: Ctrl+Alt+T (terminal),
// Ctrl+Alt+L (screen lock), Ctrl+Alt with an arrow, with or without Shift (workspaces), and
// Super with a digit.
bool isReservedByDesktop(QKeyCombination combination);
// How menus and help name a key: the modifiers as Ctrl, Alt, Mayús, Super, then the key
// ("Ctrl+Alt+Mayús+T", "Ctrl+Retroceso", "Ctrl+Derecha", "Ctrl+["). Empty for no key.
QString keyText(const QKeySequence &sequence);
// A text written with the key symbols ("⌘[  ⌘]", "⌥1 … ⌥5", "⇧ + flechas", "(⌘?)", "⌘clic") as
// menus and help name its keys: each run of modifier symbols with the key after it is named as
// the key table binds it ("Ctrl+[  Ctrl+]", "Alt+1 … Alt+5"); modifiers before a space or a word
// are named alone ("Mayús + flechas", "Ctrl+clic"); every other character is kept.
QString keysText(const QString &text);

// The key symbols of the turns ("Girar a la izquierda", "Girar a la derecha") wherever they are
// shown or bound. "Atrás" and "Adelante" keep Ctrl+[ and Ctrl+]; the turns take the same keys
// with Alt (Ctrl+Alt+[ and Ctrl+Alt+]), which no desktop keeps and no other item binds.
inline constexpr char rotateLeftKeys[] = "⌥⌘[";
inline constexpr char rotateRightKeys[] = "⌥⌘]";

} // namespace CullingKeys
