#include "settings/ui/SettingsPanes.h"

#include "catalog/ui/CatalogPanel.h"
#include "model/AppState.h"
#include "settings/BackupCenter.h"
#include "settings/ui/AboutSettings.h"
#include "settings/ui/BackupSettings.h"
#include "settings/ui/FTPSettings.h"
#include "views/ThumbSettings.h"

#include <QScrollArea>
#include <QWidget>

namespace {

// The catalogue brings no scrolling of its own: the window scrolls it.
QWidget *scrolledCatalog(AppState &state)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(new CatalogPanel(state, true));
    return scroll;
}

} // namespace

// Lines marked "PANE TO CONNECT" hold the call of a pane not in this tree yet; until then its id
// shows an empty pane.
QWidget *makeSettingsPane(const QString &id, AppState &state)
{
    if (id == QLatin1String("etiquetas")) {
        // PANE TO CONNECT: return new LabelSettings(state, Appearance::shared());
        return new QWidget;
    }
    if (id == QLatin1String("miniaturas"))
        return new ThumbSettings(state);
    if (id == QLatin1String("vista")) {
        // PANE TO CONNECT: return new PreviewSettings(state);
        return new QWidget;
    }
    if (id == QLatin1String("ftp"))
        return new FTPSettings(state);
    if (id == QLatin1String("archivos")) {
        // PANE TO CONNECT: return new FileSettings(state);
        return new QWidget;
    }
    if (id == QLatin1String("catalogo"))
        return scrolledCatalog(state);
    if (id == QLatin1String("copia"))
        return new BackupSettings(BackupCenter::shared(), state.preferences());
    if (id == QLatin1String("rendimiento")) {
        // PANE TO CONNECT: return new PerformanceSettings(state);
        return new QWidget;
    }
    if (id == QLatin1String("atajos")) {
        // PANE TO CONNECT: return new ShortcutsSettings();
        return new QWidget;
    }
    if (id == QLatin1String("acerca"))
        return new AboutSettings;
    // PANE TO CONNECT: return new GeneralSettings(state);
    return new QWidget;
}
