#pragma once

#include <QList>
#include <QObject>

#include <memory>

class AppState;
class Photo;

// Camera reception over USB and over Wi-Fi (the built-in FTP server) and the automatic sending
// of the images that arrive. The tethering feature builds reception and sending; until then both
// receptions are off and nothing is sent. Main thread.
class CameraHub final : public QObject
{
    Q_OBJECT

public:
    static CameraHub &shared();

    // USB reception is on.
    bool usbOn() const { return m_usbOn; }
    void setUsbOn(bool on);
    // Reception over Wi-Fi is on.
    bool wifiOn() const { return m_wifiOn; }
    void setWifiOn(bool on);

    // Photos that have just arrived in the open folder, for the upload server chosen for camera
    // arrivals. No server can be chosen yet: nothing is queued.
    void queueAutoUpload(const QList<std::shared_ptr<Photo>> &photos, AppState &state);

Q_SIGNALS:
    void usbOnChanged();
    void wifiOnChanged();

private:
    bool m_usbOn = false;
    bool m_wifiOn = false;
};
