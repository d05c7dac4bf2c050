/*
 * Passwords pass through two places here: the m_held table in memory and the keychain, reached
 * from one serial queue. A store puts the password in m_held at once, and a queued write then
 * gives it to the keychain and drops the held copy on success. Reads look in m_held first, so they
 * get the new password even before that write has run. Each held entry carries a generation
 * number, by which a write can tell whether its password is still the current one. m_mutex guards
 * the table and the counter, while m_keeping and m_checked have no lock and belong to the main
 * thread.
 */
#include "upload/UploadPasswords.h"

#include "model/BackgroundTask.h"
#include "platform/queue/SerialQueue.h"
#include "upload/UploadServer.h"

#include <QCoreApplication>
#include <QPointer>

#include <condition_variable>

UploadPasswords &UploadPasswords::shared()
{
    // Never destroyed: a keychain call still running when Kavlo quits must not take the queue's
    // thread down with the statics it uses.
    static UploadPasswords *passwords = new UploadPasswords;
    return *passwords;
}

UploadPasswords::UploadPasswords()
    : m_queue(std::make_unique<SerialQueue>(QStringLiteral("com.morvek.kavlo.keychain")))
{
    // Its answers are signalled on the main thread, whichever thread asked first.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
}

UploadPasswords::~UploadPasswords() = default;

UploadPasswords::Read UploadPasswords::read(const QUuid &server)
{
    Read result;
    // The task fills a local by reference, which holds because sync() returns only once it has
    // run. Work already on the queue calls readNow() directly, as copy() does, instead of waiting
    // for its own queue.
    m_queue->sync([&] { result = readNow(server); });
    return result;
}

QString UploadPasswords::password(const QUuid &server)
{
    return read(server).password.value_or(QString());
}

void UploadPasswords::readLater(
    const QUuid &server, QObject *context, std::function<void(const Read &)> then)
{
    // The context may be destroyed while the task waits its turn; a QPointer becomes null then,
    // where a plain pointer would dangle.
    m_queue->async([this, server, context = QPointer<QObject>(context), then = std::move(then)] {
        const Read result = readNow(server);
        if (QCoreApplication::instance())
            BackgroundTask::onMainThread(context, [then, result](QObject *) { then(result); });
    });
}

void UploadPasswords::store(
    const QString &password, const QUuid &server, std::chrono::milliseconds delay)
{
    // Held before the write is queued, so no read can fall between the two. If "a" and then "b"
    // are stored for one server with generations 1 and 2, the write carrying 1 finds 2 in the
    // table and leaves the keychain alone.
    const quint64 generation = hold(password, server);
    const QString key = UploadIds::text(server);
    SerialQueue::Task task
        = [this, password, server, generation] { write(password, server, generation); };
    if (delay > std::chrono::milliseconds::zero()) {
        // The server's id is the key, so typing a password for one server does not replace one
        // still waiting for another.
        m_queue->debounce(key, delay, std::move(task));
    } else {
        // In order with the work asked after it.
        m_queue->cancelDebounce(key);
        m_queue->async(std::move(task));
    }
}

void UploadPasswords::copy(const QUuid &from, const QUuid &to)
{
    // Reading and writing share one task, so no other keychain work comes between them. When
    // `from` has no password, an empty one is held and written for `to`, which removes the item
    // `to` had.
    m_queue->async([this, from, to] {
        const QString password = readNow(from).password.value_or(QString());
        write(password, to, hold(password, to));
    });
}

void UploadPasswords::writeWaiting()
{
    m_queue->fireDebouncedNow();
}

void UploadPasswords::finishWrites()
{
    writeWaiting();
    m_queue->sync();
}

bool UploadPasswords::finishWrites(std::chrono::milliseconds bound)
{
    writeWaiting();
    struct Done
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    // Shared with the task because this function may return on timeout while the task is still
    // queued; it would then lock and notify objects of a stack frame that is gone.
    const auto done = std::make_shared<Done>();
    m_queue->async([done] {
        const std::lock_guard lock(done->mutex);
        done->done = true;
        done->changed.notify_all();
    });
    std::unique_lock lock(done->mutex);
    // The result is the flag itself, so a spurious wake-up does not count as done, and a task that
    // ran before the wait began ends it at once.
    return done->changed.wait_for(lock, bound, [&done] { return done->done; });
}

quint64 UploadPasswords::hold(const QString &password, const QUuid &server)
{
    const std::lock_guard lock(m_mutex);
    Held &held = m_held[server];
    held.password = password;
    // One counter serves every server and only rises, so an entry erased and made again never gets
    // a number that an older write still carries.
    held.generation = ++m_generation;
    return held.generation;
}

UploadPasswords::Read UploadPasswords::readNow(const QUuid &server)
{
    {
        // The lock ends with this block, before the keychain call. Kept through a call that waits
        // for the user, it would also stop store() on the main thread, which takes it in hold().
        const std::lock_guard lock(m_mutex);
        const auto found = m_held.constFind(server);
        if (found != m_held.cend()) {
            // An empty held password is a removal not yet done or not achieved: it reads as no
            // password, without asking the keychain, which may still have the old one.
            if (found->password.isEmpty())
                return { std::nullopt, found->problem };
            return { found->password, found->problem };
        }
    }
    const KeychainRead read = Keychain::read(UploadIds::text(server));
    // Other failures, such as a locked keychain, say nothing about where passwords are kept and
    // leave that as it was.
    if (read.status == KeychainStatus::noService)
        learnKeeping(Keeping::thisRun);
    else if (read.status == KeychainStatus::ok)
        learnKeeping(Keeping::keychain);
    if (read.status != KeychainStatus::ok)
        return { std::nullopt, read.status };
    return { read.password, std::nullopt };
}

void UploadPasswords::write(const QString &password, const QUuid &server, quint64 generation)
{
    {
        // A newer password given meanwhile is written by its own task.
        const std::lock_guard lock(m_mutex);
        const auto found = m_held.constFind(server);
        if (found == m_held.cend() || found->generation != generation)
            return;
    }
    const KeychainStatus status = Keychain::setPassword(password, UploadIds::text(server));
    if (status == KeychainStatus::noService)
        learnKeeping(Keeping::thisRun);
    else if (status == KeychainStatus::ok)
        learnKeeping(Keeping::keychain);
    const std::optional<KeychainStatus> problem
        = status == KeychainStatus::ok ? std::nullopt : std::optional(status);
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_held.find(server);
        // A newer password given during the call stays held for its own write.
        if (found != m_held.end() && found->generation == generation) {
            // After a failure the entry stays with its reason, so later reads give both the
            // password and the problem.
            if (problem)
                found->problem = problem;
            else
                m_held.erase(found);
        }
    }
    // Queued, so receivers on the main thread never run inside this task. A write skipped above
    // for its generation sends no signal.
    QMetaObject::invokeMethod(
        this, [this, server, problem] { Q_EMIT written(server, problem); }, Qt::QueuedConnection);
}

UploadPasswords::Keeping UploadPasswords::keeping()
{
    if (!m_checked)
        checkKeeping();
    return m_keeping;
}

void UploadPasswords::checkKeeping()
{
    // Set before the answer comes, so that further calls to keeping() meanwhile do not queue the
    // same question again.
    m_checked = true;
    m_queue->async([this] {
        learnKeeping(Keychain::store()->answers() ? Keeping::keychain : Keeping::thisRun);
    });
}

void UploadPasswords::learnKeeping(Keeping keeping)
{
    // The comparison runs on the main thread too, which is why m_keeping needs no lock. Repeated
    // equal answers from reads and writes emit nothing.
    QMetaObject::invokeMethod(
        this,
        [this, keeping] {
            if (keeping == m_keeping)
                return;
            m_keeping = keeping;
            Q_EMIT keepingChanged();
        },
        Qt::QueuedConnection);
}

QString UploadPasswords::problemText(KeychainStatus problem)
{
    switch (problem) {
    case KeychainStatus::noService:
        return QStringLiteral("No hay llavero del sistema");
    case KeychainStatus::locked:
        return QStringLiteral("El llavero del sistema está bloqueado");
    case KeychainStatus::ok:
    case KeychainStatus::refused:
        break;
    }
    return QStringLiteral("El llavero del sistema ha dado un error");
}

QString UploadPasswords::missingText(KeychainStatus problem)
{
    if (problem == KeychainStatus::noService)
        return QStringLiteral("no hay ninguna contraseña guardada para este servidor");
    QString text = problemText(problem);
    // The text continues a sentence here, so "El llavero…" becomes "el llavero…". problemText()
    // never returns an empty string, so there is a first letter.
    text[0] = text.at(0).toLower();
    return text + QStringLiteral(" y no da la contraseña de este servidor");
}

std::optional<KeychainStatus> UploadPasswords::missingProblem(const QString &failure)
{
    for (const KeychainStatus problem :
        { KeychainStatus::noService, KeychainStatus::locked, KeychainStatus::refused }) {
        // Matches the whole text as missingText() builds it now, so a failure with words added
        // around it gives none. `ok` is not tried because it shares its text with `refused`.
        if (failure == missingText(problem))
            return problem;
    }
    return std::nullopt;
}
