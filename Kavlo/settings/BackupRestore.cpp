#include "settings/BackupRestore.h"

#include "model/ThumbField.h"
#include "model/UUIDText.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/SystemErrorText.h"
#include "platform/paths/AppPaths.h"
#include "platform/plist/PropertyList.h"
#include "platform/prefs/Preferences.h"
#include "settings/BackupTree.h"
#include "upload/UploadPasswords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QScopeGuard>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

namespace {

// Copies live only in a folder the user chose (there is no iCloud Drive here to download one
// from), so a copy that is not there is simply missing.
const QString kNotOnDisk = QStringLiteral("La copia no está en el disco.");
const QString kTampered = QStringLiteral("Ese archivo no es una copia de Kavlo o está manipulado");
const QString kTooManyEntries
    = QStringLiteral("Ese archivo no es una copia de Kavlo o está manipulado: tiene más de %1 "
                     "archivos");
const QString kDamaged = QStringLiteral("Ese archivo no es una copia de Kavlo o está dañado");
const QString kNotACopy = QStringLiteral("Ese archivo no es una copia de Kavlo");
const QString kUnreadablePreferences
    = QStringLiteral("Las preferencias de la copia no se pueden leer");
const QString kNoSpace = QStringLiteral(
    "No hay espacio para recuperar la copia: hacen falta %1 y quedan %2 libres en el disco");
const QString kNoRoomForFiles = QStringLiteral(
    "No hay espacio para recuperar la copia: el disco no admite tantos archivos más");
const QString kOwnDisk = QStringLiteral(
    "No se puede recuperar la copia: la carpeta de datos de Kavlo es un disco aparte");
const QString kInterrupted = QStringLiteral("La recuperación se ha interrumpido");
const QString kPreferencesName = QStringLiteral("preferencias.plist");
const QString kPasswordsName = QStringLiteral("contrasenas.json");
const QString kExtractionPrefix = QStringLiteral(".kavlo-recuperar-");
// Where earlier versions unpacked, in the private temporary folder.
const QString kOldExtractionPrefix = QStringLiteral("kavlo-recuperar-");
// Inside an opening's folder: the unpacked archive, the new data folder, the settings to store
// once it is in place, and the old data folder where two renames stand in for one exchange.
const QString kUnpackedName = QStringLiteral("/copia");
const QString kFreshName = QStringLiteral("/nuevo");
const QString kPendingName = QStringLiteral("/preferencias.json");
const QString kAsideName = QStringLiteral("/anterior");
// In the new data folder until its settings are stored: the name of the opening it came from.
const QByteArray kMarkerName = ".kavlo-recuperada";
constexpr qint64 kMaxInfoSize = 1024 * 1024;
constexpr qint64 kMaxPasswordsSize = 1024 * 1024;
constexpr qint64 kMaxPendingSize = 64 * 1024 * 1024;
constexpr int kMaxPasswordBytes = 1024;
constexpr qint64 kChunkSize = 256 * 1024;

struct TestHooks
{
    std::mutex mutex;
    std::function<bool(BackupRestore::Step)> step;
    std::function<std::optional<quint64>(const QString &)> freeSpace;
};

TestHooks &testHooks()
{
    static TestHooks hooks;
    return hooks;
}

// False when a test cuts the restore short at `step`.
bool reached(BackupRestore::Step step)
{
    std::function<bool(BackupRestore::Step)> hook;
    {
        const std::lock_guard lock(testHooks().mutex);
        hook = testHooks().step;
    }
    return !hook || hook(step);
}

struct ZipCloser
{
    void operator()(zip_t *zip) const { zip_discard(zip); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

QString sizeText(quint64 bytes)
{
    constexpr quint64 largest = quint64(std::numeric_limits<qint64>::max());
    return ThumbFields::fileSizeText(qint64(std::min(bytes, largest)));
}

ZipHandle openZip(const QString &path)
{
    int error = 0;
    return ZipHandle(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
}

// A small file read whole, never through a link; nothing when it is missing, larger than
// `limit` or unreadable (errno tells why).
std::optional<QByteArray> readSmallFile(const QString &path, qint64 limit)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    if (file.size() > limit) {
        errno = EFBIG;
        return std::nullopt;
    }
    return file.read(limit + 1);
}

// Writes a new file whole, without syncing it: the restore syncs the file system once.
int writeNewFile(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const int error = AtomicFile::writeAll(fd, bytes.constData(), bytes.size()) ? 0 : errno;
    return ::close(fd) != 0 && error == 0 ? errno : error;
}

bool isFolder(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<QList<BackupZipEntry>> directoryOf(zip_t *zip)
{
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0 || count > BackupRestore::maxEntries)
        return std::nullopt;
    QList<BackupZipEntry> entries;
    entries.reserve(count);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
            || !(stat.valid & ZIP_STAT_SIZE))
            return std::nullopt;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(zip, zip_uint64_t(index), 0, &system, &attributes)
            != 0)
            return std::nullopt;
        const bool symlink = system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
        entries.append(BackupZipEntry { QString::fromUtf8(stat.name), stat.size, symlink });
    }
    return entries;
}

// Why the entries cannot be unpacked in `folder`'s file system, or nothing when they fit: each
// entry takes at least one block, each file its size rounded up to whole blocks.
std::optional<QString> spaceShortage(const QList<BackupZipEntry> &entries, const QString &folder)
{
    struct statvfs status = {};
    if (::statvfs(QFile::encodeName(folder).constData(), &status) != 0)
        return systemErrorText(errno);
    const quint64 block = status.f_frsize > 0 ? status.f_frsize : 4096;
    quint64 needed = 0;
    for (const BackupZipEntry &entry : entries)
        needed += std::max(block, (entry.size + block - 1) / block * block);
    std::function<std::optional<quint64>(const QString &)> injected;
    {
        const std::lock_guard lock(testHooks().mutex);
        injected = testHooks().freeSpace;
    }
    const std::optional<quint64> free
        = injected ? injected(folder) : quint64(status.f_bavail) * quint64(status.f_frsize);
    if (free && needed > *free)
        return kNoSpace.arg(sizeText(needed), sizeText(*free));
    if (!injected && status.f_files > 0 && quint64(entries.size()) > status.f_favail)
        return kNoRoomForFiles;
    return std::nullopt;
}

enum class Unpacked { Ok, Damaged, Failed };

struct UnpackOutcome
{
    Unpacked kind = Unpacked::Ok;
    int error = 0; // errno when Failed
};

// Makes the folders of `relative` below `base`, one at a time and never through a link;
// `made` remembers the folders already there.
bool makeFolders(const QString &base, const QString &relative, QSet<QString> &made)
{
    if (made.contains(relative))
        return true;
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !makeFolders(base, relative.left(slash), made))
        return false;
    const QByteArray path = QFile::encodeName(base + QLatin1Char('/') + relative);
    if (::mkdir(path.constData(), 0700) != 0) {
        struct stat status = {};
        if (errno != EEXIST || ::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            return false;
    }
    made.insert(relative);
    return true;
}

// Writes every entry below `folder`, counting what is written against the declared sizes.
// Nothing is flushed here: the restore syncs the file system once, when its tree is complete.
UnpackOutcome unpack(zip_t *zip, const QString &folder)
{
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    quint64 total = 0;
    QSet<QString> made;
    QByteArray buffer(kChunkSize, Qt::Uninitialized);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
            || !(stat.valid & ZIP_STAT_SIZE))
            return { Unpacked::Damaged };
        const QString name = QString::fromUtf8(stat.name);
        const QString relative = QDir::cleanPath(name);
        if (relative.isEmpty() || relative == QLatin1String(".")
            || relative.startsWith(QLatin1String("..")) || relative.startsWith(QLatin1Char('/')))
            continue;
        if (name.endsWith(QLatin1Char('/'))) {
            if (!makeFolders(folder, relative, made))
                return { Unpacked::Damaged };
            continue;
        }
        const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
        if (slash > 0 && !makeFolders(folder, relative.left(slash), made))
            return { Unpacked::Damaged };
        const QByteArray target = QFile::encodeName(folder + QLatin1Char('/') + relative);
        const int fd = ::open(
            target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST || errno == ELOOP || errno == EISDIR)
                return { Unpacked::Damaged };
            return { Unpacked::Failed, errno };
        }
        const auto closeFile = qScopeGuard([fd] { ::close(fd); });
        const ZipFileHandle entry(zip_fopen_index(zip, zip_uint64_t(index), 0));
        if (!entry)
            return { Unpacked::Damaged };
        quint64 written = 0;
        while (true) {
            const zip_int64_t read
                = zip_fread(entry.get(), buffer.data(), zip_uint64_t(buffer.size()));
            if (read < 0)
                return { Unpacked::Damaged };
            if (read == 0)
                break;
            written += quint64(read);
            total += quint64(read);
            // An entry that inflates past what it declared lies about its size: what the
            // space check counted on no longer holds.
            if (written > stat.size || total >= BackupRestore::maxTotalSize)
                return { Unpacked::Damaged };
            if (!AtomicFile::writeAll(fd, buffer.constData(), read))
                return { Unpacked::Failed, errno };
        }
    }
    return {};
}

QString findRoot(const QString &unpacked)
{
    if (QFileInfo(unpacked + QLatin1Char('/') + kPreferencesName).isFile())
        return unpacked;
    const QStringList folders = QDir(unpacked).entryList(
        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString &name : folders) {
        const QString candidate = unpacked + QLatin1Char('/') + name;
        if (QFileInfo(candidate + QLatin1Char('/') + kPreferencesName).isFile())
            return candidate;
    }
    return {};
}

std::optional<BackupInfo> readInfo(const QString &root)
{
    const auto bytes = readSmallFile(root + QStringLiteral("/info.json"), kMaxInfoSize);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isObject())
        return std::nullopt;
    return BackupInfo::fromJson(document.object());
}

// The data folder as its real path (made when missing); nothing when it cannot be made.
std::optional<QString> realFolder(const QString &folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return std::nullopt;
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || real == QLatin1String("/"))
        return std::nullopt;
    return real;
}

// The opening a data folder's marker names; empty without a marker.
QString markerOf(const QString &folder)
{
    const auto bytes
        = readSmallFile(folder + QLatin1Char('/') + QString::fromLatin1(kMarkerName), 1024);
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

// The settings and passwords of the restore whose folder is `extraction`, once its data
// folder is in place.
void storeSettings(const QString &extraction, Preferences &preferences)
{
    if (const auto pending = readSmallFile(extraction + kPendingName, kMaxPendingSize)) {
        const QJsonObject stored = QJsonDocument::fromJson(*pending).object();
        QVariantMap values;
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
            values.insert(it.key(), Preferences::fromJson(it.value()));
        if (!stored.isEmpty())
            preferences.replaceAll(values);
    }
    const QString root = findRoot(extraction + kUnpackedName);
    if (!root.isEmpty()) {
        if (const auto bytes
            = readSmallFile(root + QLatin1Char('/') + kPasswordsName, kMaxPasswordsSize)) {
            const QJsonDocument document = QJsonDocument::fromJson(*bytes);
            if (document.isObject())
                BackupRestore::restorePasswords(document.object());
        }
    }
}

// The last step of a restore: its data folder no longer waits for its settings.
void removeMarker(const QString &support)
{
    const QString marker = support + QLatin1Char('/') + QString::fromLatin1(kMarkerName);
    ::unlink(QFile::encodeName(marker).constData());
}

// Builds the new data folder complete inside the opening's folder: the copy's "Datos" without
// hidden items, what only this computer has as hard links, the marker; and the settings to store
// beside it. Returns the error, empty on success.
QString stage(const BackupOpenResult &opened, const QJsonObject &pending)
{
    const QString fresh = opened.extraction + kFreshName;
    const QString data = opened.root + QStringLiteral("/Datos");
    const QByteArray freshPath = QFile::encodeName(fresh);
    const bool made = isFolder(data)
        ? ::rename(QFile::encodeName(data).constData(), freshPath.constData()) == 0
        : ::mkdir(freshPath.constData(), 0700) == 0;
    if (!made)
        return systemErrorText(errno);
    if (const int error = BackupTree::removeHidden(fresh))
        return systemErrorText(error);
    if (isFolder(opened.supportFolder)) {
        if (const int error = BackupTree::addMissing(opened.supportFolder, fresh, kMarkerName))
            return systemErrorText(error);
    }
    const QString name = QFileInfo(opened.extraction).fileName();
    if (const int error
        = writeNewFile(fresh + QLatin1Char('/') + QString::fromLatin1(kMarkerName), name.toUtf8()))
        return systemErrorText(error);
    if (const int error = writeNewFile(opened.extraction + kPendingName,
            QJsonDocument(pending).toJson(QJsonDocument::Compact)))
        return systemErrorText(error);
    // Everything the swap puts in place reaches the disk before it: one sync for the tree.
    if (const int error = BackupTree::syncFileSystem(opened.extraction))
        return systemErrorText(error);
    return {};
}

} // namespace

bool BackupRestore::entriesAreSafe(const QList<BackupZipEntry> &entries)
{
    quint64 total = 0;
    for (const BackupZipEntry &entry : entries) {
        if (entry.symlink || entry.name.startsWith(QLatin1Char('/')))
            return false;
        if (entry.name.split(QLatin1Char('/'), Qt::SkipEmptyParts).contains(QLatin1String("..")))
            return false;
        if (entry.size >= maxTotalSize - total)
            return false;
        total += entry.size;
    }
    return true;
}

std::optional<QList<BackupZipEntry>> BackupRestore::readDirectory(const QString &archive)
{
    const ZipHandle zip = openZip(archive);
    return zip ? directoryOf(zip.get()) : std::nullopt;
}

bool BackupRestore::listingIsSafe(const QString &archive)
{
    const auto entries = readDirectory(archive);
    return entries && entriesAreSafe(*entries);
}

BackupOpenResult BackupRestore::open(const QString &archive, const QString &supportFolder)
{
    BackupOpenResult result;
    if (!QFileInfo(archive).isFile()) {
        result.error = kNotOnDisk;
        return result;
    }
    const ZipHandle zip = openZip(archive);
    if (zip && zip_get_num_entries(zip.get(), 0) > maxEntries) {
        result.error
            = kTooManyEntries.arg(QLocale(QLocale::Spanish, QLocale::Spain).toString(maxEntries));
        return result;
    }
    const std::optional<QList<BackupZipEntry>> entries
        = zip ? directoryOf(zip.get()) : std::nullopt;
    if (!entries || !entriesAreSafe(*entries)) {
        result.error = kTampered;
        return result;
    }

    // The opening's folder lies beside the data folder, so that the new data can take its
    // place by renames.
    const std::optional<QString> support = realFolder(supportFolder);
    if (!support) {
        result.error = systemErrorText(errno ? errno : ENOENT);
        return result;
    }
    result.supportFolder = *support;
    const QString extraction = QFileInfo(*support).absolutePath() + QLatin1Char('/')
        + kExtractionPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (::mkdir(QFile::encodeName(extraction).constData(), 0700) != 0) {
        result.error = systemErrorText(errno);
        return result;
    }
    result.extraction = extraction;
    // Whatever ends the opening early, an exception included, takes its folder with it.
    auto removeOnFailure = qScopeGuard([&result] { BackupRestore::removeExtraction(result); });
    struct stat own = {};
    struct stat data = {};
    if (::stat(QFile::encodeName(extraction).constData(), &own) != 0
        || ::stat(QFile::encodeName(*support).constData(), &data) != 0) {
        result.error = systemErrorText(errno);
        return result;
    }
    if (own.st_dev != data.st_dev) {
        result.error = kOwnDisk;
        return result;
    }
    if (const std::optional<QString> shortage = spaceShortage(*entries, extraction)) {
        result.error = *shortage;
        return result;
    }
    const QString unpacked = extraction + kUnpackedName;
    if (::mkdir(QFile::encodeName(unpacked).constData(), 0700) != 0) {
        result.error = systemErrorText(errno);
        return result;
    }
    const UnpackOutcome outcome = unpack(zip.get(), unpacked);
    if (outcome.kind != Unpacked::Ok) {
        result.error
            = outcome.kind == Unpacked::Damaged ? kDamaged : systemErrorText(outcome.error);
        return result;
    }
    if (!reached(Step::unpacked)) {
        removeOnFailure.dismiss();
        result.error = kInterrupted;
        return result;
    }
    result.root = findRoot(unpacked);
    if (result.root.isEmpty()) {
        result.error = kNotACopy;
        return result;
    }
    result.info = readInfo(result.root);
    removeOnFailure.dismiss();
    return result;
}

void BackupRestore::removeExtraction(const BackupOpenResult &opened)
{
    if (opened.extraction.isEmpty()
        || !QFileInfo(opened.extraction).fileName().startsWith(kExtractionPrefix))
        return;
    QDir(opened.extraction).removeRecursively();
}

bool BackupRestore::isProtectedKey(const QString &key)
{
    const QString lower = key.toLower();
    return lower.startsWith(QLatin1String("backup."))
        || lower.startsWith(QLatin1String("cam.ftppassword")) || key.startsWith(QLatin1String("NS"))
        || key.startsWith(QLatin1String("Apple")) || key.startsWith(QLatin1String("updates."));
}

QVariantMap BackupRestore::mergedPreferences(const QVariantMap &copy, const QVariantMap &current)
{
    QVariantMap merged;
    for (auto it = copy.cbegin(); it != copy.cend(); ++it) {
        if (!isProtectedKey(it.key()))
            merged.insert(it.key(), it.value());
    }
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (isProtectedKey(it.key()))
            merged.insert(it.key(), it.value());
    }
    merged.insert(QStringLiteral("backup.seen"), true);
    return merged;
}

int BackupRestore::restorePasswords(const QJsonObject &table)
{
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        if (!it.value().isString())
            return 0; // not a table of texts
    }
    int stored = 0;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        const std::optional<QUuid> id = UUIDText::parse(it.key());
        if (!id)
            continue;
        const QString password = it.value().toString();
        if (password.toUtf8().size() >= kMaxPasswordBytes)
            continue;
        // Held at once for the sends of this run, and given to the keychain in order with
        // every other password write.
        UploadPasswords::shared().store(password, *id);
        ++stored;
    }
    // The restore ends in a relaunch: the keychain has them all before it.
    UploadPasswords::shared().finishWrites();
    return stored;
}

QString BackupRestore::apply(const BackupOpenResult &opened, Preferences &preferences)
{
    if (!opened.ok() || opened.root.isEmpty() || opened.supportFolder.isEmpty())
        return opened.ok() ? kNotACopy : opened.error;
    bool cutShort = false;
    const auto removeAtEnd = qScopeGuard([&] {
        if (!cutShort)
            removeExtraction(opened);
    });

    // Everything is read and checked before the first change.
    const auto plist = readSmallFile(
        opened.root + QLatin1Char('/') + kPreferencesName, PropertyList::Limits {}.maxBytes);
    if (!plist)
        return systemErrorText(errno ? errno : EIO);
    const std::optional<QVariant> parsed = PropertyList::read(*plist);
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        return kUnreadablePreferences;
    const QVariantMap merged = mergedPreferences(parsed->toMap(), preferences.values());
    QJsonObject pending;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        const std::optional<QJsonValue> json = Preferences::toJson(it.value());
        if (!json)
            return kUnreadablePreferences;
        pending.insert(it.key(), *json);
    }

    const QString error = stage(opened, pending);
    if (!error.isEmpty())
        return error;
    if (!reached(Step::staged)) {
        cutShort = true;
        return kInterrupted;
    }
    // The one step that puts the new data in place; the old data stays whole until it.
    if (const int swapped = BackupTree::exchange(
            opened.extraction + kFreshName, opened.supportFolder, opened.extraction + kAsideName))
        return systemErrorText(swapped);
    AtomicFile::syncFolder(QFileInfo(opened.supportFolder).absolutePath());
    if (!reached(Step::swapped)) {
        cutShort = true;
        return kInterrupted;
    }
    storeSettings(opened.extraction, preferences);
    if (!reached(Step::stored)) {
        cutShort = true;
        return kInterrupted;
    }
    removeMarker(opened.supportFolder);
    return {};
}

void BackupRestore::recoverInterrupted(const QString &supportFolder, Preferences &preferences)
{
    const QFileInfo given(supportFolder);
    const QString support
        = given.exists() ? given.canonicalFilePath() : QDir::cleanPath(given.absoluteFilePath());
    const QString parent = QFileInfo(support).absolutePath();
    const QStringList leftovers = QDir(parent).entryList({ kExtractionPrefix + QLatin1Char('*') },
        QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &name : leftovers) {
        const QString extraction = parent + QLatin1Char('/') + name;
        const QString fresh = extraction + kFreshName;
        // Cut short between the two renames that stand in for an exchange.
        if (!QFileInfo::exists(support) && markerOf(fresh) == name)
            ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(support).constData());
        if (markerOf(support) == name) {
            storeSettings(extraction, preferences);
            removeMarker(support);
        }
        QDir(extraction).removeRecursively();
    }
    const QString temporary = AppPaths::privateTempDir();
    if (temporary.isEmpty())
        return;
    const QStringList old = QDir(temporary).entryList({ kOldExtractionPrefix + QLatin1Char('*') },
        QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &name : old)
        QDir(temporary + QLatin1Char('/') + name).removeRecursively();
}

void BackupRestore::setStepHookForTesting(std::function<bool(Step)> hook)
{
    const std::lock_guard lock(testHooks().mutex);
    testHooks().step = std::move(hook);
}

void BackupRestore::setFreeSpaceForTesting(
    std::function<std::optional<quint64>(const QString &)> free)
{
    const std::lock_guard lock(testHooks().mutex);
    testHooks().freeSpace = std::move(free);
}
