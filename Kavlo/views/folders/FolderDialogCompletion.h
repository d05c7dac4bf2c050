#pragma once

#include <QObject>

class QApplication;

// In the folder dialogs the typed path is completed in its field itself rather than in a list
// under it. That list is a popup: a click on the dialog's button while it shows only closed the
// list, so choosing a typed folder took two clicks. One watcher on the whole application puts
// every folder dialog (a file dialog in directory mode) this way as it is shown; the other file
// dialogs keep their list, where completing a typed name in place could turn a new file's name
// into an existing one's.
class FolderDialogCompletion final : public QObject
{
    Q_OBJECT

public:
    // Puts the watcher on the application; a second call leaves the first in place.
    static void install(QApplication &application);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
