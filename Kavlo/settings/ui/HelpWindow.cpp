#include "settings/ui/HelpWindow.h"

#include "model/AppState.h"
#include "platform/prefs/Preferences.h"

#include <QApplication>
#include <QWidget>

QString HelpWindow::contextSection(const AppState &state)
{
    const QWidget *active = QApplication::activeWindow();
    if (active && active->objectName() == QLatin1String("settings"))
        return QStringLiteral("ajustes-")
            + state.preferences()
                  .string(QStringLiteral("settingsTab"))
                  .value_or(QStringLiteral("general"));
    // The sheets' sections arrive with their sheets.
    return QString();
}

void HelpWindow::open(const QString &) { }
