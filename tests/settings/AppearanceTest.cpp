// The label names and colours: the colour texts they are stored as, the whole-list and
// per-entry writes and what each announces, the reset, and the interface's constant colours.

#include "support/TempDir.h"
#include "support/Tools.h"

#include "model/Appearance.h"
#include "platform/prefs/Preferences.h"
#include "settings/Palette.h"
#include "views/common/Accent.h"
#include "views/folders/FolderColors.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A private settings file.
struct Store
{
    // Declared before the preferences, which take their file's path from it, and destroyed after
    // them.
    TempDir dir;
    Preferences prefs { dir.filePath(QStringLiteral("prefs.json")) };
};

} // namespace

TEST(Appearance, ColourTextsReadWithOrWithoutTheSignInEitherCaseAndNothingElse)
{
    Store store;
    Preferences &prefs = store.prefs;
    const QColor red(0xDB, 0x33, 0x33);
    // An invalid colour marks a text that must be refused. Several of the refused texts have six
    // characters once a sign is removed, such as "+DB333" and "0xDB33", so checking the length
    // alone would not be enough.
    const struct
    {
        QString text;
        QColor expected; // invalid: no colour
    } cases[] = {
        { QStringLiteral("DB3333"), red },
        { QStringLiteral("db3333"), red },
        { QStringLiteral("#DB3333"), red },
        { QStringLiteral("#dB3333"), red },
        { QStringLiteral("  #DB3333 \t"), red },
        { QStringLiteral("\u00A0#DB3333\u2003"), red }, // other space separators
        { QStringLiteral("#000000"), QColor(0, 0, 0) },
        { QStringLiteral("ffFFff"), QColor(255, 255, 255) },
        { QStringLiteral("#DB333"), QColor() }, // five digits
        { QStringLiteral("#DB33333"), QColor() }, // seven
        { QStringLiteral("#DB3333FF"), QColor() }, // eight, with opacity
        { QStringLiteral("#D33"), QColor() }, // the short form
        { QStringLiteral("##DB3333"), QColor() },
        { QStringLiteral("##DB333"), QColor() }, // six after one sign, the second sign
        { QStringLiteral("#DB333G"), QColor() },
        { QStringLiteral("0xDB33"), QColor() },
        { QStringLiteral("+DB333"), QColor() },
        { QStringLiteral("-DB333"), QColor() },
        { QStringLiteral("#DB 333"), QColor() },
        { QStringLiteral("#DB3333\n"), QColor() }, // a line break is not trimmed
        { QStringLiteral("#ＤB3333"), QColor() }, // a full-width letter
        { QStringLiteral("#"), QColor() },
        { QString(), QColor() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QColor color = Appearance::colorFromHex(c.text);
        EXPECT_EQ(color.isValid(), c.expected.isValid());
        // Equality is checked just for real colours; for the rest, being invalid is the whole
        // result.
        if (c.expected.isValid()) {
            EXPECT_EQ(color, c.expected);
            EXPECT_EQ(color.alpha(), 255);
        }

        // Stored as label 4's colour: a text that is no colour shows the built-in blue.
        QStringList hexes = Appearance::defaultHexes();
        // Just entry 4 changes, so the list keeps its nine entries. A list of another length would
        // be ignored whole, and the fallback of a single entry would not be tested.
        hexes[4] = c.text;
        // Stored before the object below is made, so the text is read from the preferences and
        // does not pass through a setter.
        prefs.setValue(QStringLiteral("labelColors"), hexes);
        const Appearance appearance(prefs);
        // The fallback is per entry: one unreadable text does not discard the rest of the list.
        EXPECT_EQ(
            appearance.labelColor(4), c.expected.isValid() ? c.expected : QColor(0x38, 0x78, 0xE0));
    }
}

TEST(Appearance, ColoursAreWrittenAsUpperCaseHexRoundedHalfAwayFromZero)
{
    // The blue of 0.1 in the sixth row lies on the half: 0.1 x 255 = 25.5 becomes 26, written 1A.
    // Small values keep their leading zero, so 1, 2 and 15 give 01, 02 and 0F.
    const struct
    {
        QColor color;
        QString text;
    } cases[] = {
        { QColor(0xDB, 0x33, 0x33), QStringLiteral("#DB3333") },
        { QColor(0xab, 0xcd, 0xef), QStringLiteral("#ABCDEF") },
        { QColor(0, 0, 0), QStringLiteral("#000000") },
        { QColor(1, 2, 15), QStringLiteral("#01020F") },
        // 0.16 x 255 = 40.8 and 0.63 x 255 = 160.65 round up, 0.65 x 255 = 165.75 too.
        { QColor::fromRgbF(0.16f, 0.63f, 0.65f), QStringLiteral("#29A1A6") },
        // 0.502 x 255 = 128.01 and 0.498 x 255 = 126.99: the nearest integer, not the floor.
        { QColor::fromRgbF(0.502f, 0.498f, 0.1f), QStringLiteral("#807F1A") },
        // Opacity is dropped.
        { QColor(0x10, 0x20, 0x30, 0x40), QStringLiteral("#102030") },
        // Another colour model is converted first.
        { QColor::fromHsv(0, 255, 255), QStringLiteral("#FF0000") },
        { QColor::fromCmyk(0, 255, 255, 0), QStringLiteral("#FF0000") },
        // No colour at all: the standard grey.
        { QColor(), QStringLiteral("#808080") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Appearance::hexFromColor(c.color), c.text);
    }
}

TEST(Appearance, AStoredTextAndItsColourRoundTrip)
{
    // Entry 0 stands for no label and has no colour to read back, so the round trip starts at 1.
    QStringList texts = Appearance::defaultHexes().mid(1);
    // Mixed case, lower case and a missing sign are added, because these are texts that reading
    // accepts but writing does not produce.
    texts << QStringLiteral("#000000") << QStringLiteral("#FFFFFF") << QStringLiteral("#0a0B0c")
          << QStringLiteral("7f8081") << QStringLiteral("#FEDCBA");
    for (const QString &text : std::as_const(texts)) {
        SCOPED_TRACE(text.toStdString());
        const QColor color = Appearance::colorFromHex(text);
        ASSERT_TRUE(color.isValid());
        const QString written = Appearance::hexFromColor(color);
        // Writing normalises the text: "7f8081" comes back as "#7F8081". The colour survives the
        // round trip exactly, but the text does not unless it was already in that form.
        QString expected = text.toUpper();
        if (!expected.startsWith(QLatin1Char('#')))
            expected.prepend(QLatin1Char('#'));
        EXPECT_EQ(written, expected);
        EXPECT_EQ(Appearance::colorFromHex(written), color);
    }
}

TEST(Appearance, ListsOfAnotherLengthAreIgnoredWholeAndLeftStored)
{
    Store store;
    Preferences &prefs = store.prefs;
    // The tables have nine entries, 0 to 8. These lengths are an empty list, one entry too few and
    // one too many.
    for (const int length : { 0, 8, 10 }) {
        SCOPED_TRACE(length);
        QStringList names;
        QStringList hexes;
        for (int i = 0; i < length; ++i) {
            names << QStringLiteral("Nombre %1").arg(i);
            // The number is padded to two digits, so entry 7 is "#000007". The texts are all valid
            // colours, which leaves the length as the one reason to ignore the list.
            hexes << QStringLiteral("#0000%1").arg(i, 2, 10, QLatin1Char('0'));
        }
        prefs.setValue(QStringLiteral("labelNames"), names);
        prefs.setValue(QStringLiteral("labelColors"), hexes);

        Appearance appearance(prefs);
        EXPECT_EQ(appearance.names(), Appearance::defaultNames());
        EXPECT_EQ(appearance.hexes(), Appearance::defaultHexes());
        // Labels run from 1 to 8; index 0 is the place for no label.
        for (int label = 1; label <= 8; ++label) {
            EXPECT_EQ(appearance.labelName(label), Appearance::defaultNames().at(label));
            EXPECT_EQ(appearance.labelColor(label),
                Appearance::colorFromHex(Appearance::defaultHexes().at(label)));
        }
        // Reading repairs nothing.
        EXPECT_EQ(prefs.stringList(QStringLiteral("labelNames")), names);
        // The list is ignored, not overwritten, so what the user's file holds stays there until
        // something is written on purpose.
        EXPECT_EQ(prefs.stringList(QStringLiteral("labelColors")), hexes);

        // The first rename writes the whole nine-entry list; the colours stay as stored.
        appearance.setName(2, QStringLiteral("Dudosas"));
        // The rename starts from the names in effect, which are the built-in ones, and not from
        // the stored list of the wrong length. None of the "Nombre" texts may come through.
        QStringList expected = Appearance::defaultNames();
        expected[2] = QStringLiteral("Dudosas");
        EXPECT_EQ(prefs.stringList(QStringLiteral("labelNames")), expected);
        // Names and colours are stored under separate keys, and writing one must not touch the
        // other.
        EXPECT_EQ(prefs.stringList(QStringLiteral("labelColors")), hexes);
    }
}

TEST(Appearance, EntryWritesAlwaysAnnounceAndWholeListsOnlyWhenTheyDiffer)
{
    Store store;
    Preferences &prefs = store.prefs;
    Appearance appearance(prefs);
    // This spy is not cleared during the test, so the counts below add up: 0, 1, 2, 3 and then 4.
    QSignalSpy changed(&appearance, &Appearance::labelsChanged);
    QSignalSpy stored(&prefs, &Preferences::valueChanged);

    // A whole list equal to the current one is stored, silently.
    appearance.setNames(Appearance::defaultNames());
    appearance.setHexes(Appearance::defaultHexes());
    EXPECT_EQ(changed.count(), 0);
    // The settings file is new and held no such key, so finding the list here proves that the
    // silent call did write it.
    EXPECT_EQ(prefs.stringList(QStringLiteral("labelNames")), Appearance::defaultNames());
    EXPECT_EQ(prefs.stringList(QStringLiteral("labelColors")), Appearance::defaultHexes());

    // The same text written into an entry still announces a change, and stores the whole list.
    prefs.remove(QStringLiteral("labelNames"));
    // Both keys are taken away so that the entry writes below have to create them. Without this,
    // the lists stored above would satisfy the checks by themselves.
    prefs.remove(QStringLiteral("labelColors"));
    appearance.setName(1, QStringLiteral("Rojo"));
    // One announcement, from the rename: removing the keys directly from the preferences added
    // none.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(prefs.stringList(QStringLiteral("labelNames")), Appearance::defaultNames());
    appearance.setHex(1, QStringLiteral("#DB3333"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(prefs.stringList(QStringLiteral("labelColors")), Appearance::defaultHexes());

    // An entry that changes.
    appearance.setHex(3, Appearance::hexFromColor(QColor(1, 2, 3)));
    // One entry was written, so there is one more announcement, not one for each of the nine
    // entries.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(appearance.labelColor(3), QColor(1, 2, 3));
    // The list comes back as an optional and is read here without a test, which relies on the
    // write just above having stored it.
    EXPECT_EQ(prefs.stringList(QStringLiteral("labelColors"))->at(3), QStringLiteral("#010203"));

    // A whole list that differs.
    QStringList names = Appearance::defaultNames();
    // The spaces show where trimming happens: the list is stored as given, with "  Boda ", while
    // the name read for the label is "Boda".
    names[5] = QStringLiteral("  Boda ");
    appearance.setNames(names);
    // The fourth announcement: unlike the equal list at the start, this one differs from the list
    // in effect.
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(appearance.labelName(5), QStringLiteral("Boda"));
    EXPECT_EQ(prefs.stringList(QStringLiteral("labelNames")), names);
}

TEST(Appearance, ResetWritesBothKeysEvenWhenTheyHoldTheBuiltInTables)
{
    Store store;
    Preferences &prefs = store.prefs;
    {
        // Nothing stored, nothing changed: both keys are written anyway, with no announcement.
        Appearance appearance(prefs);
        // The spy is attached before the reset, so a needless announcement would be caught.
        QSignalSpy changed(&appearance, &Appearance::labelsChanged);
        appearance.resetToDefaults();
        EXPECT_EQ(changed.count(), 0);
        // Both keys were absent, so their presence now comes from the reset. The list in effect is
        // the same as before; what changes is that it is stored.
        EXPECT_EQ(prefs.stringList(QStringLiteral("labelNames")), Appearance::defaultNames());
        EXPECT_EQ(prefs.stringList(QStringLiteral("labelColors")), Appearance::defaultHexes());
    }
    {
        // Custom names and colours go back.
        prefs.remove(QStringLiteral("labelNames"));
        // The names' key is gone again and the colours' key still holds the built-in list. The
        // object starts from the built-in tables either way.
        Appearance appearance(prefs);
        appearance.setName(1, QStringLiteral("Cliente"));
        appearance.setHex(2, QStringLiteral("#000000"));
        // Made after the two edits, so their own announcements are not counted.
        QSignalSpy changed(&appearance, &Appearance::labelsChanged);
        appearance.resetToDefaults();
        // The names and the colours both differ from the built-in tables, and putting back each
        // list announces once.
        EXPECT_EQ(changed.count(), 2);
        EXPECT_EQ(appearance.labelName(1), QStringLiteral("Rojo"));
        // The built-in colour of label 2, written as a number so that the check does not depend on
        // the table it is testing.
        EXPECT_EQ(appearance.labelColor(2), QColor(0xE6, 0xC7, 0x26));
        EXPECT_EQ(prefs.stringList(QStringLiteral("labelNames")), Appearance::defaultNames());
        EXPECT_EQ(prefs.stringList(QStringLiteral("labelColors")), Appearance::defaultHexes());
    }
}

TEST(Appearance, TheInterfaceColoursAreOneSetReadEverywhere)
{
    // The channels are fractions from 0 to 1, and the alpha tells the two washes from the solid
    // colours.
    const struct
    {
        const char *name;
        QColor color;
        float red, green, blue, alpha;
    } cases[] = {
        { "accent", Palette::accent(), 0.16f, 0.63f, 0.65f, 1 },
        { "accentMuted", Palette::accentMuted(), 0.55f, 0.68f, 0.70f, 1 },
        { "accentDeep", Palette::accentDeep(), 0.12f, 0.38f, 0.40f, 1 },
        { "accentLight", Palette::accentLight(), 0.50f, 0.86f, 0.87f, 1 },
        { "accentWash", Palette::accentWash(), 0.16f, 0.63f, 0.65f, 0.17f },
        { "accentLightWash", Palette::accentLightWash(), 0.36f, 0.80f, 0.81f, 0.38f },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance allows for the small rounding of QColor's 16-bit channels, but not for a
        // colour given in 8 bits: 0.16 would become 41 / 255 = 0.1608, which is off by more than
        // 0.0001.
        EXPECT_NEAR(c.color.redF(), c.red, 1e-4);
        EXPECT_NEAR(c.color.greenF(), c.green, 1e-4);
        EXPECT_NEAR(c.color.blueF(), c.blue, 1e-4);
        EXPECT_NEAR(c.color.alphaF(), c.alpha, 1e-4);
    }
    // The views' own names for them.
    EXPECT_EQ(accentColor(), Palette::accent());
    // Three of these names do not match their palette entry: folder is the muted accent, soft is
    // the wash and edge is the light wash.
    EXPECT_EQ(folderColor(), Palette::accentMuted());
    EXPECT_EQ(accentDeepColor(), Palette::accentDeep());
    EXPECT_EQ(accentLightColor(), Palette::accentLight());
    EXPECT_EQ(accentSoftColor(), Palette::accentWash());
    EXPECT_EQ(accentEdgeColor(), Palette::accentLightWash());
}

TEST(Appearance, TheProbeShowsRenamesRecoloursAndResetsTheLabels)
{
    TempDir home;
    // Moves the probe's configuration into the temporary directory, so it starts with no stored
    // labels and leaves the user's own settings alone.
    const QStringList environment { QStringLiteral("XDG_CONFIG_HOME=")
        + home.filePath(QStringLiteral("config")) };
    // Runs the probe as a new process for each call, so a change reaches the next call through the
    // settings file alone. The exit status is checked here; output that is not a JSON object gives
    // an empty one, and the comparisons below then fail.
    const auto probe = [&environment](const QStringList &arguments, int status = 0) {
        const ToolResult result = runProbe(arguments, environment);
        EXPECT_EQ(result.exitCode, status) << result.err.constData();
        return QJsonDocument::fromJson(result.out).object();
    };
    // Reads the file again on each call, because another process writes it. A file that cannot be
    // opened or a key that is absent gives an empty array.
    const auto stored = [&home](const char *key) {
        QFile file(home.filePath(QStringLiteral("config/kavlo/preferences.json")));
        if (!file.open(QIODevice::ReadOnly))
            return QJsonArray();
        return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String(key)).toArray();
    };
    // The probe reports null at index 0, the place without a label, so the eight colours keep
    // their label numbers as indexes and the array has nine entries.
    QJsonArray builtInColors { QJsonValue::Null };
    for (int label = 1; label <= 8; ++label)
        builtInColors.append(Appearance::defaultHexes().at(label));
    const QJsonArray builtInNames = QJsonArray::fromStringList(Appearance::defaultNames());

    QJsonObject labels = probe({ QStringLiteral("labels") });
    EXPECT_EQ(labels.value(QStringLiteral("names")).toArray(), builtInNames);
    EXPECT_EQ(labels.value(QStringLiteral("colors")).toArray(), builtInColors);

    // A name is stored as typed and shown trimmed.
    labels = probe({ QStringLiteral("labels"), QStringLiteral("set-name"), QStringLiteral("2"),
        QStringLiteral("  Dudosas ") });
    EXPECT_EQ(labels.value(QStringLiteral("names")).toArray().at(2).toString(),
        QStringLiteral("Dudosas"));
    // The answer and the file are compared separately, since trimming applies to what is shown and
    // not to what is stored.
    EXPECT_EQ(stored("labelNames").at(2).toString(), QStringLiteral("  Dudosas "));
    // Renaming one label stores the whole list.
    EXPECT_EQ(stored("labelNames").size(), 9);

    // A colour is stored as the picker stores it: "#" and upper case.
    labels = probe({ QStringLiteral("labels"), QStringLiteral("set-color"), QStringLiteral("3"),
        QStringLiteral(" 00ff80 ") });
    EXPECT_EQ(labels.value(QStringLiteral("colors")).toArray().at(3).toString(),
        QStringLiteral("#00FF80"));
    // Unlike a name, a colour is normalised before it is stored: " 00ff80 " loses its spaces and
    // gains the sign and upper case.
    EXPECT_EQ(stored("labelColors").at(3).toString(), QStringLiteral("#00FF80"));
    EXPECT_EQ(stored("labelColors").size(), 9);

    // No colour, or no label of a colour: nothing changes.
    probe({ QStringLiteral("labels"), QStringLiteral("set-color"), QStringLiteral("3"),
              QStringLiteral("#12") },
        2);
    // Label 0 has no colour to set, so a well-formed colour is refused too, with status 2.
    probe({ QStringLiteral("labels"), QStringLiteral("set-color"), QStringLiteral("0"),
              QStringLiteral("#FFFFFF") },
        2);
    // The last label is 8, so 9 is out of range.
    probe({ QStringLiteral("labels"), QStringLiteral("set-name"), QStringLiteral("9"),
              QStringLiteral("Otra") },
        2);
    // The colour set earlier is still there after the refused "#12".
    EXPECT_EQ(stored("labelColors").at(3).toString(), QStringLiteral("#00FF80"));
    EXPECT_EQ(stored("labelColors").at(0).toString(), QString());

    labels = probe({ QStringLiteral("labels"), QStringLiteral("reset") });
    EXPECT_EQ(labels.value(QStringLiteral("names")).toArray(), builtInNames);
    EXPECT_EQ(labels.value(QStringLiteral("colors")).toArray(), builtInColors);
    EXPECT_EQ(stored("labelNames"), builtInNames);
    // The file keeps a text at index 0 where the probe's answer has null, so it is compared with
    // the built-in texts and not with the array used for the answer.
    EXPECT_EQ(stored("labelColors"), QJsonArray::fromStringList(Appearance::defaultHexes()));
}
