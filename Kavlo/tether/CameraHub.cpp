#include "tether/CameraHub.h"

CameraHub &CameraHub::shared()
{
    static CameraHub hub;
    return hub;
}

void CameraHub::setUsbOn(bool on)
{
    if (m_usbOn == on)
        return;
    m_usbOn = on;
    Q_EMIT usbOnChanged();
}

void CameraHub::setWifiOn(bool on)
{
    if (m_wifiOn == on)
        return;
    m_wifiOn = on;
    Q_EMIT wifiOnChanged();
}

void CameraHub::queueAutoUpload(const QList<std::shared_ptr<Photo>> &, AppState &) { }
