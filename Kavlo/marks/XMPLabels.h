#pragma once

#include "marks/ColorClass.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Preferences;

// The words other photo tools write as a colour label ("Label" of the XMP basic schema), and the
// translation between them and the colour classes. Classes 1 to 5 take the five names the user
// has chosen (the preference "adobeLabels"); 6 to 8 always take their fixed Spanish names. These
// functions read the preferences at every call and may run on any thread.

struct AdobeLabelPreset
{
    QString name;
    // The label texts of colour classes 1 to 5.
    QStringList labels;
};

// "Lightroom en español", "Lightroom en inglés" and "Bridge en inglés", in this order.
const QList<AdobeLabelPreset> &adobeLabelPresets();

// The five label texts in use: "adobeLabels" when it holds exactly five strings, else those of
// the first preset.
QStringList adobeLabelNames();
// The same, read from the given store.
QStringList adobeLabelNames(const Preferences &preferences);

// The label written for a colour class number; nothing for no colour and for a number outside 1
// to 8.
std::optional<QString> xmpLabelName(int colorClass);

// The colour class of a label text found in a sidecar, compared without letter case after
// trimming spaces and tabs: the names in use, then the presets, then the fixed names of the eight
// classes, then "orange", "pink", "gray" and "grey". Nothing when it matches none.
std::optional<ColorClass> colorClassForLabel(const QString &label);
