#pragma once

#include <QObject>

class QApplication;
class QFileDialog;

// Every file dialog drawn by Qt (a dialog drawn by the desktop has no list of its own) opens with
// each column of its detailed list at least as wide as its header ("Última modificación" is
// longer than the date Qt sizes that column for) and wide enough itself to show those columns
// side by side, within its screen. One watcher on the whole application puts each file dialog
// so as it is shown, wherever it was made.
class FileDialogColumns final : public QObject
{
    Q_OBJECT

public:
    // Puts the watcher on the application; a second call leaves the first in place.
    static void install(QApplication &application);
    // What the watcher does to a dialog as it is shown.
    static void fit(QFileDialog &dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
