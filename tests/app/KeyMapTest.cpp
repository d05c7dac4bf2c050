// The key table for the menus: menu key equivalents as Linux keys, moved off the
// combinations desktops keep, and the text menus show for them.

#include "support/Tools.h"

#include "model/CullingKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>

#include <gtest/gtest.h>

#include <utility>

// Runs tables of menu notation through CullingKeys and compares the result with literal
// expectations. A notation is first parsed into a key sequence, which is checked against the
// reserved combinations and then turned into its Spanish text; running prose takes a separate call
// that replaces the symbols in place. The last test asks the probe program for the same mapping,
// so its output has to agree with the tables. The tests share no state and can run in any order.
TEST(KeyMap, KeySymbolsBecomeLinuxKeys)
{
    struct Case
    {
        const char *symbols;
        QKeyCombination key;
        const char *text;
    };
    // The literals are UTF-8 and the text column is Spanish: ⇧⌘t must bind Ctrl+Shift+T but read
    // "Ctrl+Mayús+T".
    const Case cases[] = {
        { "⌘k", Qt::CTRL | Qt::Key_K, "Ctrl+K" },
        { "⇧⌘t", Qt::CTRL | Qt::SHIFT | Qt::Key_T, "Ctrl+Mayús+T" },
        { "⌥⌘r", Qt::CTRL | Qt::ALT | Qt::Key_R, "Ctrl+Alt+R" },
        { "⌘[", Qt::CTRL | Qt::Key_BracketLeft, "Ctrl+[" },
        { "⌘]", Qt::CTRL | Qt::Key_BracketRight, "Ctrl+]" },
        { "⌘↑", Qt::CTRL | Qt::Key_Up, "Ctrl+Arriba" },
        { "⌘⌫", Qt::CTRL | Qt::Key_Backspace, "Ctrl+Retroceso" },
        { "⌘?", Qt::CTRL | Qt::Key_Question, "Ctrl+?" },
        { "⌘+", Qt::CTRL | Qt::Key_Plus, "Ctrl++" },
        { "⌘-", Qt::CTRL | Qt::Key_Minus, "Ctrl+-" },
        { "⌘,", Qt::CTRL | Qt::Key_Comma, "Ctrl+," },
        { "⌘3", Qt::CTRL | Qt::Key_3, "Ctrl+3" },
        { "⌥⌘0", Qt::CTRL | Qt::ALT | Qt::Key_0, "Ctrl+Alt+0" },
        { "⌃⌘s", Qt::CTRL | Qt::META | Qt::Key_S, "Ctrl+Super+S" },
        // Kept by the desktops, moved to the nearest free combination.
        { "⌥⌘t", Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_T, "Ctrl+Alt+Mayús+T" },
        { "⌥⌘l", Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_L, "Ctrl+Alt+Mayús+L" },
        { "⌥⌘→", Qt::CTRL | Qt::Key_Right, "Ctrl+Derecha" },
        { "⌥⌘←", Qt::CTRL | Qt::Key_Left, "Ctrl+Izquierda" },
        { "⇧⌥⌘→", Qt::CTRL | Qt::SHIFT | Qt::Key_Right, "Ctrl+Mayús+Derecha" },
        { "⌃1", Qt::CTRL | Qt::SHIFT | Qt::Key_1, "Ctrl+Mayús+1" },
        { "⌃0", Qt::CTRL | Qt::SHIFT | Qt::Key_0, "Ctrl+Mayús+0" },
        { "⌃8", Qt::CTRL | Qt::SHIFT | Qt::Key_8, "Ctrl+Mayús+8" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.symbols);
        const QKeySequence key = CullingKeys::menuSequence(QString::fromUtf8(c.symbols));
        // The checks below look only at key[0], so a sequence with further keys would otherwise
        // pass with those untested. A failure here ends the whole test, leaving later rows
        // unchecked.
        ASSERT_EQ(key.count(), 1);
        EXPECT_EQ(key[0], c.key);
        // Checked on the result, not the notation: ⌥⌘t read literally is Ctrl+Alt+T, which is
        // reserved, so Shift is added.
        EXPECT_FALSE(CullingKeys::isReservedByDesktop(key[0]));
        EXPECT_EQ(CullingKeys::keyText(key), QString::fromUtf8(c.text));
    }
}

TEST(KeyMap, TheDesktopsCombinationsAreKnown)
{
    struct Case
    {
        QKeyCombination key;
        bool reserved;
    };
    // Shift frees a letter but not an arrow: Ctrl+Alt+Shift+T is available while
    // Ctrl+Alt+Shift+Right is still reserved. That is why ⇧⌥⌘→ drops Alt and becomes
    // Ctrl+Shift+Right.
    const Case cases[] = {
        { Qt::CTRL | Qt::ALT | Qt::Key_T, true },
        { Qt::CTRL | Qt::ALT | Qt::Key_L, true },
        { Qt::CTRL | Qt::ALT | Qt::Key_Left, true },
        { Qt::CTRL | Qt::ALT | Qt::Key_Down, true },
        { Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Right, true },
        { Qt::META | Qt::Key_1, true },
        { Qt::META | Qt::SHIFT | Qt::Key_9, true },
        { Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_T, false },
        { Qt::CTRL | Qt::ALT | Qt::Key_R, false },
        { Qt::CTRL | Qt::Key_Right, false },
        { Qt::CTRL | Qt::META | Qt::Key_S, false },
        { Qt::ALT | Qt::Key_3, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        EXPECT_EQ(CullingKeys::isReservedByDesktop(c.key), c.reserved);
    }
}

TEST(KeyMap, UnreadableNotationGivesNoKey)
{
    // In order: nothing at all, a modifier without a key, two letters, a letter outside ASCII, and
    // a control character.
    for (const char *symbols : { "", "⌘", "⌘ab", "⌘é", "⌘\t" }) {
        SCOPED_TRACE(symbols);
        EXPECT_TRUE(CullingKeys::menuSequence(QString::fromUtf8(symbols)).isEmpty());
    }
    // An empty sequence gives empty text, not a placeholder.
    EXPECT_TRUE(CullingKeys::keyText(QKeySequence()).isEmpty());
}

TEST(KeyMap, TextsWithKeySymbolsNameEachKeyAsItIsBound)
{
    // Unlike a menu key, a modifier here may stand before a word or alone: ⌘clic becomes
    // "Ctrl+clic" and a lone ⌥ becomes "Alt". Spacing and other text stay, ↩ without a modifier is
    // left as it is, and the typographic minus in ⌘− becomes a plain hyphen.
    const std::pair<const char *, const char *> cases[] = {
        { "⌘[  ⌘]", "Ctrl+[  Ctrl+]" },
        { "⌘[ · ⌘]", "Ctrl+[ · Ctrl+]" },
        { "⌥1 … ⌥5", "Alt+1 … Alt+5" },
        { "Estrellas (⌥1–5).", "Estrellas (Alt+1–5)." },
        { "⇧ + flechas", "Mayús + flechas" },
        { "Clic · ⌘clic · ⇧clic", "Clic · Ctrl+clic · Mayús+clic" },
        { "Ajustes (⌘?)", "Ajustes (Ctrl+?)" },
        { "⌥⌘E", "Ctrl+Alt+E" },
        { "⌘A · ⇧⌘A · ⇧⌘I", "Ctrl+A · Ctrl+Mayús+A · Ctrl+Mayús+I" },
        // Moved off the combinations desktops keep, as the menus bind them.
        { "⌃1 … ⌃8", "Ctrl+Mayús+1 … Ctrl+Mayús+8" },
        { "⌥⌘← · ⌥⌘→", "Ctrl+Izquierda · Ctrl+Derecha" },
        { "⌘+ · ⌘−", "Ctrl++ · Ctrl+-" },
        { "⌘⌫", "Ctrl+Retroceso" },
        { "con ⌥ pulsada", "con Alt pulsada" },
        { "Sin teclas ↩", "Sin teclas ↩" },
    };
    for (const auto &[symbols, text] : cases)
        EXPECT_EQ(CullingKeys::keysText(QString::fromUtf8(symbols)), QString::fromUtf8(text))
            << symbols;
}

TEST(KeyMap, TheProbeNamesTheKeysOfTheMenus)
{
    const ToolResult result
        = runProbe({ QStringLiteral("keymap"), QStringLiteral("⌥⌘l"), QStringLiteral("⌃5") });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonArray keys = QJsonDocument::fromJson(result.out).array();
    // Output that is not a JSON array parses as an empty one and stops here.
    ASSERT_EQ(keys.size(), 2);
    // "key" holds the untranslated name with Shift, "text" the Spanish one with Mayús.
    EXPECT_EQ(keys.at(0)[QStringLiteral("key")].toString(), QStringLiteral("Ctrl+Alt+Shift+L"));
    EXPECT_EQ(keys.at(0)[QStringLiteral("text")].toString(), QStringLiteral("Ctrl+Alt+Mayús+L"));
    EXPECT_EQ(keys.at(1)[QStringLiteral("key")].toString(), QStringLiteral("Ctrl+Shift+5"));
    // Notation that gives no key is reported through the exit code.
    EXPECT_EQ(runProbe({ QStringLiteral("keymap"), QStringLiteral("⌘") }).exitCode, 2);
}
