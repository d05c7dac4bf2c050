/*
 * Checks how presets and the last used settings go to Preferences as JSON and come back. The key
 * export.presets holds an array and export.last a single object. Loading leaves out presets it
 * can't decode and clears the maker's own texts from the rest, and saving carries the undecodable
 * entries over, so a load followed by a save loses nothing. The built-in presets and the clearing
 * of texts are also checked alone, with no store.
 */
#include "export/ExportPreset.h"
#include "platform/prefs/Preferences.h"

#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Everything but the name and quality stays at its default, so a test can spoil or change one
// field and know the rest is valid.
ExportPreset userPreset(const QString &name, qint64 quality)
{
    ExportPreset preset;
    preset.name = name;
    preset.settings.quality = quality;
    return preset;
}

// Reads the raw JSON past ExportPreset, so the entries that loadAll leaves out can be seen. A
// missing key gives empty bytes, which parse to no document and so to an empty array.
QJsonArray storedArray(Preferences &preferences)
{
    return QJsonDocument::fromJson(preferences.data(QStringLiteral("export.presets")).value_or(""))
        .array();
}

} // namespace

TEST(ExportPresetsBuiltIn, SixInOrderWithIdsThatHoldWithinTheRun)
{
    const QList<ExportPreset> &presets = ExportPreset::builtIns();
    // An assertion that stops the test, because the loop below indexes six entries.
    ASSERT_EQ(presets.size(), 6);
    const QStringList names { "Web 2048 px · WebP", "Redes sociales 1080 px",
        "Entrega al cliente (original)", "Cliente: alta + web", "Prensa 3000 px",
        "Web ligera · WebP (máx. 300 KB)" };
    // A set drops duplicates, so six entries at the end mean six different ids.
    QSet<QUuid> ids;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(presets[i].name, names[i]);
        EXPECT_TRUE(presets[i].builtIn);
        EXPECT_EQ(presets[i].settings.subfolder, "Exportadas");
        EXPECT_EQ(presets[i].settings.conflict, ConflictMode::keepBoth);
        ids.insert(presets[i].id);
    }
    EXPECT_EQ(ids.size(), 6);
    // From here on, each preset is checked for the values that set it apart from the others.
    EXPECT_EQ(presets[0].settings.format, ExportFormat::webp);
    EXPECT_EQ(presets[0].settings.metadata, MetadataMode::copyright);
    EXPECT_EQ(presets[1].settings.sizes.first().mode, SizeMode::shortSide);
    EXPECT_EQ(presets[1].settings.sizes.first().value, 1080);
    EXPECT_EQ(presets[1].settings.sharpen, Sharpen::standard);
    EXPECT_EQ(presets[2].settings.sizes.first().mode, SizeMode::original);
    EXPECT_EQ(presets[2].settings.quality, 95);
    ASSERT_EQ(presets[3].settings.sizes.size(), 2);
    EXPECT_EQ(presets[3].settings.sizes[0].name, "Alta");
    EXPECT_EQ(presets[3].settings.sizes[1].name, "Web");
    // Two sizes of one preset need ids of their own, as the names alone can be edited to be equal.
    EXPECT_NE(presets[3].settings.sizes[0].id, presets[3].settings.sizes[1].id);
    EXPECT_EQ(presets[4].settings.sizes.first().value, 3000);
    // The limit is a switch and a number, and the preset needs both for its 300 KB.
    EXPECT_TRUE(presets[5].settings.limitKB);
    EXPECT_EQ(presets[5].settings.maxKB, 300);
    EXPECT_EQ(presets[5].settings.sizes.first().value, 1920);
}

TEST(ExportPresetsMakerTexts, CopyrightEndingInMorvekAndTheMakersWatermarkAreCleared)
{
    struct Case
    {
        QString copyright;
        QString wmText;
        QString author;
        QString copyrightAfter;
        QString wmTextAfter;
    };
    const QList<Case> cases {
        { " \t© 2024 Morvek \t", "", "", "", "" },
        { "Morvek Studio", "", "", "Morvek Studio", "" },
        { "© morvek", "", "", "© morvek", "" },
        { "© 2024 Morvek\n", "", "", "© 2024 Morvek\n", "" },
        { "", "  © Morvek\t", "", "", "" },
        { "", "© Morvek 2024", "", "", "© Morvek 2024" },
        { " Ana ", " Logo ", "Morvek", " Ana ", " Logo " },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.copyright.toStdString() + "|" + c.wmText.toStdString());
        ExportSettings settings;
        settings.copyright = c.copyright;
        settings.wmText = c.wmText;
        settings.author = c.author;
        const ExportSettings cleared = ExportLastSettings::clearingMakerTexts(settings);
        EXPECT_EQ(cleared.copyright, c.copyrightAfter);
        EXPECT_EQ(cleared.wmText, c.wmTextAfter);
        EXPECT_EQ(cleared.author, c.author);
    }
}

TEST(ExportPresetsStore, OneUndecodablePresetNeitherHidesNorLosesTheOthers)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    ExportPreset first = userPreset(QStringLiteral("Primero"), 70);
    // Shows that loadAll clears the maker's texts too, not just the function tested above.
    first.settings.copyright = QStringLiteral("© 2024 Morvek");
    const ExportPreset second = userPreset(QStringLiteral("Segundo"), 60);
    QJsonObject broken = userPreset(QStringLiteral("Roto"), 50).toJson();
    // A missing key makes the whole preset undecodable; it is not filled in with a default.
    broken.remove(QStringLiteral("builtIn"));
    QJsonObject future = userPreset(QStringLiteral("Futuro"), 40).toJson();
    // Inserting under an existing key replaces its value, so the settings now hold nothing but a
    // format that can't be decoded.
    future.insert(QStringLiteral("settings"), QJsonObject { { "format", "avif" } });
    // The broken entry stands between two good ones, so a loader that stopped at the first failure
    // would miss "Segundo".
    preferences.setValue(QStringLiteral("export.presets"),
        QJsonDocument(QJsonArray { first.toJson(), broken, second.toJson(), future })
            .toJson(QJsonDocument::Compact));

    QList<ExportPreset> loaded = ExportPreset::loadAll(preferences);
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0].name, "Primero");
    EXPECT_EQ(loaded[0].id, first.id);
    EXPECT_TRUE(loaded[0].settings.copyright.isEmpty());
    EXPECT_EQ(loaded[1], second);

    // The user deletes "Segundo" and adds one: the two unreadable ones are written back as
    // they were.
    loaded.removeLast();
    loaded.append(userPreset(QStringLiteral("Nuevo"), 80));
    ExportPreset::saveAll(loaded, preferences);
    const QJsonArray stored = storedArray(preferences);
    // Two from the list and two carried over. The carried ones go after the list, so the broken
    // entry moves from index 1 to index 2.
    ASSERT_EQ(stored.size(), 4);
    EXPECT_EQ(stored[0].toObject().value("name").toString(), "Primero");
    EXPECT_EQ(stored[1].toObject().value("name").toString(), "Nuevo");
    EXPECT_EQ(stored[2].toObject(), broken);
    EXPECT_EQ(stored[3].toObject(), future);
    // The carried entries are still left out on the next load.
    const QList<ExportPreset> again = ExportPreset::loadAll(preferences);
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[1].name, "Nuevo");
}

TEST(ExportPresetsStore, AnEmptyListStoresAnEmptyArray)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    EXPECT_TRUE(ExportPreset::loadAll(preferences).isEmpty());
    ExportPreset::saveAll({}, preferences);
    // The key is written with an empty array rather than removed or left unset.
    EXPECT_EQ(preferences.data(QStringLiteral("export.presets")), QByteArray("[]"));
    EXPECT_TRUE(ExportPreset::loadAll(preferences).isEmpty());
    // A value that is no JSON array loads as nothing.
    preferences.setValue(QStringLiteral("export.presets"), QByteArray("{\"a\":1}"));
    EXPECT_TRUE(ExportPreset::loadAll(preferences).isEmpty());
}

TEST(ExportPresetsLast, StoredSettingsComeBackCleanedOrAsTheDefaults)
{
    TempDir dir;
    const QString file = dir.filePath(QStringLiteral("preferences.json"));
    Preferences preferences(file);
    // Nothing is stored yet, so these are the defaults that the last check below falls back to.
    const ExportSettings defaults = ExportLastSettings::load(preferences);
    EXPECT_EQ(defaults.quality, 85);
    EXPECT_EQ(defaults.sizes.size(), 1);

    ExportSettings settings;
    // Differs from the default 85, so a load that fell back to the defaults would be noticed.
    settings.quality = 42;
    settings.wmText = QStringLiteral("© Morvek");
    ExportLastSettings::save(settings, preferences);
    ExportSettings expected = settings;
    // The watermark is the one difference allowed between what was saved and what is loaded.
    expected.wmText.clear();
    EXPECT_EQ(ExportLastSettings::load(preferences), expected);
    // On disk once the store writes, as a data value.
    preferences.flush();
    // A second store on the same file sees only what the flush put on disk, not the first one's
    // memory.
    Preferences reread(file);
    EXPECT_EQ(ExportLastSettings::load(reread), expected);

    QJsonObject older = settings.toJson();
    older.remove(QStringLiteral("markColor"));
    preferences.setValue(
        QStringLiteral("export.last"), QJsonDocument(older).toJson(QJsonDocument::Compact));
    // One missing key discards the stored settings as a whole: the quality is the default 85, not
    // the 42 that was still in the JSON.
    EXPECT_EQ(ExportLastSettings::load(preferences).quality, 85);
}
