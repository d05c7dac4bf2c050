#pragma once

#include "settings/BackupArchive.h"
#include "settings/BackupRestore.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class Preferences;
class QTimer;

// The questions and failure notices of a restore, asked by the window layer. Each answer comes
// back through its callback on the main thread.
class BackupPrompts
{
public:
    virtual ~BackupPrompts() = default;

    // "¿Recuperar esta copia?" with `text`; true for "Recuperar".
    virtual void confirmRestore(const QString &text, std::function<void(bool)> answer) = 0;
    // The start-up offer of a copy found in the copies folder; true for "Recuperar".
    virtual void offerRestore(const QString &text, std::function<void(bool)> answer) = 0;
    // A failed opening or restore: `message` with the reason as its detail.
    virtual void showFailure(const QString &message, const QString &detail) = 0;
};

// The settings backups: the copies folder and its copies, the daily automatic copy, the
// start-up offer of a copy made on another computer, and the copy and restore runs, one at a
// time. Lives on the main thread; archives are written, opened and applied on background tasks
// that take plain values.
class BackupCenter final : public QObject
{
    Q_OBJECT

public:
    static BackupCenter &shared();
    explicit BackupCenter(Preferences &preferences, QObject *parent = nullptr);
    ~BackupCenter() override;

    // ---- the folder, names and copies ----

    static QString supportFolder();
    // The chosen folder ("backup.folder"); nothing when none is chosen (there is no default).
    std::optional<QString> copiesFolder() const;
    QString folderDescription() const;
    // "Kavlo copia yyyy-MM-dd HHmm.zip" in local time.
    static QString copyName(const QDateTime &date);
    // The copies in `folder` (names beginning with "Kavlo copia" and ending in ".zip" in any
    // case), newest first by name; empty when the folder cannot be listed.
    static QStringList listCopies(const QString &folder);
    QStringList listCopies() const;
    // Deletes the dated copies ("Kavlo copia yyyy-MM-dd HHmm.zip") beyond the ten newest; other
    // names never count and are never deleted, nor is `keep`.
    static void pruneCopies(const QString &folder, const QString &keep = {});
    static constexpr int keptCopies = 10;

    bool includePasswords() const;
    bool includeThumbs() const;
    // A stored Boolean; true when unset or of another kind.
    bool boolSetting(const QString &key) const;
    // The upload servers whose passwords a copy takes: all of them when "backup.passwords" is on.
    QList<QUuid> passwordServers() const;
    // Their passwords as sends read them (the keychain's, or the one held while the keychain
    // cannot keep it), keyed by upper-case UUID text. Blocks on the keychain: never on the main
    // thread.
    static QMap<QString, QString> serverPasswords(const QList<QUuid> &servers);
    // Writes the copy with the passwords of `passwordServers`. Blocks: never on the main thread.
    static BackupArchiveResult writeArchive(
        BackupArchiveRequest request, const QList<QUuid> &passwordServers);
    // Everything a copy to `destination` takes, gathered now.
    BackupArchiveRequest archiveRequest(const QString &destination) const;
    // The copy made before a restore: "Kavlo copia antes de recuperar <date>.zip" in the copies
    // folder (no destination without one), readable by the user only.
    BackupArchiveRequest safetyCopyRequest() const;
    // What the question before a restore says will happen; a safety copy is promised only when
    // one will be made (there is a copies folder).
    static QString restoreWarning(bool safetyCopy);
    // The work of a restore once the copy is open and accepted: the safety copy (a failure
    // does not stop the restore), then the copy applied; its unpacked folder is removed
    // whatever the outcome. Returns the error, empty on success. Blocks; for a background task.
    static QString applyOpened(const BackupArchiveRequest &safetyCopy,
        const BackupOpenResult &opened, Preferences &preferences,
        const QList<QUuid> &passwordServers = {});
    // Finishes or undoes a restore that an earlier run left cut short, on the shared store and
    // data folder. Once at start, before anything reads either.
    static void recoverInterruptedRestore();

    // A copy is due when more than 20 hours have passed since the last automatic one.
    static bool isCopyDue(double lastAutoSeconds, double nowSeconds);
    // The command line of the process that takes over after a restore: it waits for `pid` to
    // end, then starts as usual.
    static QStringList relaunchArguments(qint64 pid);

    // The sentence that tells a copy apart before it is restored: "Copia del 1 de marzo de 2026,
    // 10:15, hecha en «estudio» con Kavlo 1.2." and whether it holds the upload servers'
    // passwords; the date as dateText writes it. "Copia de Kavlo." for a copy without its
    // record.
    static QString describe(const std::optional<BackupInfo> &info);
    // "1 de marzo de 2026, 10:15": a copy's date and time in local time, in Spanish whatever the
    // user's language, as the description and the backup pane write it.
    static QString dateText(const QDateTime &date);

    // ---- the runs ----

    // Starts the checks once: the start-up offer after 2 s, the daily copy 90 s later and
    // then every hour. Later calls do nothing.
    void start();
    bool isStarted() const { return m_started; }
    void checkFirstLaunch();
    void autoBackupIfDue();
    // A copy to `destination`, or an automatic copy into the copies folder when it is empty.
    // `completion` is called on the main thread unless the run is dropped because another runs.
    void makeCopy(const QString &destination, std::function<void(bool)> completion = {});
    void restore(const QString &archive, bool confirm);

    bool isWorking() const { return m_working; }
    QString lastMessage() const { return m_lastMessage; }

    // ---- for tests ----

    struct Delays
    {
        int firstCheckMs = 2000;
        int autoCheckMs = 90000;
        int hourlyMs = 3600 * 1000;
    };
    void setDelays(const Delays &delays) { m_delays = delays; }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setPrompts(std::shared_ptr<BackupPrompts> prompts) { m_prompts = std::move(prompts); }
    // What the relaunch does after starting the new process; quitting by default.
    void setQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }
    // The program started by the relaunch; this executable by default.
    void setRelaunchProgram(const QString &program) { m_relaunchProgram = program; }

Q_SIGNALS:
    void workingChanged(bool working);
    void lastMessageChanged(const QString &message);
    // A restore was applied and the relaunch started.
    void relaunched();
    // A copy run ended; `path` is its archive.
    void copyFinished(bool ok, const QString &path);

private:
    void setWorking(bool working);
    void setLastMessage(const QString &message);
    QDateTime now() const;
    void offerRestore(const QString &copy);
    void applyRestore(const BackupOpenResult &opened);
    void relaunch();

    Preferences &m_preferences;
    bool m_working = false;
    QString m_lastMessage;
    bool m_started = false;
    QTimer *m_timer = nullptr;
    Delays m_delays;
    std::function<QDateTime()> m_clock;
    std::shared_ptr<BackupPrompts> m_prompts;
    std::function<void()> m_quit;
    QString m_relaunchProgram;
    // The copy opened and waiting for the user's answer; removed if the application quits first.
    std::optional<BackupOpenResult> m_confirming;
};
