#include "model/CullingKeys.h"

#include <QKeyEvent>
#include <QStringList>

#include <array>
#include <utility>

namespace {

struct KeyRow
{
    Qt::Key qtKey;
    KeyPress::Code code;
    // Qt's name, the symbol of key equivalents, and the name menus show.
    const char *name;
    const char *symbol;
    const char *text;
};

// The table's physical keys and their Qt keys.
constexpr std::array<KeyRow, 16> keyRows { {
    { Qt::Key_Return, KeyPress::Code::returnKey, "Return", "↩", "Intro" },
    { Qt::Key_Enter, KeyPress::Code::keypadEnter, "Enter", "⌤", "Intro" },
    { Qt::Key_Tab, KeyPress::Code::tab, "Tab", "⇥", "Tab" },
    { Qt::Key_Backtab, KeyPress::Code::tab, "Backtab", "⇤", "Tab" },
    { Qt::Key_Space, KeyPress::Code::space, "Space", "␣", "Espacio" },
    { Qt::Key_Backspace, KeyPress::Code::deleteKey, "Backspace", "⌫", "Retroceso" },
    { Qt::Key_Delete, KeyPress::Code::forwardDelete, "Delete", "⌦", "Supr" },
    { Qt::Key_Escape, KeyPress::Code::escape, "Escape", "⎋", "Esc" },
    { Qt::Key_Home, KeyPress::Code::home, "Home", "↖", "Inicio" },
    { Qt::Key_End, KeyPress::Code::end, "End", "↘", "Fin" },
    { Qt::Key_Left, KeyPress::Code::left, "Left", "←", "Izquierda" },
    { Qt::Key_Right, KeyPress::Code::right, "Right", "→", "Derecha" },
    { Qt::Key_Down, KeyPress::Code::down, "Down", "↓", "Abajo" },
    { Qt::Key_Up, KeyPress::Code::up, "Up", "↑", "Arriba" },
    { Qt::Key_PageUp, KeyPress::Code::pageUp, "PgUp", "⇞", "RePág" },
    { Qt::Key_PageDown, KeyPress::Code::pageDown, "PgDown", "⇟", "AvPág" },
} };

struct ModifierRow
{
    Qt::KeyboardModifier qtModifier;
    KeyPress::Modifier modifier;
    // Qt's name, the symbol of key equivalents, and the name menus show.
    const char *name;
    const char *symbol;
    const char *text;
};

// In the order menus name them.
constexpr std::array<ModifierRow, 4> modifierRows { {
    { Qt::ControlModifier, KeyPress::command, "Ctrl", "⌘", "Ctrl" },
    { Qt::AltModifier, KeyPress::option, "Alt", "⌥", "Alt" },
    { Qt::ShiftModifier, KeyPress::shift, "Shift", "⇧", "Mayús" },
    { Qt::MetaModifier, KeyPress::control, "Meta", "⌃", "Super" },
} };

bool isArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

bool isDigit(int key)
{
    return key >= Qt::Key_0 && key <= Qt::Key_9;
}

// The keyboard code that X11 and Wayland report for the key in the place of S on the standard
// layout (the kernel's KEY_S, 31, plus 8), whatever letter the user's layout puts there.
constexpr quint32 kScanCodeS = 39;

// The compare table's S key is a place on the keyboard, not a letter. An event without a native
// code (one the program made) names it by its Qt key.
bool isSKey(int key, quint32 scanCode)
{
    return scanCode != 0 ? scanCode == kScanCodeS : key == Qt::Key_S;
}

// The combinations Linux desktops keep for themselves, and the nearest free one for each: a
// terminal (Ctrl+Alt+T) and the screen lock (Ctrl+Alt+L) gain Shift; the workspace keys
// (Ctrl+Alt with an arrow, and with Shift as well) lose Alt; Super with a digit (the dock's
// applications) becomes Ctrl+Shift with that digit. None of the results is kept by a desktop or
// is the equivalent of another menu item.
QKeyCombination movedOffDesktop(QKeyCombination combination)
{
    Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    const Qt::Key key = combination.key();
    if (modifiers.testFlag(Qt::MetaModifier) && isDigit(key)) {
        modifiers &= ~Qt::MetaModifier;
        modifiers |= Qt::ControlModifier | Qt::ShiftModifier;
    } else if (CullingKeys::isReservedByDesktop(combination) && isArrow(key)) {
        modifiers &= ~Qt::AltModifier;
    } else if (CullingKeys::isReservedByDesktop(combination)) {
        modifiers |= Qt::ShiftModifier;
    }
    return QKeyCombination(modifiers, key);
}

// The key of one character of the key symbols: a key symbol, a letter, a digit or a
// printable sign; nothing otherwise.
std::optional<Qt::Key> keyOfSymbol(const QString &symbol)
{
    for (const KeyRow &row : keyRows) {
        if (symbol == QString::fromUtf8(row.symbol))
            return row.qtKey;
    }
    if (symbol.size() != 1)
        return std::nullopt;
    const QChar c = symbol.at(0).toUpper();
    if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
        return std::nullopt;
    // Qt's codes of the printable ASCII keys are their upper-case characters.
    return Qt::Key(c.unicode());
}

// The character of a key without modifiers: digits and letters by the key itself (Alt+4 is
// still the 4 key), others from the event's text.
QString characterOf(int key, const QString &text)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar('0' + (key - Qt::Key_0)));
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar('a' + (key - Qt::Key_A)));
    return text.toLower();
}

KeyPress keyPressOf(int key, Qt::KeyboardModifiers qtModifiers, const QString &text, bool isRepeat,
    quint32 scanCode = 0)
{
    KeyPress press;
    for (const KeyRow &row : keyRows) {
        if (row.qtKey == key)
            press.code = row.code;
    }
    if (isSKey(key, scanCode))
        press.code = KeyPress::Code::sKey;
    for (const ModifierRow &row : modifierRows) {
        if (qtModifiers.testFlag(row.qtModifier))
            press.modifiers |= row.modifier;
    }
    // Qt reports Shift+Tab as Backtab, sometimes without the Shift flag.
    if (key == Qt::Key_Backtab)
        press.modifiers |= KeyPress::shift;
    if (press.code == KeyPress::Code::none || press.code == KeyPress::Code::sKey)
        press.character = characterOf(key, text);
    press.isRepeat = isRepeat;
    return press;
}

std::optional<std::pair<int, Qt::KeyboardModifiers>> parseName(const QString &name)
{
    const QStringList parts = name.split(QLatin1Char('+'));
    if (parts.isEmpty() || parts.last().isEmpty())
        return std::nullopt;
    Qt::KeyboardModifiers modifiers;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        bool known = false;
        for (const ModifierRow &row : modifierRows) {
            if (parts.at(i).compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0) {
                modifiers |= row.qtModifier;
                known = true;
            }
        }
        if (!known)
            return std::nullopt;
    }
    const QString keyName = parts.last();
    for (const KeyRow &row : keyRows) {
        if (keyName.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return std::pair<int, Qt::KeyboardModifiers>(row.qtKey, modifiers);
    }
    if (keyName.size() == 1) {
        const QChar c = keyName.at(0).toUpper();
        if (c.isDigit())
            return std::pair<int, Qt::KeyboardModifiers>(
                Qt::Key_0 + (c.unicode() - '0'), modifiers);
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            return std::pair<int, Qt::KeyboardModifiers>(
                Qt::Key_A + (c.unicode() - 'A'), modifiers);
        return std::pair<int, Qt::KeyboardModifiers>(c.unicode(), modifiers);
    }
    return std::nullopt;
}

} // namespace

namespace CullingKeys {

KeyPress fromEvent(const QKeyEvent &event)
{
    return keyPressOf(
        event.key(), event.modifiers(), event.text(), event.isAutoRepeat(), event.nativeScanCode());
}

std::optional<KeyPress> fromName(const QString &name, bool isRepeat)
{
    const auto parsed = parseName(name);
    if (!parsed)
        return std::nullopt;
    const QString text = parsed->first < 0x80 && parsed->first >= 0x20
        ? QString(QChar(parsed->first)).toLower()
        : QString();
    return keyPressOf(parsed->first, parsed->second, text, isRepeat);
}

std::unique_ptr<QKeyEvent> eventFromName(const QString &name, bool isRepeat)
{
    const auto parsed = parseName(name);
    if (!parsed)
        return nullptr;
    const int key = parsed->first;
    QString text;
    if (key >= 0x20 && key < 0x80)
        text = QString(QChar(key)).toLower();
    return std::make_unique<QKeyEvent>(QEvent::KeyPress, key, parsed->second, text, isRepeat);
}

bool isReservedByDesktop(QKeyCombination combination)
{
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    const int key = combination.key();
    if (modifiers.testFlag(Qt::MetaModifier))
        return isDigit(key);
    if (!modifiers.testFlag(Qt::ControlModifier) || !modifiers.testFlag(Qt::AltModifier))
        return false;
    if (isArrow(key))
        return true;
    return !modifiers.testFlag(Qt::ShiftModifier) && (key == Qt::Key_T || key == Qt::Key_L);
}

QKeySequence menuSequence(const QString &keySymbols)
{
    Qt::KeyboardModifiers modifiers;
    qsizetype at = 0;
    for (;;) {
        bool found = false;
        for (const ModifierRow &row : modifierRows) {
            const QString symbol = QString::fromUtf8(row.symbol);
            if (keySymbols.mid(at, symbol.size()) == symbol) {
                modifiers |= row.qtModifier;
                at += symbol.size();
                found = true;
            }
        }
        if (!found)
            break;
    }
    const std::optional<Qt::Key> key = keyOfSymbol(keySymbols.mid(at));
    if (!key)
        return QKeySequence();
    return QKeySequence(movedOffDesktop(QKeyCombination(modifiers, *key)));
}

QString keyText(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return QString();
    const QKeyCombination combination = sequence[0];
    QStringList parts;
    for (const ModifierRow &row : modifierRows) {
        if (combination.keyboardModifiers().testFlag(row.qtModifier))
            parts.append(QString::fromUtf8(row.text));
    }
    const int key = combination.key();
    QString name;
    for (const KeyRow &row : keyRows) {
        if (row.qtKey == key)
            name = QString::fromUtf8(row.text);
    }
    if (name.isEmpty() && key > 0x20 && key < 0x7f)
        name = QString(QChar(key));
    if (name.isEmpty())
        name = QKeySequence(key).toString(QKeySequence::NativeText);
    parts.append(name);
    return parts.join(QLatin1Char('+'));
}

QString keysText(const QString &text)
{
    const auto modifierAt = [&text](qsizetype at) -> const ModifierRow * {
        for (const ModifierRow &row : modifierRows) {
            if (text.at(at) == QString::fromUtf8(row.symbol).at(0))
                return &row;
        }
        return nullptr;
    };
    QString result;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && modifierAt(end))
            ++end;
        if (end == at) {
            result += text.at(at++);
            continue;
        }
        const QString modifiers = text.mid(at, end - at);
        const bool wordFollows
            = end + 1 < text.size() && text.at(end).isLetter() && text.at(end + 1).isLetter();
        if (end < text.size() && !wordFollows && !text.at(end).isSpace()) {
            // The minus sign of "⌘−" is the minus key.
            const QChar key = text.at(end) == QChar(0x2212) ? QLatin1Char('-') : text.at(end);
            const QKeySequence sequence = menuSequence(modifiers + key);
            if (!sequence.isEmpty()) {
                result += keyText(sequence);
                at = end + 1;
                continue;
            }
        }
        QStringList names;
        for (const ModifierRow &row : modifierRows) {
            if (modifiers.contains(QString::fromUtf8(row.symbol)))
                names.append(QString::fromUtf8(row.text));
        }
        result += names.join(QLatin1Char('+'));
        if (wordFollows)
            result += QLatin1Char('+');
        at = end;
    }
    return result;
}

} // namespace CullingKeys
