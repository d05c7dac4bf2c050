#pragma once

#include "model/PhotoList.h"

#include <QObject>

#include <optional>

class CoreState;
struct EditorApp;
struct UploadServer;

// Sending photos on from the window: the upload sheet, queueing photos for an upload server,
// and handing them to an external editor. Owned by the application state and reached as
// `state.upload()`; main thread only.
class UploadState final : public QObject
{
    Q_OBJECT

public:
    explicit UploadState(CoreState &state);
    ~UploadState() override;

    // ---- Operations ----------------------------------------------------------------------

    // Opens the upload sheet for the selected photos when the state can act, also when there
    // are none.
    void openUpload();
    // Queues the photos (default: the selected photos) for the server and says how many joined
    // the queue.
    void queueUpload(
        const UploadServer &server, const std::optional<PhotoList> &photos = std::nullopt);
    // Hands the photos (default: the selected photos) to the editor (default: the one chosen in
    // the settings).
    void sendToEditor(const std::optional<EditorApp> &editor,
        const std::optional<PhotoList> &photos = std::nullopt);

private:
    CoreState &m_state;
};
