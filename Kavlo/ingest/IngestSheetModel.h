#pragma once

#include "ingest/ImportHistory.h"
#include "ingest/IngestItem.h"
#include "ingest/IngestPlan.h"
#include "ingest/IngestScan.h"
#include "naming/NamePattern.h"
#include "platform/volumes/Volume.h"
#include "platform/volumes/VolumeMonitor.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

class IngestRunner;
class Preferences;
struct ImportTemplate;
struct IPTCTemplate;

// The state of one opening of the import sheet: the cards offered, the source and its scanned
// items, the import history, the session name and the name pattern, the thirteen "ingest."
// settings (read and written straight in the preference store), the one runner, and what
// happens after a run. The sheet's panes draw from it. Main thread; the card list, the scans
// and the eject run in the background.
class IngestSheetModel final : public QObject
{
    Q_OBJECT

public:
    // What the model asks of the system; tests give their own.
    struct Hooks
    {
        // The camera cards mounted now. Blocks; called off the main thread.
        std::function<QList<Volume>()> cards;
        // A source's files. Blocks; called off the main thread.
        std::function<QList<IngestItem>(const QString &, IngestVideo)> scan;
        // Unmounts and ejects a card; called off the main thread, its answer ignored.
        VolumeMonitor::Ejector ejector;
        // Opens a folder in the browser.
        std::function<void(const QString &)> openFolder;
        // Tells the application which folders a run wrote into (its copies' folders and those
        // above them up to the disks' roots), after every run, also one cut short.
        std::function<void(const QStringList &)> wroteFolders;
        // The name of the volume that holds a folder. Blocks; called off the main thread.
        std::function<QString(const QString &)> volumeName;
        // The import history's keys, and whether its file is damaged.
        std::function<ImportHistory::Contents()> history;

        // The system's: the mounted cards, the card scan, UDisks, ImportHistory; no browser.
        static Hooks system();
    };

    // The stored settings' keys.
    struct Keys
    {
        static const QString dest, backupOn, backup, structure, renameOn, namePattern, start,
            digits, skipImported, video, fullVerify, eject, open;
        // The older placeholder pattern, only ever read.
        static const QString legacyPattern;
    };

    IngestSheetModel(Preferences &preferences, Hooks hooks, QObject *parent = nullptr);
    // A run or check under way is cancelled and waited for.
    ~IngestSheetModel() override;

    // The stored settings, each with its default when absent or of another kind.
    QString destPath() const;
    void setDestPath(const QString &path);
    bool backupOn() const;
    void setBackupOn(bool on);
    QString backupPath() const;
    void setBackupPath(const QString &path);
    QString structure() const;
    void setStructure(const QString &raw);
    bool renameOn() const;
    void setRenameOn(bool on);
    qint64 startNum() const;
    void setStartNum(qint64 start);
    qint64 digits() const;
    void setDigits(qint64 digits);
    bool skipImported() const;
    void setSkipImported(bool on);
    bool includeVideo() const;
    // A change scans the source again.
    void setIncludeVideo(bool on);
    bool fullVerify() const;
    void setFullVerify(bool on);
    bool ejectAfter() const;
    void setEjectAfter(bool on);
    bool openAfter() const;
    void setOpenAfter(bool on);

    const QStringList &sources() const { return m_sources; }
    // A card's name: its label, else the last component of its root.
    QString sourceName(const QString &root) const;
    const std::optional<QString> &source() const { return m_source; }
    const QList<IngestItem> &items() const { return m_items; }
    const QSet<QString> &history() const { return m_history; }
    // The history's file was damaged when the sheet opened: it is copied aside when the import
    // adds to it, and the sheet says so.
    bool historyDamaged() const { return m_historyDamaged; }
    bool scanning() const { return m_scanning; }
    bool ejected() const { return m_ejected; }
    IngestRunner &runner() const { return *m_runner; }
    // Copying or verifying.
    bool running() const;
    const QString &session() const { return m_session; }
    void setSession(const QString &session);
    const NamePattern &namePattern() const { return m_pattern; }
    // Stores the pattern's JSON text whenever it changes.
    void setNamePattern(const NamePattern &pattern);

    IngestOptions options() const;
    QStringList destinations() const;
    QList<PlannedFile> plan() const;

    // Each time the sheet is shown: the history, the pattern, the card list, then the source
    // (`ingestSource`, else the first card once the list has come).
    void prepare(const std::optional<QString> &ingestSource);
    // Makes `url` the source and scans it; the newest scan wins.
    void selectSource(const QString &url);
    // Lists the cards again; the source stays.
    void refreshCards();
    // Starts the run of `plan` with the template the IPTC library names for imports.
    void startImport(const QList<PlannedFile> &plan);
    // Starts the run with a template of the caller's.
    void startImport(const QList<PlannedFile> &plan, const std::optional<ImportTemplate> &tmpl);
    // After a run: nothing after errors or a cancel; else ejects the source's card when asked
    // and it is a listed card, then opens the result folder when asked.
    void afterImport(bool ejectAfter, const std::optional<QString> &source, bool openAfter);

    // The template an import writes: the library's template with its list mode, codes and
    // persons switch bound in.
    static ImportTemplate importTemplate(
        const IPTCTemplate &tmpl, const QHash<QString, QString> &codes, bool addPersons);

Q_SIGNALS:
    // Any state or setting the sheet shows.
    void changed();
    // The card list has come.
    void cardsListed();
    // The newest scan has delivered its items.
    void scanFinished();
    // afterImport has decided (and started the eject, if any).
    void afterImportDone();
    // The ejector has answered.
    void ejectFinished();

private:
    bool boolSetting(const QString &key, bool fallback) const;
    void setSetting(const QString &key, const QVariant &value);
    void listCards(bool selectFirst);
    void continueAfterImport(const std::optional<Volume> &card, bool openAfter);

    Preferences &m_preferences;
    Hooks m_hooks;
    QStringList m_sources;
    QList<Volume> m_cards;
    std::optional<QString> m_source;
    QList<IngestItem> m_items;
    QSet<QString> m_history;
    bool m_historyDamaged = false;
    bool m_scanning = false;
    QUuid m_scanID = QUuid::createUuid();
    QUuid m_cardsID;
    bool m_ejected = false;
    IngestRunner *m_runner = nullptr;
    QString m_session;
    NamePattern m_pattern = NamePattern::defaultPattern();
};
