/*
 * Turns export presets and the last used settings into JSON and back, and keeps them in the
 * preferences under two keys. Reading is strict for each preset but lenient for the list: fromJson
 * refuses an incomplete element, loadAll skips it, and saveAll uses the same test to carry it
 * over. The built-in presets are made in code and are not added to the list by loadAll. Settings
 * pass through clearingMakerTexts whenever they are loaded, not when they are saved.
 */
#include "export/ExportPreset.h"

#include "marks/IPTCData.h"
#include "platform/prefs/Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace {

// Changing either key would leave what users have already stored out of reach.
const QString presetsKey = QStringLiteral("export.presets");
const QString lastKey = QStringLiteral("export.last");

ExportPreset makeBuiltIn(const QString &name, const QList<ExportSize> &sizes,
    const std::function<void(ExportSettings &)> &change)
{
    ExportPreset preset;
    preset.name = name;
    preset.builtIn = true;
    preset.settings.sizes = sizes;
    // Runs after the sizes are set and on otherwise default settings, so a preset states just what
    // differs from the defaults.
    change(preset.settings);
    return preset;
}

ExportSize size(const QString &name, SizeMode mode, qint64 value)
{
    ExportSize made;
    made.name = name;
    made.mode = mode;
    made.value = value;
    return made;
}

// The stored array, when there is one.
std::optional<QJsonArray> storedArray(Preferences &preferences)
{
    const std::optional<QByteArray> data = preferences.data(presetsKey);
    if (!data)
        return std::nullopt;
    // Text that does not parse gives a null document, which is no array either, so the next test
    // covers both cases.
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    if (!document.isArray())
        return std::nullopt;
    return document.array();
}

} // namespace

// The key names and value types here are the ones fromJson insists on; a change to one side alone
// would make stored presets unreadable.
QJsonObject ExportPreset::toJson() const
{
    return QJsonObject {
        { QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("name"), name },
        { QStringLiteral("settings"), settings.toJson() },
        { QStringLiteral("builtIn"), builtIn },
    };
}

std::optional<ExportPreset> ExportPreset::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue settings = object.value(QStringLiteral("settings"));
    const QJsonValue builtIn = object.value(QStringLiteral("builtIn"));
    // A missing key yields an undefined value and fails its type test too. Nothing is converted:
    // "builtIn" given as the text "true" is refused.
    if (!id.isString() || !name.isString() || !settings.isObject() || !builtIn.isBool())
        return std::nullopt;
    const std::optional<QUuid> uuid = nameTokenIdFromText(id.toString());
    const std::optional<ExportSettings> decoded = ExportSettings::fromJson(settings.toObject());
    if (!uuid || !decoded)
        return std::nullopt;
    ExportPreset preset;
    // Replaces the random id a new preset starts with, so that a stored preset keeps its identity
    // from one load to the next.
    preset.id = *uuid;
    preset.name = name.toString();
    preset.settings = *decoded;
    preset.builtIn = builtIn.toBool();
    return preset;
}

const QList<ExportPreset> &ExportPreset::builtIns()
{
    // Fields a preset does not set follow the defaults of ExportSettings, so changing a default
    // changes these presets as well.
    static const QList<ExportPreset> presets {
        makeBuiltIn(QStringLiteral("Web 2048 px · WebP"),
            { size(QStringLiteral("Web"), SizeMode::longSide, 2048) },
            [](ExportSettings &s) {
                s.format = ExportFormat::webp;
                s.quality = 80;
                s.sharpen = Sharpen::low;
                s.metadata = MetadataMode::copyright;
            }),
        makeBuiltIn(QStringLiteral("Redes sociales 1080 px"),
            { size(QStringLiteral("Redes"), SizeMode::shortSide, 1080) },
            [](ExportSettings &s) {
                s.quality = 90;
                s.sharpen = Sharpen::standard;
                s.metadata = MetadataMode::copyright;
            }),
        makeBuiltIn(QStringLiteral("Entrega al cliente (original)"),
            { size(QStringLiteral("Alta"), SizeMode::original, 100) },
            [](ExportSettings &s) {
                s.quality = 95;
                s.sharpen = Sharpen::none;
                s.metadata = MetadataMode::all;
            }),
        makeBuiltIn(QStringLiteral("Cliente: alta + web"),
            { size(QStringLiteral("Alta"), SizeMode::original, 100),
                size(QStringLiteral("Web"), SizeMode::longSide, 2048) },
            [](ExportSettings &s) {
                s.quality = 92;
                // With its two sizes this makes planJobs write into one subfolder per size, "Alta"
                // and "Web", so the copies need no size suffix to stay apart.
                s.subfolderPerSize = true;
            }),
        makeBuiltIn(QStringLiteral("Prensa 3000 px"),
            { size(QStringLiteral("Prensa"), SizeMode::longSide, 3000) },
            [](ExportSettings &s) {
                s.quality = 90;
                s.metadata = MetadataMode::all;
                s.removeGPS = true;
            }),
        makeBuiltIn(QStringLiteral("Web ligera · WebP (máx. 300 KB)"),
            { size(QStringLiteral("Web"), SizeMode::longSide, 1920) },
            [](ExportSettings &s) {
                s.format = ExportFormat::webp;
                s.quality = 80;
                s.sharpen = Sharpen::low;
                s.limitKB = true;
                s.maxKB = 300;
            }),
    };
    return presets;
}

QList<ExportPreset> ExportPreset::loadAll(Preferences &preferences)
{
    QList<ExportPreset> presets;
    const std::optional<QJsonArray> stored = storedArray(preferences);
    if (!stored)
        return presets;
    for (const QJsonValue &element : *stored) {
        std::optional<ExportPreset> preset = fromJson(element);
        if (!preset)
            continue;
        // Changes the loaded copy only; the stored text stays until the presets are saved again.
        preset->settings = ExportLastSettings::clearingMakerTexts(preset->settings);
        presets.append(*preset);
    }
    return presets;
}

// With A, X and B stored and X unreadable, saving A and B writes A, B, X. A stored element that
// does decode is not carried over, which is how a preset missing from `presets` gets deleted.
void ExportPreset::saveAll(const QList<ExportPreset> &presets, Preferences &preferences)
{
    QJsonArray array;
    for (const ExportPreset &preset : presets)
        array.append(preset.toJson());
    // The old array has to be read before setValue below replaces it.
    if (const std::optional<QJsonArray> stored = storedArray(preferences)) {
        for (const QJsonValue &element : *stored) {
            if (!fromJson(element))
                array.append(element);
        }
    }
    preferences.setValue(presetsKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

namespace ExportLastSettings {

ExportSettings load(Preferences &preferences)
{
    const std::optional<QByteArray> data = preferences.data(lastKey);
    if (!data)
        return ExportSettings();
    const std::optional<ExportSettings> settings = ExportSettings::fromJsonBytes(*data);
    // Settings that do not decode are replaced as a whole by the defaults, not field by field.
    return settings ? clearingMakerTexts(*settings) : ExportSettings();
}

void save(const ExportSettings &settings, Preferences &preferences)
{
    preferences.setValue(lastKey, settings.toJsonBytes());
}

ExportSettings clearingMakerTexts(ExportSettings settings)
{
    if (trimmingSpaces(settings.copyright).endsWith(QStringLiteral("Morvek")))
        settings.copyright.clear();
    if (trimmingSpaces(settings.wmText) == QStringLiteral("© Morvek"))
        settings.wmText.clear();
    return settings;
}

} // namespace ExportLastSettings
