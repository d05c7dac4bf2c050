/*
 * Turns a pane id into a newly made widget, handing each constructor the state or just the parts
 * it takes. Nothing is kept between calls, so asking twice for an id gives two widgets, and the
 * caller must take ownership of the one returned. The ids have to match those in the table of
 * SettingsWindow::panes().
 */
#include "settings/ui/SettingsPanes.h"

#include "catalog/ui/CatalogPanel.h"
#include "model/Appearance.h"
#include "model/CoreState.h"
#include "settings/BackupCenter.h"
#include "settings/ui/AboutSettings.h"
#include "settings/ui/BackupSettings.h"
#include "settings/ui/FileSettings.h"
#include "settings/ui/FTPSettings.h"
#include "settings/ui/GeneralSettings.h"
#include "settings/ui/LabelSettings.h"
#include "settings/ui/PerformanceSettings.h"
#include "settings/ui/PreviewSettings.h"
#include "settings/ui/ShortcutsSettings.h"
#include "views/grid/ThumbSettings.h"

#include <QScrollArea>
#include <QWidget>

namespace {

// The catalogue brings no scrolling of its own: the window scrolls it.
QWidget *scrolledCatalog(CoreState &state)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the catalogue follow the area's width, which matters because the horizontal bar is
    // off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area takes ownership, so deleting it deletes the catalogue too.
    scroll->setWidget(new CatalogPanel(state, true));
    return scroll;
}

} // namespace

QWidget *makeSettingsPane(const QString &id, CoreState &state)
{
    if (id == QLatin1String("etiquetas"))
        return new LabelSettings(state.app(), Appearance::shared());
    if (id == QLatin1String("miniaturas"))
        return new ThumbSettings(state);
    if (id == QLatin1String("vista"))
        return new PreviewSettings(state);
    if (id == QLatin1String("ftp"))
        return new FTPSettings(state);
    if (id == QLatin1String("archivos"))
        return new FileSettings(state);
    if (id == QLatin1String("catalogo"))
        return scrolledCatalog(state);
    if (id == QLatin1String("copia"))
        return new BackupSettings(BackupCenter::shared(), state.preferences());
    if (id == QLatin1String("rendimiento"))
        return new PerformanceSettings(state);
    if (id == QLatin1String("atajos"))
        return new ShortcutsSettings();
    if (id == QLatin1String("acerca"))
        return new AboutSettings;
    // Reached by "general" and by an unknown id, such as an outdated stored one. A new pane
    // without a branch above would show this one.
    return new GeneralSettings(state.app());
}
