#include "settings/Appearance.h"

#include "platform/prefs/Preferences.h"

namespace {

constexpr int kLabels = 9;

// Spaces and tabs at both ends; line breaks stay.
QString trimmedSpaces(const QString &text)
{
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
    const bool changed = names != m_names;
    m_names = names;
    m_preferences.setValue(QStringLiteral("labelNames"), names);
    if (changed)
        Q_EMIT labelsChanged();
}

const QStringList &Appearance::defaultNames()
{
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
    if (label < m_names.size()) {
        const QString name = trimmedSpaces(m_names.at(label));
        if (!name.isEmpty())
            return name;
    }
    return defaultNames().at(label);
}

QColor Appearance::labelColor(int label) const
{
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
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    // toUInt accepts a sign or "0x"; six hexadecimal digits only.
    for (const QChar c : std::as_const(hex)) {
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            && !(c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            && !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            return QColor();
    }
    if (!ok)
        return QColor();
    return QColor::fromRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}
