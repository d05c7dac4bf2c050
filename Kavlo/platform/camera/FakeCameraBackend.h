#pragma once

#include "platform/camera/CameraBackend.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

// A camera that tests drive in place of one on a cable: plugged in and out, shooting while a
// session is open, failing where told. Its card holds files by folder and name. Like cameras
// that list their card when a session opens, it announces every file already on the card as
// added right after the session opens. Tests call it from their own thread while a backend
// uses it from another.
class FakeCamera final
{
public:
    // `name` may be empty: a camera that gives no model name.
    explicit FakeCamera(const QString &name);

    // Attaches it at a new port (a camera plugged in again gets a new address).
    void plugIn();
    // Detaches it: an open session fails from now on.
    void unplug();

    // A file on the card, not announced.
    void addToCard(const QString &folder, const QString &name, const QByteArray &bytes);
    // A new shot: stored on the card and announced to an open session.
    void shoot(const QString &folder, const QString &name, const QByteArray &bytes);
    // Announces a file as added without storing it (a download of it then fails).
    void announce(const QString &folder, const QString &name);

    // What opening a session gives from now on.
    void setOpenResult(const CameraResult &result);
    // What downloading the file `name` gives; an ok result downloads it normally.
    void setFileResult(const QString &name, const CameraResult &result);
    // The next wait for an event fails with `result`.
    void failNextWait(const CameraResult &result);

    // What the backend asked so far.
    int autodetectCount() const;
    int openCount() const;
    QStringList downloaded() const; // the names asked for, in order
    bool isSessionOpen() const;
    // Blocks until autodetect has been asked `count` times in all; false when that takes more
    // than 20 s.
    bool waitForAutodetects(int count) const;

private:
    friend class FakeCameraBackend;

    struct Event
    {
        QString folder;
        QString name;
    };

    CameraDevice deviceLocked() const;

    const QString m_name;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_plugged = false;
    int m_plugCount = 0;
    bool m_sessionOpen = false;
    QHash<QString, QByteArray> m_card; // folder + "/" + name → bytes
    QStringList m_cardOrder;
    std::deque<Event> m_events;
    CameraResult m_openResult;
    QHash<QString, CameraResult> m_fileResults;
    std::optional<CameraResult> m_waitFailure;
    int m_autodetects = 0;
    int m_opens = 0;
    QStringList m_downloaded;
};

// The backend over a set of fake cameras; autodetect lists those plugged in, in the order given.
class FakeCameraBackend final : public CameraBackend
{
public:
    explicit FakeCameraBackend(QList<std::shared_ptr<FakeCamera>> cameras);
    ~FakeCameraBackend() override;

    QList<CameraDevice> autodetect() override;
    CameraResult open(const CameraDevice &device) override;
    CameraEvent waitForEvent(int timeoutMs) override;
    CameraResult getFile(const QString &folder, const QString &name, const QString &path) override;
    void close() override;

private:
    const QList<std::shared_ptr<FakeCamera>> m_cameras;
    std::shared_ptr<FakeCamera> m_open;
};
