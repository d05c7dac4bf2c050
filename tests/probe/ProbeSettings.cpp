// The colour labels' names and colours, as the views and the labels pane of the settings window
// see and edit them.
//
//   labels
//       {"names": [the display names of labels 0 to 8], "colors": [null, "#RRGGBB" of 1 to 8]}
//   labels set-name I TEXT
//       Renames label I (0 to 8) as the pane's name field does; prints the labels.
//   labels set-color I TEXT
//       Gives label I (1 to 8) the colour TEXT reads as, stored as the pane's colour picker
//       stores a colour; prints the labels. A TEXT that is no colour changes nothing (status 2).
//   labels reset
//       The built-in names and colours, as the pane's reset button; prints the labels.

#include "ProbeRegistry.h"

#include "model/Appearance.h"
#include "platform/prefs/Preferences.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace {

QJsonObject labelsJson(const Appearance &appearance)
{
    QJsonArray names;
    QJsonArray colors;
    for (int label = 0; label <= 8; ++label) {
        names.append(appearance.labelName(label));
        colors.append(label == 0
                ? QJsonValue(QJsonValue::Null)
                : QJsonValue(Appearance::hexFromColor(appearance.labelColor(label))));
    }
    return QJsonObject { { QStringLiteral("names"), names }, { QStringLiteral("colors"), colors } };
}

// The label number in `text` when it lies between `first` and 8.
std::optional<int> labelIndex(const QString &text, int first)
{
    bool ok = false;
    const int label = text.toInt(&ok);
    if (!ok || label < first || label > 8)
        return std::nullopt;
    return label;
}

int labelsCommand(const QStringList &arguments)
{
    const QString usage = QStringLiteral(
        "usage: labels | labels set-name I TEXT | labels set-color I TEXT | labels reset");
    Appearance &appearance = Appearance::shared();
    const QString action = arguments.value(0);
    if (arguments.isEmpty()) {
        printJson(labelsJson(appearance));
        return 0;
    }
    if (action == QLatin1String("reset") && arguments.size() == 1) {
        appearance.resetToDefaults();
    } else if (action == QLatin1String("set-name") && arguments.size() == 3) {
        const std::optional<int> label = labelIndex(arguments.at(1), 0);
        if (!label)
            return fail(QStringLiteral("not a label from 0 to 8: %1").arg(arguments.at(1)), 2);
        appearance.setName(*label, arguments.at(2));
    } else if (action == QLatin1String("set-color") && arguments.size() == 3) {
        const std::optional<int> label = labelIndex(arguments.at(1), 1);
        if (!label)
            return fail(QStringLiteral("not a label from 1 to 8: %1").arg(arguments.at(1)), 2);
        const QColor color = Appearance::colorFromHex(arguments.at(2));
        if (!color.isValid())
            return fail(QStringLiteral("not a colour: %1").arg(arguments.at(2)), 2);
        appearance.setHex(*label, Appearance::hexFromColor(color));
    } else {
        return fail(usage, 2);
    }
    Preferences::shared().flush();
    printJson(labelsJson(appearance));
    return 0;
}

const bool registered = registerProbeCommand(QStringLiteral("labels"),
    QStringLiteral("labels | set-name I TEXT | set-color I TEXT | reset"), &labelsCommand);

} // namespace
