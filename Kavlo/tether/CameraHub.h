#pragma once

#include "tether/FTPReceiver.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppState;
class Photo;
class Preferences;
class QTimer;
class TetherController;
class UploadQueue;
class UploadStore;

// The one object behind camera reception: USB reception (a TetherController) and Wi-Fi
// reception (the built-in FTP server) switched on and off, their status texts, the folder the
// images arrive in, the FTP port, user and password for the camera, the count and name of the
// images received, and the upload server arrivals are sent on to. Main thread.
//
// Settings: "cam.ftpPort" (read at creation, written by saveSettings(), never clamped),
// "cam.ftpPassword" (kept when it has 10 characters or more, else replaced and stored at once)
// and "cam.autoServer" (the server's UUID text, removed when there is none).
class CameraHub final : public QObject
{
    Q_OBJECT

public:
    // The user name the camera must send.
    static QString user() { return QStringLiteral("kavlo"); }
    // The wait after the last arrival before a batch is sent on.
    static constexpr int sendDelayMs = 2500;
    // The wait before the open folder is rescanned after an arrival.
    static constexpr double rescanDelay = 0.4;

    // The hub of the running application, over the application's settings, upload servers and
    // upload queue.
    static CameraHub &shared();
    // At quit: ends both receptions of the application's hub, if it was made (and makes none).
    static void endSharedReceptions();
    // A hub over the given settings; null store and queue mean the shared ones. Tests make
    // their own.
    explicit CameraHub(Preferences &preferences, UploadStore *store = nullptr,
        UploadQueue *queue = nullptr, QObject *parent = nullptr);
    // Ends both receptions.
    ~CameraHub() override;

    // Switches both receptions off: the FTP server's listener and sessions closed (an upload
    // not received whole deleted) and the cable reception's camera session closed, their
    // threads ended before this returns.
    void endReceptions();

    // Makes the controller of USB reception into `destination`.
    using TetherFactory
        = std::function<std::unique_ptr<TetherController>(const QString &destination)>;
    // For tests: USB reception through the controllers `factory` makes (cameras of their own).
    void setTetherFactory(TetherFactory factory);

    bool usbOn() const { return m_usbOn; }
    // Switches USB reception. On needs a destination ("Elige antes la carpeta" otherwise) and
    // starts a TetherController into it; off stops it and clears the status. A stopped
    // controller is kept until its worker has ended, so that a download it was finishing is
    // still counted; a new one starts looking for the camera only then. `state`, when given, is
    // remembered for arrivals.
    void setUsbOn(bool on, AppState *state = nullptr);
    const QString &usbStatus() const { return m_usbStatus; }

    bool wifiOn() const { return m_wifiOn; }
    // Switches Wi-Fi reception. On needs a destination, saves the settings and starts an
    // FTPReceiver on the port held to 1...65535; off stops it and clears the status.
    void setWifiOn(bool on, AppState *state = nullptr);
    const QString &wifiStatus() const { return m_wifiStatus; }

    // The FTP control port as entered; the receiver gets it held to 1...65535.
    qint64 port() const { return m_port; }
    void setPort(qint64 port);
    static quint16 listenerPort(qint64 port);

    const QString &password() const { return m_password; }
    // A stored password was too short and has been replaced at creation.
    bool passwordRenewed() const { return m_passwordRenewed; }
    // A new password, stored at once; refused while Wi-Fi reception is on.
    void newPassword();

    // The folder arriving files are written into.
    const std::optional<QString> &destination() const { return m_destination; }
    void setDestination(const std::optional<QString> &destination);

    // Media files received since the hub was made, each file once (a file sent again whose
    // copy is already there is not received again), and the name of the latest.
    qint64 received() const { return m_received; }
    const std::optional<QString> &lastName() const { return m_lastName; }

    // The upload server arrivals are sent to; none sends nothing.
    const std::optional<QUuid> &autoServer() const { return m_autoServer; }
    void setAutoServer(const std::optional<QUuid> &server);

    // Writes "cam.ftpPort" and "cam.autoServer".
    void saveSettings();

    // What the FTP receiver reports; ignored while Wi-Fi reception is off.
    void handleEvent(const FTPReceiver::Event &event);
    // A file now in the destination folder, from either reception: a photo or video is counted
    // (unless this very file, unchanged, was counted already) and named, and the open folder
    // rescanned when it is the destination.
    void handleArrival(const QString &path);

    // Photos a rescan of the open folder brought: while reception is on and a server is chosen,
    // their keys wait for 2.5 s of quiet, then go to the upload queue in one batch.
    void queueAutoUpload(const QList<std::shared_ptr<Photo>> &photos, AppState &state);
    // The keys (paths without extension) of the arrivals not yet handed to the upload queue.
    const QSet<QString> &pendingKeys() const { return m_pendingKeys; }
    // The timer of the pending batch; tests shorten its interval.
    QTimer *sendTimer() const { return m_sendTimer; }

    // The receiver while Wi-Fi reception runs; null otherwise.
    FTPReceiver *receiver() const { return m_receiver.get(); }
    // The controller while USB reception runs; null otherwise.
    TetherController *tether() const { return m_tether.get(); }

Q_SIGNALS:
    void usbOnChanged();
    void usbStatusChanged();
    void wifiOnChanged();
    void wifiStatusChanged();
    void portChanged();
    void passwordChanged();
    void passwordRenewedChanged();
    void destinationChanged();
    void receivedChanged();
    void lastNameChanged();
    void autoServerChanged();

private:
    void setUsbOnValue(bool on);
    void setUsbStatus(const QString &text);
    void setWifiOnValue(bool on);
    void setWifiStatus(const QString &text);
    void setPassword(const QString &password);
    void setPasswordRenewed(bool renewed);
    void rememberState(AppState *state);
    void stopReceiver();
    void startTether();
    void onTetherFinished(TetherController *controller);
    void sendPending();
    UploadStore &store() const;
    UploadQueue &queue() const;

    Preferences &m_preferences;
    UploadStore *m_store = nullptr;
    UploadQueue *m_queue = nullptr;
    bool m_usbOn = false;
    QString m_usbStatus;
    bool m_wifiOn = false;
    QString m_wifiStatus;
    qint64 m_port = 2121;
    QString m_password;
    bool m_passwordRenewed = false;
    std::optional<QString> m_destination;
    qint64 m_received = 0;
    // The files counted: path, modification time and size.
    QSet<QString> m_counted;
    std::optional<QString> m_lastName;
    std::optional<QUuid> m_autoServer;
    QPointer<AppState> m_state;
    std::unique_ptr<TetherController> m_tether;
    // Controllers switched off whose worker has not ended yet.
    std::vector<std::unique_ptr<TetherController>> m_stoppingTethers;
    TetherFactory m_makeTether;
    std::unique_ptr<FTPReceiver> m_receiver;
    // Counts the receivers started and stopped; a report carries the count of its receiver.
    quint64 m_receiverRun = 0;
    QTimer *m_sendTimer = nullptr;
    QPointer<AppState> m_sendState;
    QSet<QString> m_pendingKeys;
};
