#include "marks/MarksStore.h"

#include "marks/FolderLock.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/DamagedFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"
#include "platform/log/ArchivosLog.h"
#include "platform/prefs/Preferences.h"
#include "platform/queue/SerialQueue.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSaveKey = QStringLiteral("save");

// Times a write reads the folder's file again when it changed while it was read (on file
// systems without locks) before it writes all the same.
constexpr int kRereads = 5;

struct Pending
{
    QString folder;
    // Applied to what the file holds when it is written.
    MarksStore::MarksChanges changes;
};

MarksStore::WriteResult failure(const QString &description)
{
    MarksStore::WriteResult result;
    result.ok = false;
    result.error = description;
    return result;
}

// Removes a file; a file that is not there is no failure.
MarksStore::WriteResult removeFile(const QString &path)
{
    if (::unlink(FileNames::encode(path).constData()) == 0 || errno == ENOENT)
        return {};
    return failure(systemErrorText(errno));
}

void applyChanges(FolderMarks &records, const MarksStore::MarksChanges &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        it.value().applyTo(records, it.key());
}

// `later` laid over `earlier`.
void layOver(MarksStore::MarksChanges &earlier, const MarksStore::MarksChanges &later)
{
    for (auto it = later.cbegin(); it != later.cend(); ++it) {
        const auto before = earlier.find(it.key());
        if (before == earlier.end())
            earlier.insert(it.key(), it.value());
        else
            *before = before->followedBy(it.value());
    }
}

QString lastComponent(const QString &folder)
{
    const QString key = MarksFile::folderKey(folder);
    const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
    const QString name = key.mid(slash + 1);
    return name.isEmpty() ? key : name;
}

QString failedWrite(const QString &folder, const QString &error)
{
    return QStringLiteral("No se pudieron guardar las marcas en «") + lastComponent(folder)
        + QStringLiteral("»: ") + error;
}

QString keptAside(const QString &folder, qsizetype salvaged)
{
    return QStringLiteral("El archivo de marcas de «") + lastComponent(folder)
        + QStringLiteral("» estaba dañado: se ha guardado aparte y ")
        + (salvaged == 1 ? QStringLiteral("se ha recuperado 1 imagen")
                         : QStringLiteral("se han recuperado %1 imágenes").arg(salvaged));
}

QString notWritableName()
{
    return QStringLiteral("su nombre no se puede escribir tal cual en el disco");
}

QString refusedKey(const QString &folder, const QString &key)
{
    return QStringLiteral("No se pudieron guardar en «") + lastComponent(folder)
        + QStringLiteral("» las marcas de «") + key + QStringLiteral("»: ") + notWritableName();
}

// What tells one version of a file from another: a write replaces the file by another (a new
// inode), a change in place changes its times or size.
struct FileIdentity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};

    friend bool operator==(const FileIdentity &a, const FileIdentity &b)
    {
        const auto same = [](const timespec &x, const timespec &y) {
            return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
        };
        return a.exists == b.exists && a.device == b.device && a.inode == b.inode
            && a.size == b.size && same(a.modified, b.modified) && same(a.changed, b.changed);
    }
};

FileIdentity identityOf(const QString &path)
{
    struct stat status = {};
    FileIdentity identity;
    if (::lstat(FileNames::encode(path).constData(), &status) != 0)
        return identity;
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modified = status.st_mtim;
    identity.changed = status.st_ctim;
    return identity;
}

} // namespace

struct MarksStore::Private
{
    mutable std::mutex lock;
    QHash<QString, Pending> pending;
    // The changes of writes that failed, by folder key: written with the folder's next changes.
    QHash<QString, MarksChanges> unwritten;
    QHash<QString, CameraOffsets> offsets;
    // When the oldest change not yet written was scheduled.
    std::optional<std::chrono::steady_clock::time_point> firstChange;
    std::function<void(const QString &)> onError;

    // The wait before the next write; under `lock`.
    std::chrono::milliseconds nextWait()
    {
        const auto now = std::chrono::steady_clock::now();
        if (!firstChange)
            firstChange = now;
        return saveWait(std::chrono::duration_cast<std::chrono::milliseconds>(now - *firstChange));
    }
    // Lays the changes over the folder's pending ones and (re)starts the wait before the store
    // writes what is pending.
    void schedule(MarksStore *store, const QString &folder, const MarksChanges &changes)
    {
        const QString key = MarksFile::folderKey(folder);
        std::chrono::milliseconds wait;
        {
            std::lock_guard guard(lock);
            auto entry = pending.find(key);
            if (entry == pending.end()) {
                entry = pending.insert(key, Pending { key, unwritten.take(key) });
            }
            layOver(entry->changes, changes);
            wait = nextWait();
        }
        queue.debounce(kSaveKey, wait, [store] { store->writePending(); });
    }
    // Last, so that it goes first: the queue finishes what it was given while the rest lives.
    // Normal priority, as the attribute and sidecar queues: the main thread waits on all three
    // when marks are flushed (a folder change, quitting), and a waiting thread lends no priority
    // to the one it waits on here, so a lowered queue would stall the window under load.
    SerialQueue queue { QStringLiteral("com.morvek.kavlo.marks") };
};

MarksStore::MarksChange MarksStore::MarksChange::followedBy(const MarksChange &later) const
{
    if (!later.record || later.fields == Marks::allFields)
        return later;
    // After a removal the entry starts empty: the later fields are all it holds.
    if (!record)
        return MarksChange(Marks().withFields(*later.record, later.fields));
    return MarksChange(record->withFields(*later.record, later.fields), fields | later.fields);
}

void MarksStore::MarksChange::applyTo(FolderMarks &records, const QString &key) const
{
    if (!record) {
        records.remove(key);
        return;
    }
    if (fields == Marks::allFields) {
        records.insert(key, *record);
        return;
    }
    records.insert(key, records.value(key).withFields(*record, fields));
}

MarksStore &MarksStore::shared()
{
    static MarksStore store;
    return store;
}

MarksStore::MarksStore()
    : d(std::make_unique<Private>())
{ }

MarksStore::~MarksStore() = default;

SerialQueue &MarksStore::queue()
{
    return d->queue;
}

SerialQueue &MarksStore::xattrQueue()
{
    static SerialQueue queue(QStringLiteral("com.morvek.kavlo.xattr"));
    return queue;
}

bool MarksStore::usesXMP()
{
    return Preferences::shared().string(QStringLiteral("marksStorage")) == QLatin1String("xmp");
}

std::chrono::milliseconds MarksStore::saveWait(std::chrono::milliseconds waited)
{
    return std::clamp(maxSaveDelay - waited, std::chrono::milliseconds(0), saveDelay);
}

void MarksStore::scheduleMerge(const MarksChanges &changes, const QString &folder)
{
    d->schedule(this, folder, changes);
}

void MarksStore::scheduleSave(const FolderMarks &records, const QString &folder)
{
    MarksChanges changes;
    changes.reserve(records.size());
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        changes.insert(it.key(), it.value());
    d->schedule(this, folder, changes);
}

void MarksStore::writePending()
{
    QHash<QString, Pending> pending;
    QHash<QString, CameraOffsets> offsets;
    {
        std::lock_guard guard(d->lock);
        pending.swap(d->pending);
        d->firstChange.reset();
        offsets = d->offsets;
    }
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        const Pending &entry = it.value();
        const auto stored = offsets.constFind(it.key());
        const std::optional<CameraOffsets> folderOffsets
            = stored != offsets.cend() ? std::optional<CameraOffsets>(*stored) : std::nullopt;
        const WriteResult result
            = updateFile(entry.folder, [&](FolderMarks &records, CameraOffsets &fileOffsets) {
                  applyChanges(records, entry.changes);
                  if (folderOffsets)
                      fileOffsets = *folderOffsets;
              });
        if (!result) {
            // Kept for the folder's next write, under any change scheduled meanwhile.
            std::lock_guard guard(d->lock);
            auto later = d->pending.find(it.key());
            if (later != d->pending.end()) {
                MarksChanges changes = entry.changes;
                layOver(changes, later->changes);
                later->changes = changes;
            } else {
                d->unwritten.insert(it.key(), entry.changes);
            }
        }
        reportWrite(entry.folder, result);
    }
}

void MarksStore::flush()
{
    d->queue.cancelDebounce(kSaveKey);
    d->queue.sync([this] { writePending(); });
}

void MarksStore::mergeNow(
    const FolderMarks &records, const QString &folder, const CameraOffsets &offsets)
{
    if (records.isEmpty() && offsets.isEmpty())
        return;
    d->queue.sync([&] { reportWrite(folder, merge(records, folder, offsets)); });
}

MarksStore::WriteResult MarksStore::merge(
    const FolderMarks &records, const QString &folder, const CameraOffsets &offsets)
{
    return updateFile(folder, [&](FolderMarks &fileRecords, CameraOffsets &fileOffsets) {
        fileRecords.insert(records);
        fileOffsets.insert(offsets);
    });
}

std::optional<FolderMarks> MarksStore::readWithPending(const QString &folder)
{
    const QString key = MarksFile::folderKey(folder);
    std::optional<FolderMarks> result;
    // On the queue no write is under way: the file holds every change written so far and the
    // store every one not written yet.
    d->queue.sync([&] {
        MarksFile::ReadState state = MarksFile::ReadState::absent;
        const std::optional<MarksFile> file = MarksFile::loadReadOnly(key, &state);
        if (state == MarksFile::ReadState::damaged || state == MarksFile::ReadState::unreadable)
            return;
        FolderMarks records = file ? file->marks : FolderMarks();
        std::lock_guard guard(d->lock);
        applyChanges(records, d->unwritten.value(key));
        applyChanges(records, d->pending.value(key).changes);
        result = std::move(records);
    });
    return result;
}

void MarksStore::setOffsets(const QString &folder, const CameraOffsets &offsets)
{
    std::lock_guard guard(d->lock);
    d->offsets.insert(MarksFile::folderKey(folder), offsets);
}

std::optional<CameraOffsets> MarksStore::offsets(const QString &folder) const
{
    std::lock_guard guard(d->lock);
    const auto it = d->offsets.constFind(MarksFile::folderKey(folder));
    if (it == d->offsets.cend())
        return std::nullopt;
    return *it;
}

void MarksStore::setOnError(std::function<void(const QString &)> onError)
{
    std::lock_guard guard(d->lock);
    d->onError = std::move(onError);
}

void MarksStore::reportError(const QString &text)
{
    std::function<void(const QString &)> hook;
    {
        std::lock_guard guard(d->lock);
        hook = d->onError;
    }
    QCoreApplication *application = QCoreApplication::instance();
    if (!hook || !application)
        return;
    QMetaObject::invokeMethod(
        application, [hook, text] { hook(text); }, Qt::QueuedConnection);
}

void MarksStore::reportWrite(const QString &folder, const WriteResult &result)
{
    for (const QString &key : result.refusedKeys)
        reportError(refusedKey(folder, key));
    if (!result)
        reportError(failedWrite(folder, result.error));
    else if (!result.keptAside.isEmpty())
        reportError(keptAside(folder, result.salvaged));
}

MarksStore::WriteResult MarksStore::writeFile(
    const FolderMarks &records, const std::optional<CameraOffsets> &offsets, const QString &folder)
{
    return updateFile(folder, [&](FolderMarks &fileRecords, CameraOffsets &fileOffsets) {
        fileRecords = records;
        if (offsets)
            fileOffsets = *offsets;
    });
}

MarksStore::WriteResult MarksStore::updateFile(const QString &folder, const ContentChange &change)
{
    const QString key = MarksFile::folderKey(folder);
    if (!FileNames::isExact(key))
        return failure(QStringLiteral("el nombre de la carpeta no se puede escribir tal cual en "
                                      "el disco"));
    const QString target = key + QLatin1Char('/') + MarksFile::fileName();
    const QString former = key + QLatin1Char('/') + MarksFile::formerFileName();

    // Another Kavlo's read, merge and write of this file happens wholly before or after ours.
    const FolderLock lock(key, lockWait);
    if (lock.state() == FolderLock::State::timedOut)
        return failure(QStringLiteral("otro programa tiene ocupado el archivo de marcas"));

    AtomicFile::removeStaleTemporaries(key);

    for (int reread = 0;; ++reread) {
        const FileIdentity readIdentity = identityOf(target);
        // What the folder holds now: whether it may be replaced, the records and offsets to
        // change, the members to write back, and whether the former file was read (the current
        // one absent) or may still hold marks nobody has read (the current one damaged).
        const MarksFile::Read current = MarksFile::readFile(target);
        if (current.state == MarksFile::ReadState::unreadable)
            return failure(QStringLiteral("no se pudo leer «") + MarksFile::fileName()
                + QStringLiteral("» (") + current.error
                + QStringLiteral("), así que no se reemplaza"));
        MarksFile::Read source;
        if (current.state == MarksFile::ReadState::absent)
            source = MarksFile::readFile(former);
        const MarksFile::Read &content
            = current.state == MarksFile::ReadState::absent ? source : current;
        FolderMarks records;
        CameraOffsets offsets;
        if (content.file) {
            records = content.file->marks;
            if (content.file->cameraOffsets)
                offsets = MarksFile::validOffsets(*content.file->cameraOffsets);
        }
        const bool damaged = current.state == MarksFile::ReadState::damaged;

        change(records, offsets);

        WriteResult result;
        // Never under another name: an entry whose key would not read back as itself stays out.
        for (auto it = records.begin(); it != records.end();) {
            if (FileNames::isExact(it.key())) {
                ++it;
                continue;
            }
            result.refusedKeys.append(it.key());
            it = records.erase(it);
        }

        // The file goes when it would hold nothing, not even members of a later version.
        MarksFile file;
        file.marks = std::move(records);
        if (!offsets.isEmpty())
            file.cameraOffsets = offsets;
        if (current.file)
            file.otherFields = current.file->otherFields;
        const bool remove = file.marks.isEmpty() && offsets.isEmpty() && file.otherFields.isEmpty();
        std::optional<QByteArray> bytes;
        if (!remove) {
            bytes = file.encode();
            if (!bytes)
                return failure(QStringLiteral("las marcas contienen un número no válido"));
        }

        // Without a lock, a file another process replaced while it was read is read again, so
        // that its changes are not undone.
        if (lock.state() != FolderLock::State::held && reread < kRereads
            && identityOf(target) != readIdentity)
            continue;

        if (damaged) {
            const DamagedFile::Result aside = DamagedFile::keepAside(target);
            if (!aside)
                return failure(QStringLiteral("el archivo de marcas está dañado y no se pudo "
                                              "guardar aparte: ")
                    + aside.error);
            result.keptAside = aside.path;
            result.salvaged = current.recordCount;
        }

        if (remove) {
            if (const WriteResult removed = removeFile(target); !removed)
                return removed;
        } else if (const AtomicFile::Result written = AtomicFile::write(target, *bytes); !written) {
            return failure(systemErrorText(written.error));
        }
        // The former file goes once the current one holds the marks, unless it was never read.
        if (!damaged) {
            if (const WriteResult removed = removeFile(former); !removed)
                return removed;
        }
        return result;
    }
}

std::optional<Marks> MarksStore::readXattr(const QString &path, const QString &name)
{
    // Text that names no file would reach another one.
    if (path.isEmpty() || !FileNames::isExact(path))
        return std::nullopt;
    const ExtendedAttributes::Value value = ExtendedAttributes::get(path, name);
    if (!value.isOk() || value.data.isEmpty() || value.data.size() >= maxAttributeBytes)
        return std::nullopt;
    return Marks::decode(value.data);
}

std::optional<Marks> MarksStore::readXattrWithLegacy(const QString &file)
{
    if (std::optional<Marks> marks = readXattr(file, attributeName()))
        return marks;
    return readXattr(file, formerAttributeName());
}

void MarksStore::writeXattrs(const Marks &marks, const QStringList &files)
{
    const std::optional<QByteArray> value = marks.encodeAttribute();
    if (!value) {
        ArchivosLog::error(QStringLiteral("No se pudieron codificar las marcas de una foto: sus "
                                          "atributos no se modifican"));
        return;
    }
    for (const QString &file : files)
        writeXattr(file, marks, *value);
}

void MarksStore::writeXattr(const QString &path, const Marks &marks, const QByteArray &value)
{
    if (path.isEmpty())
        return;
    if (!FileNames::isExact(path)) {
        // Its bytes would name another file, whose attribute must not change.
        ArchivosLog::error(QStringLiteral("No se guardan las marcas en el atributo de un archivo "
                                          "cuyo nombre no se puede escribir tal cual"),
            path);
        return;
    }
    if (marks.isEmpty()) {
        ExtendedAttributes::remove(path, attributeName());
        ExtendedAttributes::remove(path, formerAttributeName());
        return;
    }
    // The former attribute goes only once the current one holds the marks.
    if (ExtendedAttributes::set(path, attributeName(), value) == ExtendedAttributes::Status::Ok)
        ExtendedAttributes::remove(path, formerAttributeName());
}

std::optional<MarksStore::Stamp> MarksStore::readStamp(const QStringList &files)
{
    for (const QString &file : files) {
        if (file.isEmpty() || !FileNames::isExact(file))
            continue;
        const ExtendedAttributes::Value value = ExtendedAttributes::get(file, stampAttributeName());
        if (!value.isOk() || value.data.isEmpty() || value.data.size() >= maxAttributeBytes)
            continue;
        const QJsonObject object = QJsonDocument::fromJson(value.data).object();
        const QJsonValue at = object.value(QLatin1String("at"));
        const std::optional<MarksStorage> storage
            = MarksStorages::fromRaw(object.value(QLatin1String("in")).toString());
        if (!at.isDouble() || !storage)
            continue;
        return Stamp { qint64(at.toDouble()), *storage };
    }
    return std::nullopt;
}

void MarksStore::writeStamps(const Stamp &stamp, const QStringList &files)
{
    QByteArray value = "{\"at\":";
    value += QByteArray::number(stamp.at);
    value += ",\"in\":\"";
    value += MarksStorages::rawValue(stamp.storage).toUtf8();
    value += "\"}";
    for (const QString &file : files) {
        // Its bytes would name another file.
        if (file.isEmpty() || !FileNames::isExact(file))
            continue;
        ExtendedAttributes::set(file, stampAttributeName(), value);
    }
}

std::optional<Marks> MarksStore::newerAttributeMarks(const QStringList &files, MarksStorage storage)
{
    const std::optional<Stamp> stamp = readStamp(files);
    if (!stamp || stamp->storage == storage)
        return std::nullopt;
    for (const QString &file : files) {
        if (std::optional<Marks> marks = readXattr(file, attributeName()))
            return marks;
    }
    return Marks();
}

void MarksStore::mirrorToXattrs(const QList<FileMarks> &photos)
{
    if (photos.isEmpty())
        return;
    xattrQueue().async([photos] {
        for (const FileMarks &photo : photos) {
            for (const QString &file : photo.second) {
                if (readXattr(file, attributeName()) != photo.first)
                    writeXattrs(photo.first, { file });
            }
        }
    });
}
