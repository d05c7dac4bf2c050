#include "marks/MarksStore.h"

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
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace {

const QString kSaveKey = QStringLiteral("save");

struct Pending
{
    QString folder;
    // Complete records replace the file's; otherwise `changes` are applied to what the file
    // holds when it is written.
    bool complete = false;
    FolderMarks marks;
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

// The folder's complete records, replacing whatever was pending for it.
void replaceAll(Pending &entry, const FolderMarks &records)
{
    entry.complete = true;
    entry.marks = records;
    entry.changes.clear();
}

void apply(FolderMarks &records, const MarksStore::MarksChanges &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value())
            records.insert(it.key(), *it.value());
        else
            records.remove(it.key());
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
           + (salvaged == 1 ? QStringLiteral("se ha recuperado 1 foto")
                            : QStringLiteral("se han recuperado %1 fotos").arg(salvaged));
}

} // namespace

struct MarksStore::Private
{
    mutable std::mutex lock;
    QHash<QString, Pending> pending;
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
    // Records what `update` does to the folder's pending entry and (re)starts the wait before the
    // store writes what is pending.
    template<typename Update>
    void schedule(MarksStore *store, const QString &folder, Update update)
    {
        const QString key = MarksFile::folderKey(folder);
        std::chrono::milliseconds wait;
        {
            std::lock_guard guard(lock);
            Pending &entry = pending[key];
            entry.folder = key;
            update(entry);
            wait = nextWait();
        }
        queue.debounce(kSaveKey, wait, [store] { store->writePending(); });
    }
    // Last, so that it goes first: the queue finishes what it was given while the rest lives.
    SerialQueue queue{QStringLiteral("com.morvek.kavlo.marks")};
};

MarksStore &MarksStore::shared()
{
    static MarksStore store;
    return store;
}

MarksStore::MarksStore()
    : d(std::make_unique<Private>())
{
}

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

void MarksStore::scheduleSave(const FolderMarks &records, const QString &folder)
{
    d->schedule(this, folder, [&](Pending &entry) { replaceAll(entry, records); });
}

void MarksStore::scheduleChange(const FolderMarks &records, const QString &folder,
                                const QString &fileKey, const std::optional<Marks> &marks)
{
    d->schedule(this, folder, [&](Pending &entry) {
        if (entry.complete)
            apply(entry.marks, {{fileKey, marks}});
        else
            replaceAll(entry, records);
    });
}

void MarksStore::scheduleMerge(const MarksChanges &changes, const QString &folder)
{
    d->schedule(this, folder, [&](Pending &entry) {
        if (entry.complete)
            apply(entry.marks, changes);
        else
            entry.changes.insert(changes);
    });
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
        FolderMarks records = entry.marks;
        if (!entry.complete) {
            if (const std::optional<MarksFile> file = MarksFile::load(entry.folder))
                records = file->marks;
            apply(records, entry.changes);
        }
        const auto stored = offsets.constFind(it.key());
        std::optional<CameraOffsets> folderOffsets;
        if (stored != offsets.cend())
            folderOffsets = *stored;
        reportWrite(entry.folder, writeFile(records, folderOffsets, entry.folder));
    }
}

void MarksStore::flush()
{
    d->queue.cancelDebounce(kSaveKey);
    d->queue.sync([this] { writePending(); });
}

void MarksStore::mergeNow(const FolderMarks &records, const QString &folder,
                          const CameraOffsets &offsets)
{
    if (records.isEmpty() && offsets.isEmpty())
        return;
    d->queue.sync([&] { reportWrite(folder, merge(records, folder, offsets)); });
}

MarksStore::WriteResult MarksStore::merge(const FolderMarks &records, const QString &folder,
                                          const CameraOffsets &offsets)
{
    FolderMarks merged;
    CameraOffsets mergedOffsets;
    if (const std::optional<MarksFile> file = MarksFile::load(folder)) {
        merged = file->marks;
        mergedOffsets = file->cameraOffsets.value_or(CameraOffsets());
    }
    merged.insert(records);
    mergedOffsets.insert(offsets);
    return writeFile(merged, mergedOffsets, folder);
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
    if (!result)
        reportError(failedWrite(folder, result.error));
    else if (!result.keptAside.isEmpty())
        reportError(keptAside(folder, result.salvaged));
}

MarksStore::WriteResult MarksStore::writeFile(const FolderMarks &records,
                                              const std::optional<CameraOffsets> &offsets,
                                              const QString &folder)
{
    const QString key = MarksFile::folderKey(folder);
    const QString target = key + QLatin1Char('/') + MarksFile::fileName();
    const QString former = key + QLatin1Char('/') + MarksFile::formerFileName();

    AtomicFile::removeStaleTemporaries(key);

    // What the folder holds now: whether it may be replaced, the offsets to keep when none are
    // given, the members to write back, and whether the former file was read (the current one
    // absent) or may still hold marks nobody has read (the current one damaged).
    const MarksFile::Read current = MarksFile::readFile(target, MarksFile::Records::count);
    if (current.state == MarksFile::ReadState::unreadable)
        return failure(QStringLiteral("no se pudo leer «") + MarksFile::fileName()
                       + QStringLiteral("» (") + current.error
                       + QStringLiteral("), así que no se reemplaza"));
    CameraOffsets used;
    if (offsets) {
        used = *offsets;
    } else {
        MarksFile::Read source = current;
        if (current.state == MarksFile::ReadState::absent)
            source = MarksFile::readFile(former, MarksFile::Records::count);
        if (source.file && source.file->cameraOffsets)
            used = MarksFile::validOffsets(*source.file->cameraOffsets);
    }
    const bool damaged = current.state == MarksFile::ReadState::damaged;

    // The file goes when it would hold nothing, not even members of a later version.
    MarksFile file;
    file.marks = records;
    if (!used.isEmpty())
        file.cameraOffsets = used;
    if (current.file)
        file.otherFields = current.file->otherFields;
    const bool remove = records.isEmpty() && used.isEmpty() && file.otherFields.isEmpty();
    std::optional<QByteArray> bytes;
    if (!remove) {
        bytes = file.encode();
        if (!bytes)
            return failure(QStringLiteral("las marcas contienen un número no válido"));
    }

    WriteResult result;
    if (damaged) {
        const DamagedFile::Result aside = DamagedFile::keepAside(target);
        if (!aside)
            return failure(QStringLiteral("el archivo de marcas está dañado y no se pudo guardar "
                                          "aparte: ")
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

std::optional<Marks> MarksStore::readXattr(const QString &path, const QString &name)
{
    if (path.isEmpty())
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
    if (marks.isEmpty()) {
        ExtendedAttributes::remove(path, attributeName());
        ExtendedAttributes::remove(path, formerAttributeName());
        return;
    }
    // The former attribute goes only once the current one holds the marks.
    if (ExtendedAttributes::set(path, attributeName(), value) == ExtendedAttributes::Status::Ok)
        ExtendedAttributes::remove(path, formerAttributeName());
}

void MarksStore::mirrorToXattrs(const QList<FileMarks> &photos)
{
    if (photos.isEmpty())
        return;
    xattrQueue().async([photos] {
        for (const FileMarks &photo : photos) {
            for (const QString &file : photo.second) {
                if (readXattr(file, attributeName()) != photo.first)
                    writeXattrs(photo.first, {file});
            }
        }
    });
}
