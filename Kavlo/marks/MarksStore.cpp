#include "marks/MarksStore.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/SystemErrorText.h"
#include "platform/log/ArchivosLog.h"
#include "platform/prefs/Preferences.h"
#include "platform/queue/SerialQueue.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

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
    return MarksStore::WriteResult{false, description};
}

// Removes a file; a file that is not there is no failure.
MarksStore::WriteResult removeFile(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return {};
    return failure(systemErrorText(errno));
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

} // namespace

struct MarksStore::Private
{
    mutable std::mutex lock;
    QHash<QString, Pending> pending;
    QHash<QString, CameraOffsets> offsets;
    std::function<void(const QString &)> onError;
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

void MarksStore::scheduleSave(const FolderMarks &records, const QString &folder)
{
    const QString key = MarksFile::folderKey(folder);
    {
        std::lock_guard guard(d->lock);
        Pending &entry = d->pending[key];
        entry.folder = key;
        entry.complete = true;
        entry.marks = records;
        entry.changes.clear();
    }
    d->queue.debounce(kSaveKey, saveDelay, [this] { writePending(); });
}

void MarksStore::scheduleMerge(const MarksChanges &changes, const QString &folder)
{
    const QString key = MarksFile::folderKey(folder);
    {
        std::lock_guard guard(d->lock);
        Pending &entry = d->pending[key];
        entry.folder = key;
        if (entry.complete)
            apply(entry.marks, changes);
        else
            entry.changes.insert(changes);
    }
    d->queue.debounce(kSaveKey, saveDelay, [this] { writePending(); });
}

void MarksStore::writePending()
{
    QHash<QString, Pending> pending;
    QHash<QString, CameraOffsets> offsets;
    {
        std::lock_guard guard(d->lock);
        pending.swap(d->pending);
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
        const WriteResult result = writeFile(records, folderOffsets, entry.folder);
        if (!result)
            reportError(failedWrite(entry.folder, result.error));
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
    d->queue.sync([&] {
        const WriteResult result = merge(records, folder, offsets);
        if (!result)
            reportError(failedWrite(folder, result.error));
    });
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

MarksStore::WriteResult MarksStore::writeFile(const FolderMarks &records,
                                              const std::optional<CameraOffsets> &offsets,
                                              const QString &folder)
{
    const QString key = MarksFile::folderKey(folder);
    const QString target = key + QLatin1Char('/') + MarksFile::fileName();
    const QString former = key + QLatin1Char('/') + MarksFile::formerFileName();

    // What the folder holds now: the offsets to keep when none are given, and whether the
    // former file was read (the current one absent) or may still hold marks nobody has read
    // (the current one damaged).
    MarksFile::ReadState current = MarksFile::ReadState::unreadable;
    CameraOffsets used;
    if (offsets) {
        current = MarksFile::readFile(target).state;
        used = *offsets;
    } else if (const std::optional<MarksFile> file = MarksFile::load(key, &current)) {
        used = file->cameraOffsets.value_or(CameraOffsets());
    }
    const bool formerMayGo = current != MarksFile::ReadState::damaged;

    if (records.isEmpty() && used.isEmpty()) {
        if (const WriteResult removed = removeFile(target); !removed)
            return removed;
        return formerMayGo ? removeFile(former) : WriteResult();
    }

    MarksFile file;
    file.marks = records;
    if (!used.isEmpty())
        file.cameraOffsets = used;
    const std::optional<QByteArray> bytes = file.encode();
    if (!bytes)
        return failure(QStringLiteral("las marcas contienen un número no válido"));
    const AtomicFile::Result written = AtomicFile::write(target, *bytes);
    if (!written)
        return failure(systemErrorText(written.error));
    return formerMayGo ? removeFile(former) : WriteResult();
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
