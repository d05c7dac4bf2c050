/*
 * Translates between colour class numbers and the label words found in XMP. Writing takes a number
 * to one word, from the five names in use or from the fixed list. Reading goes the other way
 * through several lists in order of precedence, and the first match decides. The lists hold class
 * n at index n - 1, so their order is part of the data.
 */
#include "marks/XMPLabels.h"

#include "platform/prefs/Preferences.h"

namespace {

const QStringList &fixedNames()
{
    static const QStringList names {
        QStringLiteral("Rojo"),
        QStringLiteral("Amarillo"),
        QStringLiteral("Verde"),
        QStringLiteral("Azul"),
        QStringLiteral("Morado"),
        QStringLiteral("Naranja"),
        QStringLiteral("Rosa"),
        QStringLiteral("Gris"),
    };
    return names;
}

bool isHorizontalBlank(QChar c)
{
    // Covers the Unicode space separators, the no-break space among them, but not line breaks.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedOfBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalBlank(text.at(start)))
        ++start;
    while (end > start && isHorizontalBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Gives a class number, not an index: "verde" in the fixed names is at index 2 and yields 3. The
// text must already be in lower case, because only the names are lowered here.
std::optional<int> positionIn(const QStringList &names, const QString &lowered)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).toLower() == lowered)
            return int(i) + 1;
    }
    return std::nullopt;
}

} // namespace

const QList<AdobeLabelPreset> &adobeLabelPresets()
{
    static const QList<AdobeLabelPreset> presets {
        { QStringLiteral("Lightroom en español"),
            { QStringLiteral("Rojo"), QStringLiteral("Amarillo"), QStringLiteral("Verde"),
                QStringLiteral("Azul"), QStringLiteral("Morado") } },
        { QStringLiteral("Lightroom en inglés"),
            { QStringLiteral("Red"), QStringLiteral("Yellow"), QStringLiteral("Green"),
                QStringLiteral("Blue"), QStringLiteral("Purple") } },
        { QStringLiteral("Bridge en inglés"),
            { QStringLiteral("Select"), QStringLiteral("Second"), QStringLiteral("Approved"),
                QStringLiteral("Review"), QStringLiteral("To Do") } },
    };
    return presets;
}

QStringList adobeLabelNames()
{
    return adobeLabelNames(Preferences::shared());
}

QStringList adobeLabelNames(const Preferences &preferences)
{
    const std::optional<QStringList> stored = preferences.stringList(QStringLiteral("adobeLabels"));
    // Exactly five names are required because xmpLabelName() indexes the result with 0 to 4
    // unchecked.
    if (stored && stored->size() == 5)
        return *stored;
    return adobeLabelPresets().first().labels;
}

std::optional<QString> xmpLabelName(int colorClass)
{
    if (colorClass >= 1 && colorClass <= 5)
        return adobeLabelNames().at(colorClass - 1);
    if (colorClass >= 6 && colorClass <= 8)
        return fixedNames().at(colorClass - 1);
    return std::nullopt;
}

std::optional<ColorClass> colorClassForLabel(const QString &label)
{
    const QString lowered = trimmedOfBlanks(label).toLower();
    // Stops here so that a name left empty among those in use cannot match a blank label.
    if (lowered.isEmpty())
        return std::nullopt;
    // The names in use go first: if the user calls class 1 "Verde", that label reads as 1,
    // although the Spanish preset has it as 3.
    std::optional<int> found = positionIn(adobeLabelNames(), lowered);
    for (const AdobeLabelPreset &preset : adobeLabelPresets()) {
        if (found)
            break;
        found = positionIn(preset.labels, lowered);
    }
    // The first five fixed names equal the first preset, already tried, so a match here is class
    // 6, 7 or 8.
    if (!found)
        found = positionIn(fixedNames(), lowered);
    if (!found) {
        if (lowered == QLatin1String("orange"))
            found = 6;
        else if (lowered == QLatin1String("pink"))
            found = 7;
        else if (lowered == QLatin1String("gray") || lowered == QLatin1String("grey"))
            found = 8;
    }
    if (!found)
        return std::nullopt;
    return ColorClasses::fromRaw(*found);
}
