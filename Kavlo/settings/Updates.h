#pragma once

#include "platform/updates/Updater.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// Whether the up-to-date sheet is shown. The main window shows the sheet while showUpToDate is
// true; closing the sheet by any means writes false. Main thread.
class UpdatesUI final : public QObject
{
    Q_OBJECT

public:
    static UpdatesUI &shared();

    explicit UpdatesUI(QObject *parent = nullptr);

    bool showUpToDate() const { return m_showUpToDate; }
    // Signals only when the value changes.
    void setShowUpToDate(bool show);

Q_SIGNALS:
    void showUpToDateChanged(bool show);

private:
    bool m_showUpToDate = false;
};

// The application's side of the updater: it makes the updater at launch, is its delegate, and
// turns "Buscar actualizaciones…" into a silent probe first. When the probe finds no newer
// version the up-to-date sheet is shown (UpdatesUI); in every other outcome (a newer version,
// a failure, no answer within 20 s) the updater's standard check takes over with its own
// windows. Everything but the four delegate calls runs on the main thread.
class Updates final : public QObject, public UpdaterDelegate
{
    Q_OBJECT

public:
    // The state of the check the user started.
    enum class Probe { idle, running, found, none, failed };

    // Runs `action` on the main thread after `delay`.
    using Delay
        = std::function<void(std::chrono::milliseconds delay, std::function<void()> action)>;
    // Makes the updater with its delegate; started at once when `startNow`.
    using MakeController
        = std::function<std::unique_ptr<Updater>(bool startNow, UpdaterDelegate &delegate)>;

    struct Environment
    {
        // The key the feed is signed with; empty turns update checking off.
        QString appPublicKey;
        MakeController makeController;
        // A timer of the main thread when empty.
        Delay delay;
        // UpdatesUI::shared() when none.
        UpdatesUI *ui = nullptr;
    };

    static constexpr std::chrono::milliseconds kProbeTimeout { 20000 };
    static constexpr std::chrono::milliseconds kResultSettle { 1000 };
    static constexpr std::chrono::milliseconds kCycleSettle { 150 };
    static constexpr std::chrono::milliseconds kHandOverPoll { 50 };
    static constexpr int kHandOverPolls = 60;

    // The one instance, made on first use with the build's feed and key.
    static Updates &shared();

    explicit Updates(Environment environment, QObject *parent = nullptr);
    ~Updates() override;

    // Whether update checking is on (the built-in key is not empty).
    bool isEnabled() const { return !m_appPublicKey.isEmpty(); }
    // Why "Buscar actualizaciones…" is dimmed while update checking is off.
    static QString offReason();
    // The menu command "Buscar actualizaciones…".
    void checkForUpdates();
    // The version shown by the up-to-date sheet: the application's version, or empty.
    static QString currentVersion();

    Updater &controller() const { return *m_controller; }
    Probe probe() const { return m_probe; }
    qint64 probeID() const { return m_probeID; }

    // The updater's reports, from any thread: each only schedules its work on the main thread.
    void updateFound(const UpdateCheckResult &result) override;
    void noUpdateFound() override;
    void abortedWithError(UpdateCheckError error) override;
    void cycleFinished(UpdateCheckKind kind, std::optional<UpdateCheckError> error) override;

private:
    void onMainThread(std::function<void()> work);
    void settleResult(Probe outcome);
    void finishProbe();
    void handOver(int polls);

    QString m_appPublicKey;
    Delay m_delay;
    UpdatesUI &m_ui;
    std::unique_ptr<Updater> m_controller;
    Probe m_probe = Probe::idle;
    qint64 m_probeID = 0;
};
