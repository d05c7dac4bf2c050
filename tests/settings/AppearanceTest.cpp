// The label names and colours: the colour texts they are stored as, the whole-list and
// per-entry writes and what each announces, the reset, and the interface's constant colours.

#include "support/TempDir.h"

#include "navigation/ui/FolderColors.h"
#include "platform/prefs/Preferences.h"
#include "settings/Appearance.h"
#include "settings/Palette.h"
#include "views/Accent.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class AppearanceTest : public ::testing::Test
{
protected:
    TempDir m_dir;
    Preferences m_prefs { m_dir.filePath(QStringLiteral("prefs.json")) };
};

} // namespace

TEST_F(AppearanceTest, ColourTextsReadWithOrWithoutTheSignInEitherCaseAndNothingElse)
{
    const QColor red(0xDB, 0x33, 0x33);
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
        { QStringLiteral("#DB333"), QColor() },      // five digits
        { QStringLiteral("#DB33333"), QColor() },    // seven
        { QStringLiteral("#DB3333FF"), QColor() },   // eight, with opacity
        { QStringLiteral("#D33"), QColor() },        // the short form
        { QStringLiteral("##DB3333"), QColor() },
        { QStringLiteral("##DB333"), QColor() },     // six after one sign, the second sign
        { QStringLiteral("#DB333G"), QColor() },
        { QStringLiteral("0xDB33"), QColor() },
        { QStringLiteral("+DB333"), QColor() },
        { QStringLiteral("-DB333"), QColor() },
        { QStringLiteral("#DB 333"), QColor() },
        { QStringLiteral("#DB3333\n"), QColor() },   // a line break is not trimmed
        { QStringLiteral("#ＤB3333"), QColor() },    // a full-width letter
        { QStringLiteral("#"), QColor() },
        { QString(), QColor() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QColor color = Appearance::colorFromHex(c.text);
        EXPECT_EQ(color.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(color, c.expected);
            EXPECT_EQ(color.alpha(), 255);
        }

        // Stored as label 4's colour: a text that is no colour shows the built-in blue.
        QStringList hexes = Appearance::defaultHexes();
        hexes[4] = c.text;
        m_prefs.setValue(QStringLiteral("labelColors"), hexes);
        const Appearance appearance(m_prefs);
        EXPECT_EQ(appearance.labelColor(4), c.expected.isValid() ? c.expected : QColor(0x38, 0x78, 0xE0));
    }
}

TEST_F(AppearanceTest, ColoursAreWrittenAsUpperCaseHexRoundedHalfAwayFromZero)
{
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

TEST_F(AppearanceTest, AStoredTextAndItsColourRoundTrip)
{
    QStringList texts = Appearance::defaultHexes().mid(1);
    texts << QStringLiteral("#000000") << QStringLiteral("#FFFFFF") << QStringLiteral("#0a0B0c")
          << QStringLiteral("7f8081") << QStringLiteral("#FEDCBA");
    for (const QString &text : std::as_const(texts)) {
        SCOPED_TRACE(text.toStdString());
        const QColor color = Appearance::colorFromHex(text);
        ASSERT_TRUE(color.isValid());
        const QString written = Appearance::hexFromColor(color);
        QString expected = text.toUpper();
        if (!expected.startsWith(QLatin1Char('#')))
            expected.prepend(QLatin1Char('#'));
        EXPECT_EQ(written, expected);
        EXPECT_EQ(Appearance::colorFromHex(written), color);
    }
}

TEST_F(AppearanceTest, ListsOfAnotherLengthAreIgnoredWholeAndLeftStored)
{
    for (const int length : { 0, 8, 10 }) {
        SCOPED_TRACE(length);
        QStringList names;
        QStringList hexes;
        for (int i = 0; i < length; ++i) {
            names << QStringLiteral("Nombre %1").arg(i);
            hexes << QStringLiteral("#0000%1").arg(i, 2, 10, QLatin1Char('0'));
        }
        m_prefs.setValue(QStringLiteral("labelNames"), names);
        m_prefs.setValue(QStringLiteral("labelColors"), hexes);

        Appearance appearance(m_prefs);
        EXPECT_EQ(appearance.names(), Appearance::defaultNames());
        EXPECT_EQ(appearance.hexes(), Appearance::defaultHexes());
        for (int label = 1; label <= 8; ++label) {
            EXPECT_EQ(appearance.labelName(label), Appearance::defaultNames().at(label));
            EXPECT_EQ(appearance.labelColor(label),
                Appearance::colorFromHex(Appearance::defaultHexes().at(label)));
        }
        // Reading repairs nothing.
        EXPECT_EQ(m_prefs.stringList(QStringLiteral("labelNames")), names);
        EXPECT_EQ(m_prefs.stringList(QStringLiteral("labelColors")), hexes);

        // The first rename writes the whole nine-entry list; the colours stay as stored.
        appearance.setName(2, QStringLiteral("Dudosas"));
        QStringList expected = Appearance::defaultNames();
        expected[2] = QStringLiteral("Dudosas");
        EXPECT_EQ(m_prefs.stringList(QStringLiteral("labelNames")), expected);
        EXPECT_EQ(m_prefs.stringList(QStringLiteral("labelColors")), hexes);
    }
}

TEST_F(AppearanceTest, EntryWritesAlwaysAnnounceAndWholeListsOnlyWhenTheyDiffer)
{
    Appearance appearance(m_prefs);
    QSignalSpy changed(&appearance, &Appearance::labelsChanged);
    QSignalSpy stored(&m_prefs, &Preferences::valueChanged);

    // A whole list equal to the current one is stored, silently.
    appearance.setNames(Appearance::defaultNames());
    appearance.setHexes(Appearance::defaultHexes());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m_prefs.stringList(QStringLiteral("labelNames")), Appearance::defaultNames());
    EXPECT_EQ(m_prefs.stringList(QStringLiteral("labelColors")), Appearance::defaultHexes());

    // The same text written into an entry still announces a change, and stores the whole list.
    m_prefs.remove(QStringLiteral("labelNames"));
    m_prefs.remove(QStringLiteral("labelColors"));
    appearance.setName(1, QStringLiteral("Rojo"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_prefs.stringList(QStringLiteral("labelNames")), Appearance::defaultNames());
    appearance.setHex(1, QStringLiteral("#DB3333"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(m_prefs.stringList(QStringLiteral("labelColors")), Appearance::defaultHexes());

    // An entry that changes.
    appearance.setHex(3, Appearance::hexFromColor(QColor(1, 2, 3)));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(appearance.labelColor(3), QColor(1, 2, 3));
    EXPECT_EQ(m_prefs.stringList(QStringLiteral("labelColors"))->at(3), QStringLiteral("#010203"));

    // A whole list that differs.
    QStringList names = Appearance::defaultNames();
    names[5] = QStringLiteral("  Boda ");
    appearance.setNames(names);
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(appearance.labelName(5), QStringLiteral("Boda"));
    EXPECT_EQ(m_prefs.stringList(QStringLiteral("labelNames")), names);
}

TEST_F(AppearanceTest, ResetWritesBothKeysEvenWhenTheyHoldTheBuiltInTables)
{
    {
        // Nothing stored, nothing changed: both keys are written anyway, with no announcement.
        Appearance appearance(m_prefs);
        QSignalSpy changed(&appearance, &Appearance::labelsChanged);
        appearance.resetToDefaults();
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(m_prefs.stringList(QStringLiteral("labelNames")), Appearance::defaultNames());
        EXPECT_EQ(m_prefs.stringList(QStringLiteral("labelColors")), Appearance::defaultHexes());
    }
    {
        // Custom names and colours go back.
        m_prefs.remove(QStringLiteral("labelNames"));
        Appearance appearance(m_prefs);
        appearance.setName(1, QStringLiteral("Cliente"));
        appearance.setHex(2, QStringLiteral("#000000"));
        QSignalSpy changed(&appearance, &Appearance::labelsChanged);
        appearance.resetToDefaults();
        EXPECT_EQ(changed.count(), 2);
        EXPECT_EQ(appearance.labelName(1), QStringLiteral("Rojo"));
        EXPECT_EQ(appearance.labelColor(2), QColor(0xE6, 0xC7, 0x26));
        EXPECT_EQ(m_prefs.stringList(QStringLiteral("labelNames")), Appearance::defaultNames());
        EXPECT_EQ(m_prefs.stringList(QStringLiteral("labelColors")), Appearance::defaultHexes());
    }
}

TEST_F(AppearanceTest, TheInterfaceColoursAreOneSetReadEverywhere)
{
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
        EXPECT_NEAR(c.color.redF(), c.red, 1e-4);
        EXPECT_NEAR(c.color.greenF(), c.green, 1e-4);
        EXPECT_NEAR(c.color.blueF(), c.blue, 1e-4);
        EXPECT_NEAR(c.color.alphaF(), c.alpha, 1e-4);
    }
    // The views' own names for them.
    EXPECT_EQ(accentColor(), Palette::accent());
    EXPECT_EQ(folderColor(), Palette::accentMuted());
    EXPECT_EQ(accentDeepColor(), Palette::accentDeep());
    EXPECT_EQ(accentLightColor(), Palette::accentLight());
    EXPECT_EQ(accentSoftColor(), Palette::accentWash());
    EXPECT_EQ(accentEdgeColor(), Palette::accentLightWash());
}
