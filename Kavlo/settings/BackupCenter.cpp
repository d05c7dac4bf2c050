#include "settings/BackupCenter.h"

#include "model/CoreState.h"
#include "model/DateFormatter.h"
#include "model/ThumbField.h"
#include "platform/paths/AppPaths.h"
#include "platform/prefs/Preferences.h"
#include "settings/BackupInfo.h"
#include "upload/UploadPasswords.h"
#include "upload/UploadStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent>

namespace {

const QString kFolderKey = QStringLiteral("backup.folder");
const QString kAutoKey = QStringLiteral("backup.auto");
const QString kLastAutoKey = QStringLiteral("backup.lastAuto");
const QString kLastSizeKey = QStringLiteral("backup.lastSize");
const QString kSeenKey = QStringLiteral("backup.seen");
const QString kPasswordsKey = QStringLiteral("backup.passwords");
const QString kThumbsKey = QStringLiteral("backup.thumbs");
const QString kPeopleKey = QStringLiteral("backup.people");
const QString kCopyPrefix = QStringLiteral("Kavlo copia");
const QString kSafetyMark = QStringLiteral("antes de recuperar");
// There is no iCloud Drive on Linux to fall back on: without a chosen folder the pane asks for one.
const QString kNoFolder = QStringLiteral("Elige una carpeta para las copias");
constexpr double kDueSeconds = 72000;

bool isDatedCopy(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^Kavlo copia \\d{4}-\\d{2}-\\d{2} \\d{4}\\.zip$"),
        QRegularExpression::CaseInsensitiveOption);
    return name.startsWith(kCopyPrefix) && pattern.match(name).hasMatch();
}

QString hostName()
{
    return QSysInfo::machineHostName();
}

} // namespace

BackupCenter &BackupCenter::shared()
{
    static BackupCenter *center = new BackupCenter(Preferences::shared());
    return *center;
}

BackupCenter::BackupCenter(Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
{
    if (QCoreApplication *application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_confirming)
                BackupRestore::removeExtraction(*m_confirming);
            m_confirming.reset();
        });
    }
    // The notice that asked for a folder goes once there is one.
    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == kFolderKey && m_lastMessage == kNoFolder && copiesFolder())
            setLastMessage(QString());
    });
}

BackupCenter::~BackupCenter() = default;

// ---- the folder, names and copies ----

QString BackupCenter::supportFolder()
{
    return AppPaths::appSupportDir();
}

std::optional<QString> BackupCenter::copiesFolder() const
{
    const std::optional<QString> folder = m_preferences.string(kFolderKey);
    if (!folder || folder->isEmpty())
        return std::nullopt;
    return QDir::cleanPath(*folder);
}

QString BackupCenter::folderDescription() const
{
    const std::optional<QString> folder = copiesFolder();
    if (!folder)
        return kNoFolder;
    const QString name = QFileInfo(*folder).fileName();
    return name.isEmpty() ? *folder : name;
}

QString BackupCenter::copyName(const QDateTime &date)
{
    return kCopyPrefix + QLatin1Char(' ')
        + QLocale::c().toString(date.toLocalTime(), QStringLiteral("yyyy-MM-dd HHmm"))
        + QStringLiteral(".zip");
}

QStringList BackupCenter::listCopies(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    if (!dir.exists())
        return {};
    const QStringList entries
        = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    QSet<QString> names;
    for (const QString &name : entries) {
        if (name.startsWith(kCopyPrefix) && name.toLower().endsWith(QLatin1String(".zip")))
            names.insert(name);
    }
    QStringList sorted(names.cbegin(), names.cend());
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    for (QString &name : sorted)
        name = dir.filePath(name);
    return sorted;
}

QStringList BackupCenter::listCopies() const
{
    const std::optional<QString> folder = copiesFolder();
    return folder ? listCopies(*folder) : QStringList();
}

void BackupCenter::pruneCopies(const QString &folder, const QString &keep)
{
    int dated = 0;
    const QStringList copies = listCopies(folder);
    for (const QString &path : copies) {
        if (!isDatedCopy(QFileInfo(path).fileName()))
            continue;
        if (++dated <= keptCopies || QFileInfo(path) == QFileInfo(keep))
            continue;
        QFile::remove(path);
    }
}

bool BackupCenter::includePasswords() const
{
    return m_preferences.boolValue(kPasswordsKey).value_or(false);
}

bool BackupCenter::includeThumbs() const
{
    return m_preferences.boolValue(kThumbsKey).value_or(false);
}

bool BackupCenter::boolSetting(const QString &key) const
{
    return m_preferences.boolValue(key).value_or(true);
}

QList<QUuid> BackupCenter::passwordServers() const
{
    QList<QUuid> servers;
    if (!includePasswords())
        return servers;
    for (const UploadServer &server : UploadStore::shared().servers())
        servers.append(server.id);
    return servers;
}

QMap<QString, QString> BackupCenter::serverPasswords(const QList<QUuid> &servers)
{
    QMap<QString, QString> table;
    for (const QUuid &server : servers) {
        const QString password = UploadPasswords::shared().password(server);
        if (!password.isEmpty())
            table.insert(server.toString(QUuid::WithoutBraces).toUpper(), password);
    }
    return table;
}

BackupArchiveResult BackupCenter::writeArchive(
    BackupArchiveRequest request, const QList<QUuid> &passwordServers)
{
    request.passwords = serverPasswords(passwordServers);
    return BackupArchive::write(request);
}

BackupArchiveRequest BackupCenter::archiveRequest(const QString &destination) const
{
    BackupArchiveRequest request;
    request.destination = destination;
    request.supportFolder = supportFolder();
    request.preferences = m_preferences.values();
    request.thumbs = includeThumbs();
    request.people = boolSetting(kPeopleKey);
    request.version = QStringLiteral(KAVLO_VERSION);
    const QString host = hostName();
    request.mac = host.isEmpty() ? QStringLiteral("ordenador") : host;
    return request;
}

bool BackupCenter::isCopyDue(double lastAutoSeconds, double nowSeconds)
{
    return nowSeconds - lastAutoSeconds > kDueSeconds;
}

QStringList BackupCenter::relaunchArguments(qint64 pid)
{
    return { QStringLiteral("--after-pid"), QString::number(pid) };
}

QString BackupCenter::describe(const std::optional<BackupInfo> &info)
{
    if (!info)
        return QStringLiteral("Copia de Kavlo.");
    const QString passwords = info->passwords
        ? QStringLiteral(" Incluye las contraseñas de los servidores FTP.")
        : QStringLiteral(" Sin contraseñas de los servidores FTP.");
    // The long date with the time, as the backup pane writes it: no weekday.
    return QStringLiteral("Copia del %1, hecha en «%2» con Kavlo %3.%4")
        .arg(dateText(info->date), info->mac, info->version, passwords);
}

QString BackupCenter::dateText(const QDateTime &date)
{
    // Qt's long format for Spanish adds the weekday; the pattern keeps to day, month and year.
    static const DateFormatter formatter(
        QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("d 'de' MMMM 'de' yyyy, H:mm"));
    return formatter.string(date);
}

// ---- the runs ----

QDateTime BackupCenter::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void BackupCenter::setWorking(bool working)
{
    if (m_working == working)
        return;
    m_working = working;
    Q_EMIT workingChanged(working);
}

void BackupCenter::setLastMessage(const QString &message)
{
    if (m_lastMessage == message)
        return;
    m_lastMessage = message;
    Q_EMIT lastMessageChanged(message);
}

void BackupCenter::start()
{
    if (m_started)
        return;
    m_started = true;
    const Delays delays = m_delays;
    QTimer::singleShot(delays.firstCheckMs, this, [this, delays] {
        checkFirstLaunch();
        QTimer::singleShot(delays.autoCheckMs, this, &BackupCenter::autoBackupIfDue);
    });
    m_timer = new QTimer(this);
    m_timer->setInterval(delays.hourlyMs);
    connect(m_timer, &QTimer::timeout, this, &BackupCenter::autoBackupIfDue);
    m_timer->start();
}

void BackupCenter::checkFirstLaunch()
{
    if (m_preferences.boolValue(kSeenKey).value_or(false))
        return;
    const QStringList copies = listCopies();
    for (const QString &copy : copies) {
        if (QFileInfo(copy).fileName().contains(kSafetyMark))
            continue;
        m_preferences.setValue(kSeenKey, true);
        offerRestore(copy);
        return;
    }
}

void BackupCenter::autoBackupIfDue()
{
    if (!boolSetting(kAutoKey) || m_working)
        return;
    const double lastAuto = m_preferences.doubleValue(kLastAutoKey).value_or(0);
    const double nowSeconds = double(now().toMSecsSinceEpoch()) / 1000.0;
    if (isCopyDue(lastAuto, nowSeconds))
        makeCopy(QString());
}

void BackupCenter::makeCopy(const QString &destination, std::function<void(bool)> completion)
{
    if (m_working)
        return;
    const bool automatic = destination.isEmpty();
    QString target = destination;
    const std::optional<QString> folder = copiesFolder();
    if (automatic) {
        if (!folder) {
            setLastMessage(kNoFolder);
            if (completion)
                completion(false);
            return;
        }
        target = *folder + QLatin1Char('/') + copyName(now());
    }
    setWorking(true);
    const BackupArchiveRequest request = archiveRequest(target);
    const QList<QUuid> servers = passwordServers();
    const QString pruneFolder = automatic ? *folder : QString();
    auto *watcher = new QFutureWatcher<BackupArchiveResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
        [this, watcher, automatic, target, completion] {
            watcher->deleteLater();
            const BackupArchiveResult result = watcher->result();
            setWorking(false);
            if (!result) {
                setLastMessage(QStringLiteral("No se pudo hacer la copia: ") + result.message);
                Q_EMIT copyFinished(false, target);
                if (completion)
                    completion(false);
                return;
            }
            if (automatic) {
                m_preferences.setValue(kLastAutoKey, double(now().toMSecsSinceEpoch()) / 1000.0);
                m_preferences.setValue(kLastSizeKey, result.size);
            }
            setLastMessage(QStringLiteral("Copia hecha: ") + QFileInfo(target).fileName()
                + QStringLiteral(" · ") + ThumbFields::fileSizeText(result.size));
            Q_EMIT copyFinished(true, target);
            if (completion)
                completion(true);
        });
    watcher->setFuture(QtConcurrent::run([request, servers, pruneFolder] {
        const BackupArchiveResult result = writeArchive(request, servers);
        if (result && !pruneFolder.isEmpty())
            pruneCopies(pruneFolder, request.destination);
        return result;
    }));
}

void BackupCenter::restore(const QString &archive, bool confirm)
{
    if (m_working)
        return;
    setWorking(true);
    const QString support = supportFolder();
    auto *watcher = new QFutureWatcher<BackupOpenResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, confirm] {
        watcher->deleteLater();
        const BackupOpenResult opened = watcher->result();
        setWorking(false);
        if (!opened.ok()) {
            if (m_prompts)
                m_prompts->showFailure(QStringLiteral("No se pudo abrir la copia"), opened.error);
            return;
        }
        if (!confirm) {
            applyRestore(opened);
            return;
        }
        const QString text = describe(opened.info) + QStringLiteral("\n\n")
            + restoreWarning(copiesFolder().has_value());
        if (!m_prompts) {
            BackupRestore::removeExtraction(opened);
            return;
        }
        m_confirming = opened;
        m_prompts->confirmRestore(text, [this, opened](bool accepted) {
            m_confirming.reset();
            if (accepted && !m_working)
                applyRestore(opened);
            else
                BackupRestore::removeExtraction(opened);
        });
    });
    watcher->setFuture(
        QtConcurrent::run([archive, support] { return BackupRestore::open(archive, support); }));
}

QString BackupCenter::restoreWarning(bool safetyCopy)
{
    return safetyCopy
        ? QStringLiteral("Tus ajustes, plantillas y servidores actuales se sustituirán por los de "
                         "la copia (antes se guarda una copia de lo que hay ahora). Kavlo se "
                         "cerrará y se volverá a abrir.")
        : QStringLiteral("Tus ajustes, plantillas y servidores actuales se sustituirán por los de "
                         "la copia. No has elegido carpeta para las copias, así que antes no se "
                         "guarda una copia de lo que hay ahora. Kavlo se cerrará y se volverá a "
                         "abrir.");
}

BackupArchiveRequest BackupCenter::safetyCopyRequest() const
{
    QString path;
    if (const std::optional<QString> folder = copiesFolder()) {
        path = *folder + QStringLiteral("/Kavlo copia antes de recuperar ")
            + copyName(now()).mid(kCopyPrefix.size() + 1);
    }
    BackupArchiveRequest request = archiveRequest(path);
    request.thumbs = false;
    request.people = true;
    request.privateFile = true;
    return request;
}

QString BackupCenter::applyOpened(const BackupArchiveRequest &safetyCopy,
    const BackupOpenResult &opened, Preferences &preferences, const QList<QUuid> &passwordServers)
{
    if (!safetyCopy.destination.isEmpty())
        writeArchive(safetyCopy, passwordServers);
    return BackupRestore::apply(opened, preferences);
}

void BackupCenter::recoverInterruptedRestore()
{
    BackupRestore::recoverInterrupted(supportFolder(), Preferences::shared());
}

void BackupCenter::applyRestore(const BackupOpenResult &opened)
{
    setWorking(true);
    const BackupArchiveRequest safetyCopy = safetyCopyRequest();
    const QList<QUuid> servers = passwordServers();
    Preferences *preferences = &m_preferences;
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QString error = watcher->result();
        setWorking(false);
        if (error.isEmpty()) {
            relaunch();
            return;
        }
        if (m_prompts)
            m_prompts->showFailure(QStringLiteral("No se pudo recuperar la copia"), error);
    });
    watcher->setFuture(QtConcurrent::run([safetyCopy, opened, preferences, servers] {
        return applyOpened(safetyCopy, opened, *preferences, servers);
    }));
}

void BackupCenter::offerRestore(const QString &copy)
{
    const QString support = supportFolder();
    auto *watcher = new QFutureWatcher<std::optional<BackupInfo>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, copy] {
        watcher->deleteLater();
        const std::optional<BackupInfo> info = watcher->result();
        if (info && info->mac == hostName())
            return;
        if (!m_prompts)
            return;
        const QString text = describe(info)
            + QStringLiteral("\n\n¿Quieres recuperar tus ajustes, plantillas, servidores FTP, "
                             "catálogo y personas en este ordenador?");
        m_prompts->offerRestore(text, [this, copy](bool accepted) {
            if (accepted)
                restore(copy, false);
        });
    });
    watcher->setFuture(QtConcurrent::run([copy, support]() -> std::optional<BackupInfo> {
        const BackupOpenResult opened = BackupRestore::open(copy, support);
        BackupRestore::removeExtraction(opened);
        return opened.ok() ? opened.info : std::nullopt;
    }));
}

void BackupCenter::relaunch()
{
    // The restored settings are on disk; nothing this process still holds may replace them.
    m_preferences.stopWriting();
    const QString program
        = m_relaunchProgram.isEmpty() ? QCoreApplication::applicationFilePath() : m_relaunchProgram;
    QProcess::startDetached(program, relaunchArguments(QCoreApplication::applicationPid()));
    Q_EMIT relaunched();
    if (m_quit)
        m_quit();
    else
        QCoreApplication::quit();
}
