#include "settings/BackupRestore.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/SystemErrorText.h"
#include "platform/keychain/Keychain.h"
#include "platform/plist/PropertyList.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

const QString kNotOnDisk = QStringLiteral("La copia no está en el disco.");
const QString kTampered = QStringLiteral("Ese archivo no es una copia de Kavlo o está manipulado");
const QString kDamaged = QStringLiteral("Ese archivo no es una copia de Kavlo o está dañado");
const QString kNotACopy = QStringLiteral("Ese archivo no es una copia de Kavlo");
const QString kUnreadablePreferences
    = QStringLiteral("Las preferencias de la copia no se pueden leer");
const QString kPreferencesName = QStringLiteral("preferencias.plist");
const QString kExtractionPrefix = QStringLiteral("kavlo-recuperar-");
constexpr qint64 kMaxInfoSize = 1024 * 1024;
constexpr qint64 kMaxPasswordsSize = 1024 * 1024;
constexpr int kMaxPasswordBytes = 1024;
constexpr qint64 kChunkSize = 256 * 1024;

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

bool mkdirPrivate(const QString &path)
{
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

// Makes the folders of `relative` below `base`, one at a time and never through a link.
bool makeFolders(const QString &base, const QString &relative)
{
    QString path = base;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        if (!mkdirPrivate(path))
            return false;
        struct stat status = {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            return false;
    }
    return true;
}

enum class Unpacked { Ok, Damaged, Failed };

// Writes every entry below `folder`, counting what is written against the declared sizes.
Unpacked unpack(zip_t *zip, const QString &folder)
{
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    quint64 total = 0;
    QByteArray buffer(kChunkSize, Qt::Uninitialized);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, zip_uint64_t(index), 0, &stat) != 0
            || !(stat.valid & ZIP_STAT_NAME))
            return Unpacked::Damaged;
        const QString name = QString::fromUtf8(stat.name);
        const QString relative = QDir::cleanPath(name);
        if (relative.isEmpty() || relative == QLatin1String(".")
            || relative.startsWith(QLatin1String("..")))
            continue;
        if (name.endsWith(QLatin1Char('/'))) {
            if (!makeFolders(folder, relative))
                return Unpacked::Damaged;
            continue;
        }
        const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
        if (slash > 0 && !makeFolders(folder, relative.left(slash)))
            return Unpacked::Damaged;
        const QByteArray target = QFile::encodeName(folder + QLatin1Char('/') + relative);
        const int fd = ::open(
            target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return errno == EEXIST || errno == ELOOP ? Unpacked::Damaged : Unpacked::Failed;
        ZipFileHandle entry(zip_fopen_index(zip, zip_uint64_t(index), 0));
        quint64 written = 0;
        Unpacked outcome = entry ? Unpacked::Ok : Unpacked::Damaged;
        while (outcome == Unpacked::Ok) {
            const zip_int64_t read
                = zip_fread(entry.get(), buffer.data(), zip_uint64_t(buffer.size()));
            if (read < 0) {
                outcome = Unpacked::Damaged;
            } else if (read == 0) {
                break;
            } else {
                written += quint64(read);
                total += quint64(read);
                if (written > stat.size || total >= BackupRestore::maxTotalSize)
                    outcome = Unpacked::Damaged;
                else if (!AtomicFile::writeAll(fd, buffer.constData(), read))
                    outcome = Unpacked::Failed;
            }
        }
        ::close(fd);
        if (outcome != Unpacked::Ok)
            return outcome;
    }
    return Unpacked::Ok;
}

QString findRoot(const QString &extraction)
{
    if (QFileInfo(extraction + QLatin1Char('/') + kPreferencesName).isFile())
        return extraction;
    const QStringList folders
        = QDir(extraction)
              .entryList(
                  QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString &name : folders) {
        const QString candidate = extraction + QLatin1Char('/') + name;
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

bool hasHiddenPart(const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part.startsWith(QLatin1Char('.')))
            return true;
    }
    return false;
}

// Copies one file of the copy into the support folder: through a hidden temporary name beside
// the target, renamed over it. Returns the error, empty on success; a target that would lie
// outside the support folder is skipped.
QString restoreFile(const QString &source, const QString &supportFolder,
    const QString &canonicalSupport, const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.contains(QLatin1String("."))
        || parts.contains(QLatin1String("..")))
        return {};
    const QString target = supportFolder + QLatin1Char('/') + parts.join(QLatin1Char('/'));
    const QString parent = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(parent))
        return systemErrorText(EACCES);
    const QString canonicalParent = QFileInfo(parent).canonicalFilePath();
    if (canonicalParent != canonicalSupport
        && !canonicalParent.startsWith(canonicalSupport + QLatin1Char('/')))
        return {};
    const QString temporary = parent + QStringLiteral("/.kavlo-") + parts.last() + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::Id128).left(6) + QStringLiteral(".tmp");
    const AtomicFile::Result copied = AtomicFile::copyNoReplace(source, temporary);
    if (!copied)
        return systemErrorText(copied.error);
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData())
        != 0) {
        const int error = errno;
        QFile::remove(temporary);
        return systemErrorText(error);
    }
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
    if (!zip)
        return std::nullopt;
    QList<BackupZipEntry> entries;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip.get(), zip_uint64_t(index), 0, &stat) != 0
            || !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
            return std::nullopt;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(
                zip.get(), zip_uint64_t(index), 0, &system, &attributes)
            != 0)
            return std::nullopt;
        const bool symlink = system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
        entries.append(BackupZipEntry { QString::fromUtf8(stat.name), stat.size, symlink });
    }
    return entries;
}

bool BackupRestore::listingIsSafe(const QString &archive)
{
    const auto entries = readDirectory(archive);
    return entries && entriesAreSafe(*entries);
}

BackupOpenResult BackupRestore::open(const QString &archive, const QString &temporaryFolder)
{
    BackupOpenResult result;
    if (!QFileInfo(archive).isFile()) {
        result.error = kNotOnDisk;
        return result;
    }
    if (!listingIsSafe(archive)) {
        result.error = kTampered;
        return result;
    }
    const QString extraction = temporaryFolder + QLatin1Char('/') + kExtractionPrefix
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (temporaryFolder.isEmpty()
        || ::mkdir(QFile::encodeName(extraction).constData(), 0700) != 0) {
        result.error = systemErrorText(temporaryFolder.isEmpty() ? ENOENT : errno);
        return result;
    }
    result.extraction = extraction;
    const ZipHandle zip = openZip(archive);
    const Unpacked unpacked = zip ? unpack(zip.get(), extraction) : Unpacked::Damaged;
    if (unpacked != Unpacked::Ok) {
        result.error
            = unpacked == Unpacked::Damaged ? kDamaged : systemErrorText(errno ? errno : EIO);
        return result;
    }
    result.root = findRoot(extraction);
    if (result.root.isEmpty()) {
        result.error = kNotACopy;
        return result;
    }
    result.info = readInfo(result.root);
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
        const QUuid id = QUuid::fromString(it.key());
        if (it.key().size() != 36 || id.isNull())
            continue;
        const QString password = it.value().toString();
        if (password.toUtf8().size() >= kMaxPasswordBytes)
            continue;
        // Accounts are upper-case UUID texts, as the upload store looks them up.
        Keychain::setPassword(password, id.toString(QUuid::WithoutBraces).toUpper());
        ++stored;
    }
    return stored;
}

QString BackupRestore::apply(
    const QString &root, const QString &supportFolder, Preferences &preferences)
{
    // Everything is read and checked before the first write.
    const auto plist = readSmallFile(
        root + QLatin1Char('/') + kPreferencesName, PropertyList::Limits {}.maxBytes);
    if (!plist)
        return systemErrorText(errno ? errno : EIO);
    const std::optional<QVariant> parsed = PropertyList::read(*plist);
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        return kUnreadablePreferences;
    const QVariantMap merged = mergedPreferences(parsed->toMap(), preferences.values());
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        if (!Preferences::toJson(it.value()))
            return kUnreadablePreferences;
    }
    QJsonObject passwords;
    if (const auto bytes
        = readSmallFile(root + QStringLiteral("/contrasenas.json"), kMaxPasswordsSize)) {
        const QJsonDocument document = QJsonDocument::fromJson(*bytes);
        if (document.isObject())
            passwords = document.object();
    }

    if (!QDir().mkpath(supportFolder))
        return systemErrorText(EACCES);
    const QString canonicalSupport = QFileInfo(supportFolder).canonicalFilePath();
    const QString data = root + QStringLiteral("/Datos");
    const QString prefix = data + QLatin1Char('/');
    QStringList files;
    QDirIterator it(data, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status = {};
        if (!path.startsWith(prefix) || ::lstat(QFile::encodeName(path).constData(), &status) != 0
            || !S_ISREG(status.st_mode))
            continue;
        const QString relative = path.mid(prefix.size());
        if (!hasHiddenPart(relative))
            files.append(relative);
    }
    files.sort();
    for (const QString &relative : std::as_const(files)) {
        const QString error
            = restoreFile(prefix + relative, supportFolder, canonicalSupport, relative);
        if (!error.isEmpty())
            return error;
    }

    if (!preferences.replaceAll(merged))
        return kUnreadablePreferences;
    restorePasswords(passwords);
    return {};
}
