#pragma once

#include "platform/camera/CameraBackend.h"

#include <functional>
#include <memory>

// Cameras on USB through libgphoto2. The library's context, its lists of camera models and
// ports, and the open camera all belong to this object; use it from one thread only.
class GPhotoCameraBackend final : public CameraBackend
{
public:
    // `cancelled` is asked while the library works (opening a session, a download); once it
    // answers true the work ends as soon as the library allows.
    explicit GPhotoCameraBackend(std::function<bool()> cancelled = {});
    ~GPhotoCameraBackend() override;

    GPhotoCameraBackend(const GPhotoCameraBackend &) = delete;
    GPhotoCameraBackend &operator=(const GPhotoCameraBackend &) = delete;

    // Only cameras on USB ports: a mounted card that the library would list as a mass-storage
    // camera is not one.
    QList<CameraDevice> autodetect() override;
    CameraResult open(const CameraDevice &device) override;
    CameraEvent waitForEvent(int timeoutMs) override;
    CameraResult getFile(const QString &folder, const QString &name, const QString &path) override;
    void close() override;

    // The outcome of a library call that returned `code` after reporting `messages` through
    // its context: a busy camera or a PTP camera denying access is a restriction; any other
    // failure carries the library's text for the code.
    static CameraResult resultOf(int code, const QString &messages);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
