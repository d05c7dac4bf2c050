#pragma once

#include <QString>

class CoreState;
class QWidget;

// The pane of the settings window with that id, built anew and unparented: the panes of the
// settings, the thumbnail grid's, the disk catalogue's (in a scroll area of its own) and the
// backup's. An id that names no pane gives General.
QWidget *makeSettingsPane(const QString &id, CoreState &state);
