#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

class Preferences;

// The names and colours of the eight colour labels (and of "no label", 0), read by every view and
// menu that shows a label: the user's own ("labelNames", "labelColors": nine texts each, read
// when the instance is made) or the built-in ones. The labels pane of the settings window edits
// them. Main thread only.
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

    // The display name of label 0 to 8: the user's name without the spaces and tabs around it,
    // else the built-in one ("Sin color", "Rojo" ... "Gris").
    QString labelName(int label) const;
    // The display colour of label 0 to 8: transparent for 0; the user's colour when it reads as
    // one, else the built-in one.
    QColor labelColor(int label) const;

    // The built-in tables, indexed by label (nine entries; the colour of 0 is empty).
    static const QStringList &defaultNames();
    static const QStringList &defaultHexes();
    // "#RRGGBB" (spaces and tabs around it and the "#" optional) as an opaque colour; an invalid
    // colour for any other text.
    static QColor colorFromHex(const QString &text);

Q_SIGNALS:
    // The names or colours changed.
    void labelsChanged();

private:
    Preferences &m_preferences;
    QStringList m_names;
    QStringList m_hexes;
};
