#pragma once

#include <QColor>
#include <QObject>
#include <QString>

// The names and colours of the eight colour labels (and of "no label", 0), read by every view that
// shows a label. The user's own names and colours are edited in the labels pane of the settings
// window; until that pane exists every label has its built-in name and colour. Main thread only.
class Appearance final : public QObject
{
    Q_OBJECT

public:
    static Appearance &shared();

    // The display name of label 0 to 8: "Sin color", "Rojo" ... "Gris".
    QString labelName(int label) const;
    // The display colour of label 0 to 8: transparent for 0.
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
    Appearance() = default;
};
