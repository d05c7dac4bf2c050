// The label names and colours the menus show: the user's stored lists, read once, or the
// built-in ones.

#include "support/TempDir.h"

#include "model/Appearance.h"
#include "platform/prefs/Preferences.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// Writes label lists into a preferences file in a temporary folder, then checks which names and
// colours an Appearance built on them reports. The first test covers entries judged one by one
// inside lists of the right length. The second covers a list of the wrong length, which is passed
// over but stays in the file, and then a rename through setNames(). The lists are stored before
// the Appearance is constructed, because that is the content it has to work from.
TEST(LabelNames, StoredNamesAndColoursOfNineEntriesCount)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    QStringList names = Appearance::defaultNames();
    // Spaces and tabs around a name are dropped, giving "Cliente". Entry 2 has nothing left after
    // that, so it falls back to the built-in "Amarillo" without affecting its neighbours.
    names[1] = QStringLiteral("  Cliente\t");
    names[2] = QStringLiteral(" \t ");
    // A line break is not trimmed: the name comes back with it.
    names[3] = QStringLiteral("Revisar\n");
    QStringList hexes = Appearance::defaultHexes();
    // Six digits count without "#" and with spaces around them, giving (0, 255, 0). Entry 2 has
    // five digits and falls back to #E6C726.
    hexes[1] = QStringLiteral(" 00ff00 ");
    hexes[2] = QStringLiteral("#12345");
    // Entry 0 stays fully transparent even with a valid opaque white stored for it.
    hexes[0] = QStringLiteral("#FFFFFF");
    preferences.setValue(QStringLiteral("labelNames"), names);
    preferences.setValue(QStringLiteral("labelColors"), hexes);

    const Appearance appearance(preferences);
    EXPECT_EQ(appearance.labelName(1), QStringLiteral("Cliente"));
    EXPECT_EQ(appearance.labelName(2), QStringLiteral("Amarillo"));
    EXPECT_EQ(appearance.labelName(3), QStringLiteral("Revisar\n"));
    EXPECT_EQ(appearance.labelName(8), QStringLiteral("Gris"));
    EXPECT_EQ(appearance.labelColor(1), QColor(0, 255, 0));
    EXPECT_EQ(appearance.labelColor(2), Appearance::colorFromHex(QStringLiteral("#E6C726")));
    EXPECT_EQ(appearance.labelColor(0).alpha(), 0);
}

TEST(LabelNames, AListOfAnotherLengthIsIgnoredWholeAndKept)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    // One entry short of nine, so even the valid "Cliente" at index 1 is not used and "Rojo"
    // shows.
    QStringList eight = Appearance::defaultNames().mid(0, 8);
    eight[1] = QStringLiteral("Cliente");
    preferences.setValue(QStringLiteral("labelNames"), eight);
    Appearance appearance(preferences);
    EXPECT_EQ(appearance.labelName(1), QStringLiteral("Rojo"));
    EXPECT_EQ(preferences.stringList(QStringLiteral("labelNames")), eight);

    // A rename stores the whole list and is announced once.
    QSignalSpy changed(&appearance, &Appearance::labelsChanged);
    QStringList renamed = Appearance::defaultNames();
    renamed[1] = QStringLiteral("Cliente");
    appearance.setNames(renamed);
    // The same list again changes nothing, so the signal count stays at 1.
    appearance.setNames(renamed);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(appearance.labelName(1), QStringLiteral("Cliente"));
    EXPECT_EQ(preferences.stringList(QStringLiteral("labelNames")), renamed);
}
