#pragma once

#include "contactsheet/ContactOptions.h"
#include "platform/workspace/Workspace.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CoreState;
class Photo;
struct ContactPdfResult;

// Making a contact sheet once its file is chosen: the window closes, the options are stored,
// the items are made and the PDF is written in the background with its progress in
// CoreState::progress; a toast tells the result and the PDF may then be opened, a toast telling
// when it could not be. Main thread.
class ContactSheetRun final
{
public:
    using PhotoList = QList<std::shared_ptr<Photo>>;
    // Opens a finished PDF and says how it went; called on a worker thread. The default asks
    // the desktop for the file type's application (Workspace::openFile).
    using Opener = std::function<Workspace::Open(const QString &path)>;

    // The photos of a sheet: the selected visible ones when only the selection is wanted and two
    // or more are selected, else every visible photo.
    static PhotoList photos(const CoreState &state, bool onlySelection);
    // The proposed file name: the title (or "Hoja de contactos") with "/" as "-", plus ".pdf".
    static QString proposedFileName(const ContactOptions &options);
    // Whether a sheet may start: photos to show and no long operation running.
    static bool canStart(const CoreState &state, const PhotoList &photos);

    // Starts writing `path`; refused (false) when canStart() is false. `finished` runs on the
    // main thread once the run is over, with what the writer did: after the toast, and when the
    // PDF is to be opened, after the attempt and the toast of its failure.
    static bool start(CoreState &state, const PhotoList &photos, const ContactOptions &options,
        const QString &path, Opener opener = {},
        std::function<void(const ContactPdfResult &result)> finished = {});

    static QString failureMessage(); // "No se pudo crear el PDF"
    // What the toast says when the finished PDF could not be opened; empty when it was.
    static QString openFailureMessage(Workspace::Open outcome);
};
