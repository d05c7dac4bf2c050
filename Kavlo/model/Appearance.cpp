/*
 * Keeps the label names and colours as two lists in memory, loaded from the preferences when the
 * instance is built and written back whole after each edit. Each setter changes its list first,
 * stores it next and signals last, so a slot that reads back sees the new value. The lists hold
 * the text just as it was given; labelName and labelColor clean or parse it when asked, and fall
 * back entry by entry to the built-in tables.
 */
#include "model/Appearance.h"

#include "platform/prefs/Preferences.h"

#include <algorithm>
#include <cmath>

namespace {

// The length of both built-in tables; labels run from 0 to 8.
constexpr int kLabels = 9;

// Spaces and tabs at both ends; line breaks stay.
QString trimmedSpaces(const QString &text)
{
    // What remains is the range from start up to, not including, end. For blanks alone start
    // reaches end, the second loop does nothing and the result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto isSpace
        = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (start < end && isSpace(text.at(start)))
        ++start;
    while (end > start && isSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// A stored list of nine texts, else the built-in one.
QStringList storedList(
    const Preferences &preferences, const QString &key, const QStringList &builtIn)
{
    const std::optional<QStringList> stored = preferences.stringList(key);
    if (!stored || stored->size() != kLabels)
        return builtIn;
    return *stored;
}

} // namespace

Appearance &Appearance::shared()
{
    // Kept for the life of the process; views connect to it without owning it.
    static Appearance *instance = new Appearance(Preferences::shared());
    return *instance;
}

Appearance::Appearance(Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_names(storedList(preferences, QStringLiteral("labelNames"), defaultNames()))
    , m_hexes(storedList(preferences, QStringLiteral("labelColors"), defaultHexes()))
{ }

void Appearance::setNames(const QStringList &names)
{
    // Must be taken before the assignment: afterwards the two lists are equal and no change would
    // be announced.
    const bool changed = names != m_names;
    m_names = names;
    storeNames();
    if (changed)
        Q_EMIT labelsChanged();
}

void Appearance::setName(int label, const QString &name)
{
    // The bound is the length of the current list, not nine. After setNames with three names,
    // label 3 is ignored here, while labelName still answers it from the built-in table.
    if (label < 0 || label >= m_names.size())
        return;
    m_names[label] = name;
    storeNames();
    Q_EMIT labelsChanged();
}

void Appearance::setHexes(const QStringList &hexes)
{
    const bool changed = hexes != m_hexes;
    m_hexes = hexes;
    storeHexes();
    if (changed)
        Q_EMIT labelsChanged();
}

void Appearance::setHex(int label, const QString &hex)
{
    if (label < 0 || label >= m_hexes.size())
        return;
    m_hexes[label] = hex;
    storeHexes();
    Q_EMIT labelsChanged();
}

void Appearance::resetToDefaults()
{
    // Each call signals for itself, so when both lists differ, slots run twice; at the first run
    // the colours are still the old ones.
    setNames(defaultNames());
    setHexes(defaultHexes());
}

void Appearance::storeNames()
{
    m_preferences.setValue(QStringLiteral("labelNames"), m_names);
}

void Appearance::storeHexes()
{
    m_preferences.setValue(QStringLiteral("labelColors"), m_hexes);
}

const QStringList &Appearance::defaultNames()
{
    // The position is the label number and must match defaultHexes, or names and colours would
    // pair up wrongly.
    static const QStringList names = {
        QStringLiteral("Sin color"),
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

const QStringList &Appearance::defaultHexes()
{
    static const QStringList hexes = {
        QString(),
        QStringLiteral("#DB3333"),
        QStringLiteral("#E6C726"),
        QStringLiteral("#40AD4D"),
        QStringLiteral("#3878E0"),
        QStringLiteral("#8C54CC"),
        QStringLiteral("#ED8521"),
        QStringLiteral("#E666A6"),
        QStringLiteral("#8C8C8C"),
    };
    return hexes;
}

QString Appearance::labelName(int label) const
{
    if (label < 0 || label >= defaultNames().size())
        return QString();
    // A shorter list or a name of blanks alone falls through to the built-in name: two spaces
    // stored for label 1 give "Rojo".
    if (label < m_names.size()) {
        const QString name = trimmedSpaces(m_names.at(label));
        if (!name.isEmpty())
            return name;
    }
    return defaultNames().at(label);
}

QColor Appearance::labelColor(int label) const
{
    // Answered before either table is read, so a colour stored for entry 0 has no effect here.
    if (label == 0)
        return QColor(Qt::transparent);
    if (label < 0 || label >= defaultHexes().size())
        return QColor(Qt::gray);
    if (label < m_hexes.size()) {
        const QColor own = colorFromHex(m_hexes.at(label));
        if (own.isValid())
            return own;
    }
    const QColor color = colorFromHex(defaultHexes().at(label));
    return color.isValid() ? color : QColor(Qt::gray);
}

QColor Appearance::colorFromHex(const QString &text)
{
    QString hex = trimmedSpaces(text);
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    if (hex.size() != 6)
        return QColor();
    // Six hexadecimal digits and nothing else: toUInt alone would take a sign or "0x".
    for (const QChar c : std::as_const(hex)) {
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            && !(c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            && !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            return QColor();
    }
    // The checks above leave nothing that can fail to convert. "#E6C726" gives 0xE6C726, split
    // into 230, 199 and 38.
    const uint value = hex.toUInt(nullptr, 16);
    return QColor::fromRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

QString Appearance::hexFromColor(const QColor &color)
{
    const QColor rgb = color.isValid() ? color.toRgb() : QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    const auto digits = [](float component) {
        // A component of 0.5 gives 127.5, rounded to 128, or "80"; 0.02 gives 5, padded to "05" so
        // that each component keeps two digits.
        const long value = std::lround(double(component) * 255.0);
        return QString::number(std::clamp(value, 0L, 255L), 16).rightJustified(2, QLatin1Char('0'));
    };
    return (QLatin1Char('#') + digits(rgb.redF()) + digits(rgb.greenF()) + digits(rgb.blueF()))
        .toUpper();
}
