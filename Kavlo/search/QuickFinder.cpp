/*
 * Runs a search as two background jobs, a walk of the tree and then a grouping of the files it
 * found. A text without words, or a missing root, skips the walk and sends an empty list to the
 * grouping. The token guards the walk and the generation number guards the grouping, so a result
 * that arrives after a stop is dropped when its watcher finishes.
 */
#include "search/QuickFinder.h"

#include "model/CoreState.h"
#include "model/SearchWords.h"
#include "model/TreeScan.h"

#include <QFutureWatcher>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

// The text without the marks a query would read as wildcards or quoting: the walk, which stands
// in for the system's index here, matches what is left, so "boda" in quotes or boda* finds boda.
QString withoutQueryMarks(QString text)
{
    text.remove(QLatin1Char('*'));
    text.remove(QLatin1Char('?'));
    text.remove(QLatin1Char('"'));
    return text;
}

} // namespace

QuickFinder::QuickFinder(QObject *parent)
    : QObject(parent)
{ }

QuickFinder::~QuickFinder()
{
    stop();
}

void QuickFinder::start(const QString &text, const QString &root, Completion completion)
{
    // Must come before the assignments, because stop clears the completion.
    stop();
    m_completion = std::move(completion);
    m_root = root;
    m_text = text;
    const QString cleaned = withoutQueryMarks(text);
    if (cleaned.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).isEmpty()) {
        // Even the empty result goes through the grouping job, so the completion is not called
        // from inside start.
        deliver({});
        return;
    }
    walk();
}

void QuickFinder::stop()
{
    ++m_generation;
    if (m_walkToken) {
        m_walkToken->cancel();
        m_walkToken.reset();
    }
    m_completion = nullptr;
}

void QuickFinder::walk()
{
    if (!m_root) {
        deliver({});
        return;
    }
    const std::shared_ptr<LoadToken> token = LoadToken::make();
    m_walkToken = token;
    const QStringList words = searchWords(withoutQueryMarks(m_text));
    const QString root = *m_root;
    auto *watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, token] {
        watcher->deleteLater();
        // A walk cancelled, or replaced by a newer one, delivers nothing.
        if (token->cancelled() || m_walkToken != token)
            return;
        m_walkToken.reset();
        deliver(watcher->result());
    });
    // The job captures copies and not this object, so it can outlast the finder.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
        [root, words, token] { return walkImageFiles(root, words, *token); }));
}

void QuickFinder::deliver(const QStringList &files)
{
    if (!m_completion)
        return;
    // Moving the completion out first frees the member, so the completion may itself start a new
    // search.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    const quint64 generation = m_generation;
    auto *watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
        [this, watcher, generation, completion = std::move(completion)] {
            watcher->deleteLater();
            // Any stop, including the one inside start, has raised the number since.
            if (generation != m_generation)
                return;
            completion(watcher->result());
        });
    watcher->setFuture(QtConcurrent::run(
        QThreadPool::globalInstance(), [files] { return groupFoundFiles(files); }));
}
