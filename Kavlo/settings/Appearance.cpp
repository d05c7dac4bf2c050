#include "settings/Appearance.h"

#include "platform/prefs/Preferences.h"

#include <array>

namespace {

constexpr int kLabels = 9;

struct BuiltInLabel
{
    const char *name;
    const char *hex;
};

constexpr std::array<BuiltInLabel, kLabels> builtIn { {
    { "Sin color", "" },
    { "Rojo", "#DB3333" },
    { "Amarillo", "#E6C726" },
    { "Verde", "#40AD4D" },
    { "Azul", "#3878E0" },
    { "Morado", "#8C54CC" },
    { "Naranja", "#ED8521" },
    { "Rosa", "#E666A6" },
    { "Gris", "#8C8C8C" },
} };

QStringList builtInList(bool names)
{
    QStringList list;
    for (const BuiltInLabel &label : builtIn)
        list.append(QString::fromUtf8(names ? label.name : label.hex));
    return list;
}

QStringList storedList(const Preferences &preferences, const QString &key, bool names)
{
    const std::optional<QStringList> stored = preferences.stringList(key);
    if (!stored || stored->size() != kLabels)
        return builtInList(names);
    return *stored;
}

// Spaces and tabs only: a name that ends in a line break keeps it.
QString trimmedSpaces(const QString &text)
{
    const auto isSpace
        = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

Appearance &Appearance::shared()
{
    static Appearance appearance(Preferences::shared());
    return appearance;
}

Appearance::Appearance(Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_names(storedList(preferences, QStringLiteral("labelNames"), true))
    , m_hexes(storedList(preferences, QStringLiteral("labelColors"), false))
{ }

void Appearance::setNames(const QStringList &names)
{
    const bool changed = names != m_names;
    m_names = names;
    m_preferences.setValue(QStringLiteral("labelNames"), names);
    if (changed)
        Q_EMIT namesChanged();
}

QString Appearance::labelName(int label) const
{
    if (label >= 0 && label < m_names.size()) {
        const QString name = trimmedSpaces(m_names.at(label));
        if (!name.isEmpty())
            return name;
    }
    return builtInName(label);
}

QColor Appearance::labelColor(int label) const
{
    if (label <= 0)
        return QColor(Qt::transparent);
    if (label < m_hexes.size()) {
        if (const std::optional<QColor> color = colorFromHex(m_hexes.at(label)))
            return *color;
    }
    if (label < kLabels) {
        if (const std::optional<QColor> color = colorFromHex(QString::fromUtf8(builtIn[label].hex)))
            return *color;
    }
    return QColor(Qt::gray);
}

QString Appearance::builtInName(int label)
{
    if (label < 0 || label >= kLabels)
        return QString();
    return QString::fromUtf8(builtIn[label].name);
}

std::optional<QColor> Appearance::colorFromHex(const QString &text)
{
    QString hex = trimmedSpaces(text);
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    if (hex.size() != 6)
        return std::nullopt;
    for (const QChar c : std::as_const(hex)) {
        const bool digit = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!digit)
            return std::nullopt;
    }
    const uint value = hex.toUInt(nullptr, 16);
    return QColor::fromRgb((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}
