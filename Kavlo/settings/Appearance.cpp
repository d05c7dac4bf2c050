#include "settings/Appearance.h"

#include <QStringList>

namespace {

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

} // namespace

Appearance &Appearance::shared()
{
    // Kept for the life of the process; views connect to it without owning it.
    static Appearance *instance = new Appearance;
    return *instance;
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
    return defaultNames().at(label);
}

QColor Appearance::labelColor(int label) const
{
    if (label == 0)
        return QColor(Qt::transparent);
    if (label < 0 || label >= defaultHexes().size())
        return QColor(Qt::gray);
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
