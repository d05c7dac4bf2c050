#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class Preferences;

// The names and colours of the nine colour labels (0 is "no label"), as the user set them in
// the settings ("labelNames", "labelColors": nine texts each) or built in. Every view and menu
// that shows a label asks here. Main thread only.
class Appearance final : public QObject
{
    Q_OBJECT

public:
    // The application's instance, made on first use from the application's settings.
    static Appearance &shared();

    // Reads both stored lists once; a list that is missing, of another kind or not nine long
    // counts as the built-in one (and stays stored as it is).
    explicit Appearance(Preferences &preferences, QObject *parent = nullptr);

    const QStringList &names() const { return m_names; }
    // Stores the whole list under "labelNames"; announces a change when it differs.
    void setNames(const QStringList &names);

    // The label's name: the user's name without surrounding spaces and tabs, else the built-in
    // one ("Sin color", "Rojo" … "Gris").
    QString labelName(int label) const;
    // The label's colour: transparent for 0; the user's "#RRGGBB" colour when it reads, else the
    // built-in one.
    QColor labelColor(int label) const;

    static QString builtInName(int label);
    // "#RRGGBB" (the number sign optional, spaces and tabs around ignored) as a colour; nothing
    // for any other text.
    static std::optional<QColor> colorFromHex(const QString &text);

Q_SIGNALS:
    void namesChanged();

private:
    Preferences &m_preferences;
    QStringList m_names;
    QStringList m_hexes;
};
