/*
 * Holds the state behind the import sheet: the settings, the chosen source with its scanned items,
 * the list of cards and the runner that copies. Settings live in the preferences, whose change
 * signal is turned into changed(), so views refresh the same way wherever a value was altered.
 * Slow work goes through inBackground() and returns to the main thread, where ids discard outdated
 * scans and card lists. prepare() loads the history and name pattern, selectSource() fills the
 * items, plan() derives the files from them, and startImport() hands a plan to the runner. When
 * the run ends, afterImport() decides on ejecting the card and opening the folder.
 */
#include "ingest/IngestSheetModel.h"

#include "ingest/CardVolumes.h"
#include "ingest/ImportHistory.h"
#include "ingest/ImportTemplate.h"
#include "ingest/IngestRunner.h"
#include "ingest/IngestSheetTexts.h"
#include "iptc/IPTCLibrary.h"
#include "iptc/IPTCTemplate.h"
#include "model/PhotoMeta.h"
#include "navigation/FolderPath.h"
#include "platform/prefs/Preferences.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

// The constructor's listener recognises the sheet's settings by the "ingest." prefix; a key
// without it would change without changed() being emitted.
const QString IngestSheetModel::Keys::dest = QStringLiteral("ingest.dest");
const QString IngestSheetModel::Keys::backupOn = QStringLiteral("ingest.backupOn");
const QString IngestSheetModel::Keys::backup = QStringLiteral("ingest.backup");
const QString IngestSheetModel::Keys::structure = QStringLiteral("ingest.structure");
const QString IngestSheetModel::Keys::renameOn = QStringLiteral("ingest.renameOn");
const QString IngestSheetModel::Keys::namePattern = QStringLiteral("ingest.namePattern");
const QString IngestSheetModel::Keys::start = QStringLiteral("ingest.start");
const QString IngestSheetModel::Keys::digits = QStringLiteral("ingest.digits");
const QString IngestSheetModel::Keys::skipImported = QStringLiteral("ingest.skipImported");
const QString IngestSheetModel::Keys::video = QStringLiteral("ingest.video");
const QString IngestSheetModel::Keys::fullVerify = QStringLiteral("ingest.fullVerify");
const QString IngestSheetModel::Keys::eject = QStringLiteral("ingest.eject");
const QString IngestSheetModel::Keys::open = QStringLiteral("ingest.open");
// Nothing here writes this key; prepare() passes its value to ingestLoadPattern() beside the
// current pattern.
const QString IngestSheetModel::Keys::legacyPattern = QStringLiteral("ingest.pattern");

namespace {

// Runs `work` in the background and hands its result to `done` on the main thread, unless
// `owner` is gone by then.
template<typename T>
void inBackground(QObject *owner, std::function<T()> work, std::function<void(const T &)> done)
{
    // The watcher is a child of the owner and dies with it, so `done` is then never called. The
    // work itself may still be running at that point and must not use the owner.
    auto *watcher = new QFutureWatcher<T>(owner);
    // Connected before the future is set, so that even work which ends at once is noticed.
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, done] {
        // The watcher is in the middle of emitting its own signal, so its deletion is left to the
        // event loop; its result can still be read on the next line.
        watcher->deleteLater();
        done(watcher->result());
    });
    // This uses the shared thread pool, not the runner's own, so scans and card lists do not queue
    // behind a copy.
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace

// `openFolder` and `wroteFolders` are not set here; the code that calls them tests for them first.
IngestSheetModel::Hooks IngestSheetModel::Hooks::system()
{
    Hooks hooks;
    hooks.cards = [] { return cardVolumes(currentUserVolumes()); };
    hooks.scan = scanIngestItems;
    hooks.ejector = VolumeMonitor::ejectWithUDisks;
    hooks.history = ImportHistory::read;
    hooks.volumeName = [](const QString &path) { return volumeNameHolding(path); };
    return hooks;
}

IngestSheetModel::IngestSheetModel(Preferences &preferences, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_hooks(std::move(hooks))
    , m_runner(new IngestRunner(this))
{
    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (!key.startsWith(QStringLiteral("ingest.")))
            return;
        // Whether videos are wanted is decided during the scan, not in the plan, so a change of
        // this setting needs the source scanned again.
        if (key == Keys::video && m_source)
            selectSource(*m_source);
        Q_EMIT changed();
    });
    m_runner->setVolumeNamer(m_hooks.volumeName);
    connect(m_runner, &IngestRunner::phaseChanged, this, &IngestSheetModel::changed);
    // Quitting in the middle of a run stops it at its next chunk rather than leaving a
    // temporary copy on the disks.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m_runner,
        &IngestRunner::cancelAndWait);
}

// Waits for the background work before the model goes away. The runner is a child object and is
// itself deleted later, by the QObject base.
IngestSheetModel::~IngestSheetModel()
{
    m_runner->cancelAndWait();
}

// The fallback applies when the preferences give no value for the key, so it acts as the setting's
// default.
bool IngestSheetModel::boolSetting(const QString &key, bool fallback) const
{
    return m_preferences.boolValue(key).value_or(fallback);
}

// The setters emit nothing themselves: changed() follows from the preferences' own valueChanged
// signal, which the constructor listens to.
void IngestSheetModel::setSetting(const QString &key, const QVariant &value)
{
    m_preferences.setValue(key, value);
}

// An empty path means that no destination has been stored.
QString IngestSheetModel::destPath() const
{
    return m_preferences.string(Keys::dest).value_or(QString());
}

void IngestSheetModel::setDestPath(const QString &path)
{
    setSetting(Keys::dest, path);
}

bool IngestSheetModel::backupOn() const
{
    return boolSetting(Keys::backupOn, false);
}

void IngestSheetModel::setBackupOn(bool on)
{
    setSetting(Keys::backupOn, on);
}

QString IngestSheetModel::backupPath() const
{
    return m_preferences.string(Keys::backup).value_or(QString());
}

void IngestSheetModel::setBackupPath(const QString &path)
{
    setSetting(Keys::backup, path);
}

QString IngestSheetModel::structure() const
{
    return m_preferences.string(Keys::structure).value_or(QStringLiteral("none"));
}

void IngestSheetModel::setStructure(const QString &raw)
{
    setSetting(Keys::structure, raw);
}

bool IngestSheetModel::renameOn() const
{
    return boolSetting(Keys::renameOn, true);
}

void IngestSheetModel::setRenameOn(bool on)
{
    setSetting(Keys::renameOn, on);
}

qint64 IngestSheetModel::startNum() const
{
    return m_preferences.integer(Keys::start).value_or(1);
}

void IngestSheetModel::setStartNum(qint64 start)
{
    setSetting(Keys::start, start);
}

qint64 IngestSheetModel::digits() const
{
    return m_preferences.integer(Keys::digits).value_or(4);
}

void IngestSheetModel::setDigits(qint64 digits)
{
    setSetting(Keys::digits, digits);
}

bool IngestSheetModel::skipImported() const
{
    return boolSetting(Keys::skipImported, true);
}

void IngestSheetModel::setSkipImported(bool on)
{
    setSetting(Keys::skipImported, on);
}

// Read by selectSource() when a scan begins, so a scan under way keeps the value it started with.
bool IngestSheetModel::includeVideo() const
{
    return boolSetting(Keys::video, true);
}

void IngestSheetModel::setIncludeVideo(bool on)
{
    setSetting(Keys::video, on);
}

bool IngestSheetModel::fullVerify() const
{
    return boolSetting(Keys::fullVerify, true);
}

void IngestSheetModel::setFullVerify(bool on)
{
    setSetting(Keys::fullVerify, on);
}

bool IngestSheetModel::ejectAfter() const
{
    return boolSetting(Keys::eject, false);
}

void IngestSheetModel::setEjectAfter(bool on)
{
    setSetting(Keys::eject, on);
}

bool IngestSheetModel::openAfter() const
{
    return boolSetting(Keys::open, true);
}

void IngestSheetModel::setOpenAfter(bool on)
{
    setSetting(Keys::open, on);
}

// Both idle and finished count as not running. startImport() is stricter and accepts idle alone.
bool IngestSheetModel::running() const
{
    return m_runner->phase() == IngestPhase::copying || m_runner->phase() == IngestPhase::verifying;
}

// The session is kept in memory and not in the preferences, so this setter has to emit changed()
// itself.
void IngestSheetModel::setSession(const QString &session)
{
    if (m_session == session)
        return;
    m_session = session;
    Q_EMIT changed();
}

void IngestSheetModel::setNamePattern(const NamePattern &pattern)
{
    if (m_pattern == pattern)
        return;
    // The member is set before the preference is written, because the write can trigger changed()
    // at once and its listeners must already see the new pattern.
    m_pattern = pattern;
    setSetting(Keys::namePattern, pattern.jsonString());
    Q_EMIT changed();
}

IngestOptions IngestSheetModel::options() const
{
    IngestOptions options;
    // A stored text that names no known structure falls back to none.
    options.structure = IngestStructures::fromRaw(structure()).value_or(IngestStructure::none);
    options.session = m_session;
    options.rename = renameOn();
    options.pattern = m_pattern;
    options.start = startNum();
    options.digits = digits();
    options.skipImported = skipImported();
    return options;
}

QStringList IngestSheetModel::destinations() const
{
    return ingestDestinations(destPath(), backupOn(), backupPath());
}

// Worked out anew on each call from the current items, settings and history. While a scan is under
// way the items are empty, so there is nothing to plan from.
QList<PlannedFile> IngestSheetModel::plan() const
{
    return planIngest(m_items, options(), m_history);
}

void IngestSheetModel::prepare(const std::optional<QString> &ingestSource)
{
    // The history is read synchronously, before anything is scanned, so that plans can take
    // already imported files into account. Without the hook it counts as empty.
    const ImportHistory::Contents history
        = m_hooks.history ? m_hooks.history() : ImportHistory::Contents();
    m_history = history.keys;
    m_historyDamaged = history.damaged;
    const IngestLoadedPattern loaded
        = ingestLoadPattern(m_preferences.string(Keys::namePattern).value_or(QString()),
            m_preferences.string(Keys::legacyPattern));
    if (loaded.store)
        setNamePattern(loaded.pattern);
    if (ingestSource)
        selectSource(*ingestSource);
    // A source given by the caller must win, so the first card is picked automatically only when
    // there is none.
    listCards(!ingestSource);
    Q_EMIT changed();
}

void IngestSheetModel::listCards(bool selectFirst)
{
    if (!m_hooks.cards)
        return;
    const QUuid id = QUuid::createUuid();
    // Marks this listing as the latest. If a second one starts before the first returns, the first
    // result no longer matches and is dropped, whichever finishes first.
    m_cardsID = id;
    inBackground<QList<Volume>>(
        this, m_hooks.cards, [this, id, selectFirst](const QList<Volume> &cards) {
            if (id != m_cardsID)
                return;
            m_cards = cards;
            m_sources.clear();
            for (const Volume &card : cards)
                m_sources.append(card.mountPoint);
            // The source is tested when the list arrives, not when it was asked for, so a choice
            // made in the meantime is kept.
            if (selectFirst && !m_source && !m_sources.isEmpty())
                selectSource(m_sources.constFirst());
            Q_EMIT changed();
            Q_EMIT cardsListed();
        });
}

QString IngestSheetModel::sourceName(const QString &root) const
{
    return volumeDisplayName(root, m_cards);
}

// Passing false leaves the selection alone, even if no source is chosen yet.
void IngestSheetModel::refreshCards()
{
    listCards(false);
}

// Also serves to scan the same source again, as the constructor does when the video setting
// changes.
void IngestSheetModel::selectSource(const QString &url)
{
    m_source = url;
    // Cleared at once, so that a plan made during the new scan cannot contain files of the former
    // source.
    m_items.clear();
    m_scanning = true;
    const IngestVideo video = includeVideo() ? IngestVideo::include : IngestVideo::leaveOut;
    const QUuid id = QUuid::createUuid();
    m_scanID = id;
    Q_EMIT changed();
    // The hook is copied, because the background closure may outlive the model and must not reach
    // into it.
    const auto scan = m_hooks.scan;
    inBackground<QList<IngestItem>>(
        this, [scan, url, video] { return scan ? scan(url, video) : QList<IngestItem>(); },
        [this, id](const QList<IngestItem> &items) {
            // A newer scan has started since: its result is the one that counts.
            if (id != m_scanID)
                return;
            m_items = items;
            m_scanning = false;
            Q_EMIT changed();
            Q_EMIT scanFinished();
        });
}

ImportTemplate IngestSheetModel::importTemplate(
    const IPTCTemplate &tmpl, const QHash<QString, QString> &codes, bool addPersons)
{
    ImportTemplate result;
    result.data = tmpl.data;
    // The closure takes its own copies of the template's data, list mode and codes, since the
    // runner hands it to a background job and later edits to the library must not reach a run
    // under way.
    result.apply
        = [data = tmpl.data, mode = tmpl.listMode, codes, addPersons](const IPTCData &current,
              const QSet<IPTCKey> &keys, const PhotoMeta &meta, const QString &leadingFile) {
              const IPTCApplied applied = applyingTemplate(current, data, keys, mode,
                  std::optional<PhotoMeta>(meta), leadingFile, codes, addPersons);
              return ImportTemplate::Applied { applied.first, applied.second };
          };
    return result;
}

void IngestSheetModel::startImport(const QList<PlannedFile> &plan)
{
    const IPTCLibrary &library = IPTCLibrary::shared();
    std::optional<ImportTemplate> tmpl;
    // Without a chosen template `tmpl` stays empty, and the import runs without one. The codes and
    // the persons setting are read at this moment too.
    if (const std::optional<IPTCTemplate> chosen = library.templateWithID(library.ingestTemplate()))
        tmpl = importTemplate(*chosen, library.codes(), library.addPersons());
    startImport(plan, tmpl);
}

void IngestSheetModel::startImport(
    const QList<PlannedFile> &plan, const std::optional<ImportTemplate> &tmpl)
{
    // A sheet runs one import: once it has begun, the sheet shows its progress and then its
    // result for good. A Return that reached the import button after the copies of a small card
    // had ended, before the result pane replaced the form, would copy every file again.
    if (m_runner->phase() != IngestPhase::idle)
        return;
    // These choices and the source are fixed when the import starts, so changing them during the
    // run does not alter what follows it.
    const bool eject = ejectAfter();
    const bool open = openAfter();
    const std::optional<QString> source = m_source;
    const QPointer<IngestSheetModel> self(this);
    m_runner->start(plan, destinations(), fullVerify(), tmpl, [self, eject, source, open] {
        if (self)
            self->afterImport(eject, source, open);
    });
}

// Every path through here and continueAfterImport() ends in afterImportDone(), whether or not a
// card is ejected or a folder opened.
void IngestSheetModel::afterImport(
    bool ejectAfter, const std::optional<QString> &source, bool openAfter)
{
    // What was copied is on the disks whatever the outcome.
    const QStringList written = m_runner->writtenFolders();
    if (!written.isEmpty() && m_hooks.wroteFolders)
        m_hooks.wroteFolders(written);
    // After an error or a cancel the card is left mounted and no folder is opened, as the files on
    // it may still be needed.
    if (!m_runner->errors().isEmpty() || m_runner->cancelled()) {
        Q_EMIT afterImportDone();
        return;
    }
    // Without a wish to eject, a source or a way to list cards, the eject step is passed over, but
    // the folder may still be opened.
    if (!ejectAfter || !source || !m_hooks.cards) {
        continueAfterImport(std::nullopt, openAfter);
        return;
    }
    // The card list is taken afresh: only a card mounted now is ejected, never another disk.
    const QString path = *source;
    inBackground<std::optional<Volume>>(
        this,
        [cards = m_hooks.cards, path]() -> std::optional<Volume> {
            for (const Volume &card : cards()) {
                // The source can be a folder within the card: "/media/card/DCIM" matches the card
                // mounted at "/media/card". If no mounted card holds it, nothing is ejected.
                if (FolderPath::isInside(path, card.mountPoint))
                    return card;
            }
            return std::nullopt;
        },
        [this, openAfter](
            const std::optional<Volume> &card) { continueAfterImport(card, openAfter); });
}

void IngestSheetModel::continueAfterImport(const std::optional<Volume> &card, bool openAfter)
{
    if (card) {
        // Set when the eject is requested, before the ejector has run; ejectFinished() tells when
        // it has returned.
        m_ejected = true;
        Q_EMIT changed();
        inBackground<QString>(
            this,
            [ejector = m_hooks.ejector, volume = *card] {
                return ejector ? ejector(volume) : QString();
            },
            [this](const QString &) { Q_EMIT ejectFinished(); });
    }
    // Opening the folder does not wait for the eject, since the copies are on the destination and
    // not on the card. The result folder is absent if no run had a destination.
    if (openAfter && m_runner->resultFolder() && m_hooks.openFolder)
        m_hooks.openFolder(*m_runner->resultFolder());
    Q_EMIT afterImportDone();
}
