#include "model/CullingKeys.h"

#include <QKeyEvent>

#include <array>
#include <utility>

namespace {

struct KeyRow
{
    Qt::Key qtKey;
    KeyPress::Code code;
    const char *name;
};

// The table's physical keys and their Qt keys (and Qt's names for them).
constexpr std::array<KeyRow, 14> keyRows{{
    {Qt::Key_Return, KeyPress::Code::returnKey, "Return"},
    {Qt::Key_Enter, KeyPress::Code::keypadEnter, "Enter"},
    {Qt::Key_Tab, KeyPress::Code::tab, "Tab"},
    {Qt::Key_Backtab, KeyPress::Code::tab, "Backtab"},
    {Qt::Key_Space, KeyPress::Code::space, "Space"},
    {Qt::Key_Backspace, KeyPress::Code::deleteKey, "Backspace"},
    {Qt::Key_Delete, KeyPress::Code::forwardDelete, "Delete"},
    {Qt::Key_Escape, KeyPress::Code::escape, "Escape"},
    {Qt::Key_Home, KeyPress::Code::home, "Home"},
    {Qt::Key_End, KeyPress::Code::end, "End"},
    {Qt::Key_Left, KeyPress::Code::left, "Left"},
    {Qt::Key_Right, KeyPress::Code::right, "Right"},
    {Qt::Key_Down, KeyPress::Code::down, "Down"},
    {Qt::Key_Up, KeyPress::Code::up, "Up"},
}};

struct ModifierRow
{
    Qt::KeyboardModifier qtModifier;
    KeyPress::Modifier modifier;
    const char *name;
};

constexpr std::array<ModifierRow, 4> modifierRows{{
    {Qt::ControlModifier, KeyPress::command, "Ctrl"},
    {Qt::AltModifier, KeyPress::option, "Alt"},
    {Qt::ShiftModifier, KeyPress::shift, "Shift"},
    {Qt::MetaModifier, KeyPress::control, "Meta"},
}};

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

KeyPress keyPressOf(int key, Qt::KeyboardModifiers qtModifiers, const QString &text,
                    bool isRepeat)
{
    KeyPress press;
    for (const KeyRow &row : keyRows) {
        if (row.qtKey == key)
            press.code = row.code;
    }
    if (key == Qt::Key_S)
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
            return std::pair<int, Qt::KeyboardModifiers>(Qt::Key_0 + (c.unicode() - '0'),
                                                         modifiers);
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            return std::pair<int, Qt::KeyboardModifiers>(Qt::Key_A + (c.unicode() - 'A'),
                                                         modifiers);
        return std::pair<int, Qt::KeyboardModifiers>(c.unicode(), modifiers);
    }
    return std::nullopt;
}

} // namespace

namespace CullingKeys {

KeyPress fromEvent(const QKeyEvent &event)
{
    return keyPressOf(event.key(), event.modifiers(), event.text(), event.isAutoRepeat());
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

} // namespace CullingKeys
