#pragma once

#include <QObject>
#include <QString>

// Reception of the images a camera connected by cable sends while the photographer shoots. A
// worker thread of its own looks for a camera, opens a session with the first one found and, once
// the camera has listed what its card already holds, downloads every file the camera announces
// from then on into the destination folder. What happens arrives through the two signals, on the
// thread that created the controller.
class TetherController final : public QObject
{
    Q_OBJECT

public:
    explicit TetherController(const QString &destination, QObject *parent = nullptr);
    // Stops and waits for the worker thread.
    ~TetherController() override;

    // Starts looking for a camera.
    void start();
    // Closes the camera's session and ends the search; returns promptly.
    void stop();

Q_SIGNALS:
    // A status text for the user.
    void status(const QString &text);
    // The final path of a downloaded file.
    void fileArrived(const QString &path);
};
