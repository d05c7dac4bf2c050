// The shortcuts pane: the eight groups of the table in order, their lines as the pane shows them
// (keys named as the key table binds them), and the same table through the probe.

#include "support/Tools.h"

#include "model/CullingKeys.h"
#include "settings/ShortcutTable.h"
#include "settings/ui/ShortcutsSettings.h"
#include "views/common/ControlColors.h"
#include "views/common/SettingsHeader.h"
#include "views/common/SSection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Returns the first group with exactly this title, or null, which callers assert on before use.
// The pointer leads into the table's own list and is not owned by the caller.
const ShortcutGroup *group(const QString &title)
{
    const QList<ShortcutGroup> &groups = shortcutGroups();
    for (const ShortcutGroup &each : groups) {
        if (each.title == title)
            return &each;
    }
    return nullptr;
}

// The lines of a section as the pane draws them.
QList<QWidget *> lines(const SSection &section)
{
    QList<QWidget *> found;
    const QLayout *layout = section.content()->layout();
    // A section without a layout gives an empty list, because the condition tests the pointer
    // before count() is called.
    for (int i = 0; layout && i < layout->count(); ++i) {
        // Spacers and nested layouts have no widget and are skipped, so stretch added to the
        // layout does not upset the comparison with the number of rows.
        if (QWidget *widget = layout->itemAt(i)->widget())
            found.append(widget);
    }
    return found;
}

} // namespace

// The table is checked first against fixed titles and sizes, then the pane against the table, so a
// failure tells whether the data or its drawing changed.
TEST(ShortcutsPane, EightGroupsInOrderWithTheirLines)
{
    // The position matters as well as the count. Adding a row to a group means changing its number
    // here and the total below.
    const QList<std::pair<QString, int>> expected {
        { QStringLiteral("Navegar"), 6 },
        { QStringLiteral("Comparar"), 6 },
        { QStringLiteral("Marcar"), 9 },
        { QStringLiteral("Seleccionar"), 5 },
        { QStringLiteral("Buscar"), 3 },
        { QStringLiteral("Archivos"), 17 },
        { QStringLiteral("Ir y ver"), 6 },
        { QStringLiteral("Ventana"), 10 },
    };
    const QList<ShortcutGroup> &groups = shortcutGroups();
    // Fatal, because the loop indexes both lists with the same counter.
    ASSERT_EQ(groups.size(), expected.size());
    int total = 0;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(expected.at(i).first.toStdString());
        EXPECT_EQ(groups.at(i).title, expected.at(i).first);
        EXPECT_EQ(groups.at(i).rows.size(), expected.at(i).second);
        total += int(groups.at(i).rows.size());
    }
    // 6 + 6 + 9 + 5 + 3 + 17 + 6 + 10 = 62.
    EXPECT_EQ(total, 62);

    // The pane: one section per group, titled with it and without a symbol of its own.
    ShortcutsSettings pane;
    const QList<SSection *> sections = pane.sections();
    ASSERT_EQ(sections.size(), groups.size());
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const ShortcutGroup &shown = groups.at(i);
        SCOPED_TRACE(shown.title.toStdString());
        EXPECT_EQ(sections.at(i)->header()->title(), shown.title);
        // The expected symbol is looked up from the title alone, so a section given a different
        // one would fail.
        EXPECT_EQ(sections.at(i)->header()->symbol(), SettingsHeader::symbolFor(shown.title));
        const QList<QWidget *> drawn = lines(*sections.at(i));
        ASSERT_EQ(drawn.size(), shown.rows.size());
        for (qsizetype row = 0; row < drawn.size(); ++row) {
            // The labels are found by object name, so these two names are part of what the pane
            // must keep. findChild() returns null when one is missing, hence the assertion before
            // they are used.
            const auto *keys = drawn.at(row)->findChild<QLabel *>(QStringLiteral("ShortcutKeys"));
            const auto *description
                = drawn.at(row)->findChild<QLabel *>(QStringLiteral("ShortcutDescription"));
            ASSERT_TRUE(keys && description);
            EXPECT_EQ(keys->text(), shown.rows.at(row).keys);
            // A QLabel guesses the format by default; plain text keeps key names from ever being
            // read as markup.
            EXPECT_EQ(keys->textFormat(), Qt::PlainText);
            EXPECT_EQ(description->text(), shown.rows.at(row).description);
            EXPECT_EQ(description->palette().color(QPalette::WindowText), secondaryTextColor());
            // The key cap at the leading edge, the description at the trailing edge.
            EXPECT_LT(drawn.at(row)->layout()->indexOf(keys),
                drawn.at(row)->layout()->indexOf(description));
        }
    }
}

TEST(ShortcutsPane, EscIsListedTwiceEachWithItsOwnDescription)
{
    const ShortcutGroup *navigate = group(QStringLiteral("Navegar"));
    const ShortcutGroup *compare = group(QStringLiteral("Comparar"));
    ASSERT_TRUE(navigate && compare);
    // Rows are addressed from zero, so this is the third line of the group. Inserting a line above
    // it breaks the test even if the text is unchanged.
    EXPECT_EQ(navigate->rows.at(2),
        (ShortcutRow {
            QStringLiteral("Esc"), QStringLiteral("Volver a miniaturas / deseleccionar") }));
    EXPECT_EQ(compare->rows.at(5),
        (ShortcutRow { QStringLiteral("Esc"), QStringLiteral("Salir de la comparación") }));
    int escRows = 0;
    const QList<ShortcutGroup> &groups = shortcutGroups();
    for (const ShortcutGroup &each : groups) {
        // Only a row whose whole key text is "Esc" counts. The search row that mentions Esc in its
        // description does not.
        for (const ShortcutRow &row : each.rows)
            escRows += row.keys == QLatin1String("Esc") ? 1 : 0;
    }
    EXPECT_EQ(escRows, 2);
}

// The square brackets serve two pairs of commands, and this keeps the plain Ctrl pair on folders
// and the Ctrl+Alt pair on turns.
TEST(ShortcutsPane, FoldersAndTurnsShowTheirBracketKeys)
{
    const ShortcutGroup *goAndView = group(QStringLiteral("Ir y ver"));
    const ShortcutGroup *mark = group(QStringLiteral("Marcar"));
    ASSERT_TRUE(goAndView && mark);
    // Two spaces between the keys, no middle dot.
    EXPECT_EQ(goAndView->rows.at(2),
        (ShortcutRow {
            QStringLiteral("Ctrl+[  Ctrl+]"), QStringLiteral("Carpeta anterior · siguiente") }));
    // The turns as the menus bind them: Ctrl+[ and Ctrl+] belong to the folder history.
    const QString turns = CullingKeys::keyText(CullingKeys::menuSequence(
                              QString::fromUtf8(CullingKeys::rotateLeftKeys)))
        + QStringLiteral(" · ")
        + CullingKeys::keyText(
            CullingKeys::menuSequence(QString::fromUtf8(CullingKeys::rotateRightKeys)));
    // The text derived from the key constants is pinned to a literal before it is compared with
    // the row. Otherwise constants and table could change together unnoticed.
    EXPECT_EQ(turns, QStringLiteral("Ctrl+Alt+[ · Ctrl+Alt+]"));
    EXPECT_EQ(mark->rows.at(3),
        (ShortcutRow { turns, QStringLiteral("Girar a la izquierda · a la derecha") }));
}

TEST(ShortcutsPane, KeysAreNamedAsTheKeyTableBindsThem)
{
    // The texts are UTF-8 literals, converted with fromUtf8() at the comparison; row counts from
    // zero within the group.
    struct Case
    {
        const char *group;
        int row;
        const char *keys;
        const char *description;
    };
    // A sample of rows, chosen by position: it covers ranges, arrows, gestures, named keys such as
    // "Retroceso", and keys that are themselves a plus, a minus or a comma.
    const Case cases[] = {
        { "Navegar", 0, "← → ↑ ↓", "Moverse entre imágenes" },
        { "Navegar", 4, "Z · clic en la imagen", "Zoom (ajustar ↔ 100 % en ese punto)" },
        { "Marcar", 0, "1 … 8", "Poner color (otra vez: quitar)" },
        { "Marcar", 2, "Ctrl+1 … Ctrl+5", "Estrellas (Ctrl+0 las quita)" },
        { "Marcar", 8, "Ctrl+Izquierda · Ctrl+Derecha",
            "En Datos IPTC: guardar e ir a la anterior · siguiente" },
        { "Seleccionar", 0, "Clic · Ctrl+clic · Mayús+clic", "Una · añadir/quitar · rango" },
        { "Seleccionar", 1, "Mayús + flechas", "Ampliar la selección" },
        { "Seleccionar", 2, "Ctrl+A · Ctrl+Mayús+A · Ctrl+Mayús+I", "Todo · nada · invertir" },
        { "Seleccionar", 3, "Ctrl+Mayús+1 … Ctrl+Mayús+8",
            "Añadir a la selección las de ese color" },
        { "Buscar", 0, "Ctrl+F", "Búsqueda rápida (Esc la borra, ↩ vuelve a las imágenes)" },
        { "Archivos", 5, "Ctrl+R", "Mostrar en el gestor de archivos" },
        { "Archivos", 7, "Ctrl+Alt+Mayús+T", "Sincronizar la hora de las cámaras" },
        { "Archivos", 16, "Ctrl+Retroceso", "Mover a la Papelera" },
        { "Ir y ver", 1, "Ctrl+Mayús+Derecha", "Siguiente sin marcar" },
        { "Ir y ver", 4, "Ctrl++ · Ctrl+-", "Miniaturas más grandes / pequeñas (en grande: zoom)" },
        // The view menu's fit and 100 %: Ctrl+0 and Ctrl+1 set ratings.
        { "Ir y ver", 5, "Ctrl+Alt+0 · Ctrl+Alt+1", "Ajustar a la ventana · 100 %" },
        { "Ventana", 5, "Ctrl+Super+S", "Columna de carpetas" },
        { "Ventana", 9, "Ctrl+,", "Ajustes" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.group) + ' ' + std::to_string(c.row));
        const ShortcutGroup *shown = group(QString::fromUtf8(c.group));
        ASSERT_TRUE(shown);
        // The index is checked first because at() requires a valid one; a shortened group then
        // fails with a message instead of stopping the program.
        ASSERT_LT(c.row, shown->rows.size());
        EXPECT_EQ(shown->rows.at(c.row),
            (ShortcutRow { QString::fromUtf8(c.keys), QString::fromUtf8(c.description) }));
    }
    // No text keeps a modifier symbol or a platform name.
    const QRegularExpression macWords(QStringLiteral("[⌘⌥⇧⌃]|Finder|\\bMac\\b"));
    const QList<ShortcutGroup> &groups = shortcutGroups();
    // Unlike the sample above, this goes through the whole table. The match is case-sensitive, and
    // "Mac" must stand as a word of its own, while "Finder" is caught inside a longer word too.
    for (const ShortcutGroup &each : groups) {
        for (const ShortcutRow &row : each.rows) {
            EXPECT_FALSE(row.keys.contains(macWords)) << row.keys.toStdString();
            EXPECT_FALSE(row.description.contains(macWords)) << row.description.toStdString();
        }
    }
}

// The table in this process is the reference for the one the probe prints, group by group and row
// by row, so the two must be built from the same table.
TEST(ShortcutsPaneProbe, PrintsTheTableAsThePaneShowsIt)
{
    const ToolResult result = runProbe({ QStringLiteral("shortcuts") });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Output that is not a JSON array turns into an empty array here, and the size check below
    // then fails.
    const QJsonArray printed = QJsonDocument::fromJson(result.out).array();
    const QList<ShortcutGroup> &groups = shortcutGroups();
    ASSERT_EQ(printed.size(), groups.size());
    for (qsizetype i = 0; i < groups.size(); ++i) {
        // This local object hides the helper function group() inside the loop.
        const QJsonObject group = printed.at(i).toObject();
        // QJsonObject returns its keys sorted, so the expected names are in alphabetical order and
        // not in the order of printing. Comparing the full list also rejects an extra field.
        EXPECT_EQ(group.keys(), (QStringList { QStringLiteral("rows"), QStringLiteral("title") }));
        EXPECT_EQ(group.value(QStringLiteral("title")).toString(), groups.at(i).title);
        const QJsonArray rows = group.value(QStringLiteral("rows")).toArray();
        // Fatal again, since the rows are read by index from both sides.
        ASSERT_EQ(rows.size(), groups.at(i).rows.size());
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const QJsonObject line = rows.at(row).toObject();
            EXPECT_EQ(line.keys(),
                (QStringList { QStringLiteral("description"), QStringLiteral("keys") }));
            EXPECT_EQ(
                line.value(QStringLiteral("keys")).toString(), groups.at(i).rows.at(row).keys);
            EXPECT_EQ(line.value(QStringLiteral("description")).toString(),
                groups.at(i).rows.at(row).description);
        }
    }
    // The folder row keeps its two spaces through the JSON.
    EXPECT_EQ(printed.at(6)[QStringLiteral("rows")][2][QStringLiteral("keys")].toString(),
        QStringLiteral("Ctrl+[  Ctrl+]"));

    // The command takes no argument: an extra one must give exit code 2 and leave standard output
    // empty, so that a caller never receives a table from a mistaken call.
    const ToolResult wrong = runProbe({ QStringLiteral("shortcuts"), QStringLiteral("extra") });
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.out.isEmpty());
}
