/*
 * Keeps settings as one JSON object in memory, guarded by a mutex, and copies it to a file in the
 * background. The constructor loads the file; the typed getters copy a stored value under the lock
 * and convert it after releasing it. A change marks the store dirty and restarts a short timer on
 * the store's own thread, whose timeout hands a serialized snapshot to a serial writer queue.
 * flush() skips the timer and waits for that queue. toJson() and fromJson() translate between
 * variants and the stored form, where one-member tagged objects stand for bytes and dates.
 */
#include "platform/prefs/Preferences.h"

#include "platform/files/JsonValues.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/DamagedFile.h"
#include "platform/files/SystemErrorText.h"
#include "platform/log/ArchivosLog.h"
#include "platform/paths/AppPaths.h"
#include "platform/queue/SerialQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <mutex>

namespace {

// Both tags are part of the file format: with another name here, bytes and dates already stored
// would read as plain maps.
const QString kDataTag = QStringLiteral("$data");
const QString kDateTag = QStringLiteral("$date");
// Each change restarts the delay, so a burst ends in one write: changes at 0, 100 and 200 ms are
// written at 350 ms.
constexpr int kWriteDelayMs = 150;

// The tag must be the only member and its value text: {"$date": 5}, or an object with a second key
// beside the tag, stays an ordinary map.
bool isTagged(const QJsonValue &value, const QString &tag)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return object.size() == 1 && object.value(tag).isString();
}

} // namespace

// The mutex covers root, dirty and writingStopped, which callers on several threads reach.
// filePath and damage are set during construction and only read afterwards, so their getters take
// no lock.
struct Preferences::Private
{
    QString filePath;
    mutable std::mutex mutex;
    QJsonObject root;
    // True while root holds changes that no snapshot has taken, and again after a failed write.
    bool dirty = false;
    // Set by stopWriting(), or by load() when a damaged file could not be copied; nothing clears
    // it.
    bool writingStopped = false;
    std::optional<Preferences::Damage> damage;
    // Owned by the Preferences object as its parent; it may be started and stopped only on that
    // object's thread.
    QTimer *timer = nullptr;
    // File writes run here one at a time, in the order they are queued, so a slow disk does not
    // hold up the thread that changes a setting.
    std::unique_ptr<SerialQueue> writer;
};

// The first call builds the store. The instance is never deleted, so its destructor cannot save
// the last changes; the aboutToQuit connection does, and it is made only when an application
// object exists at that first call.
Preferences &Preferences::shared()
{
    static Preferences *instance = [] {
        const QString dir = AppPaths::ensureDir(AppPaths::configDir());
        auto *preferences = new Preferences(dir + QStringLiteral("/preferences.json"));
        if (QCoreApplication::instance()) {
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                preferences, [preferences] { preferences->flush(); });
        }
        return preferences;
    }();
    return *instance;
}

// The constructing thread is the one the timer fires on, so delayed writes need an event loop
// there; flush() does not.
Preferences::Preferences(const QString &filePath, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->filePath = filePath;
    d->writer = std::make_unique<SerialQueue>(QStringLiteral("com.morvek.kavlo.preferences"));
    d->timer = new QTimer(this);
    d->timer->setSingleShot(true);
    d->timer->setInterval(kWriteDelayMs);
    connect(d->timer, &QTimer::timeout, this, &Preferences::writeNow);
    load();
}

// The timer goes away with the object, so changes still waiting for it have to be written here.
Preferences::~Preferences()
{
    flush();
}

QString Preferences::filePath() const
{
    return d->filePath;
}

std::optional<Preferences::Damage> Preferences::damage() const
{
    return d->damage;
}

// Only the constructor calls this, before another thread can know the object, so it takes no lock.
// A missing file is an ordinary first start: root stays empty and no damage is recorded.
void Preferences::load()
{
    QFile file(d->filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        ArchivosLog::error(QStringLiteral("No se pudieron leer las preferencias"), d->filePath);
        return;
    }
    const QByteArray bytes = file.readAll();
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // An empty file, or valid JSON with an array at the top, counts as damaged too, because root
    // has to be an object.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // A copy of the damaged file is kept beside it before the next change replaces it; one
        // that cannot be copied is never replaced.
        const DamagedFile::Result aside = DamagedFile::keepAside(d->filePath);
        Damage damage;
        damage.copy = aside.path;
        damage.error = aside.error;
        d->damage = damage;
        if (aside) {
            ArchivosLog::error(
                QStringLiteral("Preferencias dañadas: se guardan aparte y se empieza de cero"),
                d->filePath);
        } else {
            d->writingStopped = true;
            ArchivosLog::error(
                QStringLiteral("Preferencias dañadas: no se pudieron guardar aparte (")
                    + aside.error + QStringLiteral("), así que no se reemplazan"),
                d->filePath);
        }
        return;
    }
    d->root = document.object();
}

bool Preferences::contains(const QString &key) const
{
    std::lock_guard lock(d->mutex);
    return d->root.contains(key);
}

QStringList Preferences::keys() const
{
    std::lock_guard lock(d->mutex);
    return d->root.keys();
}

// The typed getters read through here. They receive a copy, so they test and convert it with the
// mutex already released.
QJsonValue Preferences::jsonValue(const QString &key) const
{
    std::lock_guard lock(d->mutex);
    return d->root.value(key);
}

// A stored JSON null comes back invalid as well; contains() tells it from an absent key.
QVariant Preferences::value(const QString &key) const
{
    const QJsonValue stored = jsonValue(key);
    if (stored.isUndefined())
        return {};
    return fromJson(stored);
}

std::optional<bool> Preferences::boolValue(const QString &key) const
{
    const QJsonValue stored = jsonValue(key);
    if (!stored.isBool())
        return std::nullopt;
    return stored.toBool();
}

std::optional<qint64> Preferences::integer(const QString &key) const
{
    return jsonInteger(jsonValue(key));
}

std::optional<double> Preferences::doubleValue(const QString &key) const
{
    const QJsonValue stored = jsonValue(key);
    if (!stored.isDouble())
        return std::nullopt;
    return stored.toDouble();
}

std::optional<QString> Preferences::string(const QString &key) const
{
    const QJsonValue stored = jsonValue(key);
    if (!stored.isString())
        return std::nullopt;
    return stored.toString();
}

// One item that is not text makes the whole list absent: ["a", 1] gives nothing, not a list with
// "a" alone. An empty array gives an empty list.
std::optional<QStringList> Preferences::stringList(const QString &key) const
{
    const QJsonValue stored = jsonValue(key);
    if (!stored.isArray())
        return std::nullopt;
    QStringList result;
    const QJsonArray array = stored.toArray();
    for (const QJsonValue &item : array) {
        if (!item.isString())
            return std::nullopt;
        result.append(item.toString());
    }
    return result;
}

std::optional<QByteArray> Preferences::data(const QString &key) const
{
    const QJsonValue stored = jsonValue(key);
    if (!isTagged(stored, kDataTag))
        return std::nullopt;
    // Decoding is strict here: a character outside the base64 alphabet makes the value absent,
    // while fromJson(), which value() uses, skips such characters.
    const auto decoded
        = QByteArray::fromBase64Encoding(stored.toObject().value(kDataTag).toString().toLatin1(),
            QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<QDateTime> Preferences::date(const QString &key) const
{
    const QJsonValue stored = jsonValue(key);
    if (!isTagged(stored, kDateTag))
        return std::nullopt;
    const QDateTime parsed
        = QDateTime::fromString(stored.toObject().value(kDateTag).toString(), Qt::ISODateWithMs);
    // Text that does not parse as a date is absent here, while value() returns an invalid
    // QDateTime for it.
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

// Tagged objects are bytes or dates, so they read as absent instead of as a map with one odd key.
std::optional<QVariantMap> Preferences::map(const QString &key) const
{
    const QJsonValue stored = jsonValue(key);
    if (!stored.isObject() || isTagged(stored, kDataTag) || isTagged(stored, kDateTag))
        return std::nullopt;
    return fromJson(stored).toMap();
}

// Accepts items of mixed kinds, unlike stringList(); fromJson() converts each one.
std::optional<QVariantList> Preferences::list(const QString &key) const
{
    const QJsonValue stored = jsonValue(key);
    if (!stored.isArray())
        return std::nullopt;
    return fromJson(stored).toList();
}

// The value is converted before the store is touched, so a refused one leaves the old value in
// place. Removing a key that is already absent still returns true.
bool Preferences::setValue(const QString &key, const QVariant &value)
{
    if (!value.isValid()) {
        remove(key);
        return true;
    }
    const std::optional<QJsonValue> json = toJson(value);
    if (!json)
        return false;
    store(key, *json);
    return true;
}

// A JSON null is stored like other values; only undefined removes the key.
void Preferences::setJsonValue(const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        remove(key);
    else
        store(key, value);
}

// An absent key causes neither a write nor a signal. The inner block releases the lock before the
// signal, because a directly connected slot may call a getter and the mutex is not recursive.
void Preferences::remove(const QString &key)
{
    {
        std::lock_guard lock(d->mutex);
        if (!d->root.contains(key))
            return;
        d->root.remove(key);
        d->dirty = true;
    }
    scheduleWrite();
    Q_EMIT valueChanged(key);
}

// An equal value causes no write and no signal, so a listener that stores back what it has just
// read does not start a loop. The signal is emitted on the calling thread, after the lock is
// released as in remove().
void Preferences::store(const QString &key, const QJsonValue &value)
{
    {
        std::lock_guard lock(d->mutex);
        if (d->root.contains(key) && d->root.value(key) == value)
            return;
        d->root.insert(key, value);
        d->dirty = true;
    }
    scheduleWrite();
    Q_EMIT valueChanged(key);
}

// A QTimer can be started only from its own thread, so a change made on another thread posts the
// start to it.
void Preferences::scheduleWrite()
{
    if (QThread::currentThread() == thread())
        d->timer->start();
    else
        QMetaObject::invokeMethod(d->timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

// Takes a snapshot under the lock and leaves the disk work to the queue. Both the timer and
// flush() come here, and flush() may do so from another thread.
void Preferences::writeNow()
{
    QByteArray bytes;
    {
        std::lock_guard lock(d->mutex);
        if (!d->dirty || d->writingStopped)
            return;
        // Cleared in the same locked section that takes the snapshot: a change arriving while the
        // file is being written sets it again and so gets a write of its own.
        d->dirty = false;
        bytes = QJsonDocument(d->root).toJson(QJsonDocument::Indented);
    }
    const QString path = d->filePath;
    // The task works on copies of the path and bytes. It needs the store only to report a failure,
    // and this pointer turns null if the store is gone by then.
    const QPointer<Preferences> self(this);
    d->writer->async([path, bytes, self] {
        QDir().mkpath(QFileInfo(path).absolutePath());
        const AtomicFile::Result result = AtomicFile::write(path, bytes);
        if (result)
            return;
        ArchivosLog::error(
            QStringLiteral("No se pudieron guardar las preferencias: ") + result.message, path);
        // This still runs on the queue's thread, so the failure is posted to the store's thread.
        // The timer is not started there: a disk that stays full is tried again at the next change
        // or flush(), not in a loop.
        const QString text = writeFailureText(result.error);
        QMetaObject::invokeMethod(
            self,
            [self, text] {
                if (!self)
                    return;
                // What was not written is written with the next change, or at the quit.
                {
                    std::lock_guard lock(self->d->mutex);
                    self->d->dirty = true;
                }
                Q_EMIT self->writeFailed(text);
            },
            Qt::QueuedConnection);
    });
}

// An error without a system text still gives a whole sentence, ending in "error desconocido".
QString Preferences::writeFailureText(int error)
{
    const QString reason = systemErrorText(error);
    return QStringLiteral("No se pudieron guardar los ajustes: ")
        + (reason.isEmpty() ? QStringLiteral("error desconocido") : reason);
}

void Preferences::flush()
{
    // Another thread may not stop the timer. It is left to run out, and its timeout writes nothing
    // if dirty is still false.
    if (QThread::currentThread() == thread())
        d->timer->stop();
    writeNow();
    // Needed even when writeNow() queued nothing, because an earlier snapshot may still be on its
    // way to the file.
    d->writer->sync();
}

QVariantMap Preferences::values() const
{
    QJsonObject root;
    {
        std::lock_guard lock(d->mutex);
        // QJsonObject shares its data, so this copy is cheap and the conversion below runs without
        // holding the lock.
        root = d->root;
    }
    QVariantMap result;
    for (auto it = root.constBegin(); it != root.constEnd(); ++it)
        result.insert(it.key(), fromJson(it.value()));
    return result;
}

bool Preferences::replaceAll(const QVariantMap &values)
{
    // Built aside, so that a value refused halfway leaves the store as it was.
    QJsonObject root;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const std::optional<QJsonValue> json = toJson(it.value());
        if (!json)
            return false;
        root.insert(it.key(), *json);
    }
    // The first pass finds removed and altered keys, as a missing key reads as undefined and
    // differs from any stored value; the second finds new ones. From {a: 1, b: 2} to {b: 2, c: 3}
    // the result is a, c.
    QStringList changed;
    {
        std::lock_guard lock(d->mutex);
        for (auto it = d->root.constBegin(); it != d->root.constEnd(); ++it) {
            if (root.value(it.key()) != it.value())
                changed.append(it.key());
        }
        for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
            if (!d->root.contains(it.key()))
                changed.append(it.key());
        }
        d->root = root;
        // Set even when nothing differs, so that flush() writes the file unless writing is
        // stopped.
        d->dirty = true;
    }
    // Has to follow the locked block, since writeNow() takes the same mutex. Listeners hear of the
    // change after the write attempt.
    flush();
    // Listeners live on the store's thread; a replace made elsewhere tells them there.
    QMetaObject::invokeMethod(
        this,
        [this, changed] {
            for (const QString &key : changed)
                Q_EMIT valueChanged(key);
        },
        QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
    return true;
}

// writeNow() tests this flag under the same mutex before it takes a snapshot, so later changes
// stay readable in memory but are not queued for the file.
void Preferences::stopWriting()
{
    std::lock_guard lock(d->mutex);
    d->writingStopped = true;
}

// Recurses into maps and lists, and one refused value refuses the whole tree: a map with a good
// "a" and a NaN under "b" gives nothing, not a map with "a" alone.
std::optional<QJsonValue> Preferences::toJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QJsonValue(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Integers are stored as qint64: 9223372036854775807 passes, and 9223372036854775808 is
        // refused instead of turning negative.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QJsonValue(qint64(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // JSON has no form for infinity or NaN.
        if (!std::isfinite(number))
            return std::nullopt;
        return QJsonValue(number);
    }
    case QMetaType::QString:
        return QJsonValue(value.toString());
    // Stored as a plain array, so fromJson() returns it as a QVariantList of strings.
    case QMetaType::QStringList: {
        QJsonArray array;
        const QStringList strings = value.toStringList();
        for (const QString &item : strings)
            array.append(item);
        return QJsonValue(array);
    }
    case QMetaType::QByteArray:
        return QJsonValue(
            QJsonObject { { kDataTag, QString::fromLatin1(value.toByteArray().toBase64()) } });
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        if (!dateTime.isValid())
            return std::nullopt;
        // The instant is kept but not the time zone: 12:00 at UTC+2 is stored as 10:00Z.
        return QJsonValue(
            QJsonObject { { kDateTag, dateTime.toUTC().toString(Qt::ISODateWithMs) } });
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const auto item = toJson(it.value());
            if (!item)
                return std::nullopt;
            object.insert(it.key(), *item);
        }
        return QJsonValue(object);
    }
    case QMetaType::QVariantList: {
        QJsonArray array;
        const QVariantList list = value.toList();
        for (const QVariant &element : list) {
            const auto item = toJson(element);
            if (!item)
                return std::nullopt;
            array.append(*item);
        }
        return QJsonValue(array);
    }
    // An invalid variant inside a map or list lands here too, so a nested null cannot be stored
    // through setValue().
    default:
        return std::nullopt;
    }
}

QVariant Preferences::fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toVariant();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        const QJsonArray array = value.toArray();
        for (const QJsonValue &item : array)
            list.append(fromJson(item));
        return list;
    }
    case QJsonValue::Object: {
        // The tags are tested before the object is taken for a map, at each level of nesting, so
        // bytes and dates inside lists and maps are restored too.
        const QJsonObject object = value.toObject();
        if (isTagged(value, kDataTag))
            return QByteArray::fromBase64(object.value(kDataTag).toString().toLatin1());
        if (isTagged(value, kDateTag))
            return QDateTime::fromString(object.value(kDateTag).toString(), Qt::ISODateWithMs);
        QVariantMap map;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            map.insert(it.key(), fromJson(it.value()));
        return map;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    }
    return {};
}
