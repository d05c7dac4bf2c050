#pragma once

#include <QList>
#include <QString>

// A camera attached by cable, as the system lists it.
struct CameraDevice
{
    QString name; // the model as the camera library names it; may be empty
    QString port; // where it is attached, e.g. "usb:001,007"; changes when it is plugged in again

    bool operator==(const CameraDevice &other) const = default;
};

// How a call to the camera ended.
struct CameraResult
{
    enum class Kind {
        ok,
        restricted, // the camera is busy or does not let its contents be read
        failed,
    };

    Kind kind = Kind::ok;
    QString description; // the camera library's words for the failure

    explicit operator bool() const { return kind == Kind::ok; }
};

// What the camera reported while its session was open.
struct CameraEvent
{
    enum class Kind {
        timeout, // nothing within the time given
        fileAdded, // a file appeared on the camera: `folder` and `name` say where
        other, // anything else the camera reports (a folder, a finished capture...)
        failed, // waiting failed: `result` says why
    };

    Kind kind = Kind::timeout;
    QString folder;
    QString name; // the name as the camera sends it: not trusted as a path
    CameraResult result;
};

// The cable connection to cameras. One object is used from one thread only and holds at most
// one open session.
class CameraBackend
{
public:
    virtual ~CameraBackend() = default;

    // The cameras attached now.
    virtual QList<CameraDevice> autodetect() = 0;
    // Opens a session with `device`; on failure nothing stays open.
    virtual CameraResult open(const CameraDevice &device) = 0;
    // Waits up to `timeoutMs` for what the open camera reports next.
    virtual CameraEvent waitForEvent(int timeoutMs) = 0;
    // Downloads the camera's file `folder`/`name` into the existing file `path`, which it
    // truncates first.
    virtual CameraResult getFile(const QString &folder, const QString &name, const QString &path)
        = 0;
    // Closes the session, if one is open.
    virtual void close() = 0;
};
