#pragma once

#include "platform/updates/FeedCheck.h"
#include "platform/updates/Updater.h"

#include <QObject>

#include <chrono>

class Preferences;
class QTimer;

// The updater of Kavlo on Linux: it reads the signed release feed (FeedCheck) and never
// downloads or runs anything; a newer release only offers its page. Once started it checks in
// the background at most once a day, remembering the day's check under "updates.lastCheck".
// One check runs at a time: a standard check asked for while another runs shows that one's
// outcome. Main thread.
class FeedUpdater final : public QObject, public Updater
{
    Q_OBJECT

public:
    struct Settings
    {
        // The feed's address, the key and our version, as FeedCheck takes them.
        FeedCheck::Request request;
        // Where the day's check is remembered; Preferences::shared() when none.
        Preferences *preferences = nullptr;
        // How long after start the first background check may run, so that the launch is not
        // burdened with it.
        std::chrono::milliseconds firstBackgroundCheck = std::chrono::minutes(1);
    };

    static constexpr std::chrono::hours kBackgroundInterval { 24 };
    static inline const QString kLastCheckKey = QStringLiteral("updates.lastCheck");

    FeedUpdater(Settings settings, UpdaterDelegate &delegate, QObject *parent = nullptr);
    ~FeedUpdater() override;

    void start() override;
    bool canCheckForUpdates() const override;
    void checkForUpdateInformation() override;
    void checkForUpdates() override;

    bool isStarted() const { return m_started; }
    // Runs the background check when the last check is a day old or more (or never ran).
    void checkIfDue();

private:
    void run(UpdateCheckKind kind);
    void onFinished(const UpdateCheckResult &result);
    Preferences &preferences() const;

    Settings m_settings;
    UpdaterDelegate &m_delegate;
    FeedCheck *m_check = nullptr;
    QTimer *m_schedule = nullptr;
    UpdateCheckKind m_kind = UpdateCheckKind::background;
    // The running check ends in the standard check's window.
    bool m_showOutcome = false;
    bool m_started = false;
};
