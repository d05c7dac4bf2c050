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
    // Stores the whole list under "labelNames"; announces a change only when it differs.
    void setNames(const QStringList &names);
    // Replaces entry `label` and stores the whole list; always announces a change.
    void setName(int label, const QString &name);

    const QStringList &hexes() const { return m_hexes; }
    // Stores the whole list under "labelColors"; announces a change only when it differs.
    void setHexes(const QStringList &hexes);
    // Replaces entry `label` and stores the whole list; always announces a change.
    void setHex(int label, const QString &hex);

    // Both built-in tables, through the whole-list writes: both keys are stored even when they
    // already hold them.
    void resetToDefaults();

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
    // "#RRGGBB" in upper case: the sRGB components times 255, rounded half away from zero;
    // opacity dropped. An invalid colour gives the standard grey, "#808080".
    static QString hexFromColor(const QColor &color);

Q_SIGNALS:
    // The names or colours changed.
    void labelsChanged();

private:
    void storeNames();
    void storeHexes();

    Preferences &m_preferences;
    QStringList m_names;
    QStringList m_hexes;
};
