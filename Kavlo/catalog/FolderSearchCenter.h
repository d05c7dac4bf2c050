#pragma once

#include "catalog/FolderHit.h"

#include <QCollator>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class LoadToken;
class QTimer;

// The search of folders by name while the user types. After the typing pauses, it asks three
// sources at once: a walk of the home folder and of the mounted user volumes, a walk of the disk
// of the open folder (when one is open) and the disk catalogue's folders (which knows the disks
// that are not connected). What they report is merged into one list of hits, one per path, kept
// in order: names that begin with the first word, then online ones, then shorter paths, then by
// name. Results of a replaced or cleared run are dropped by the run's token. Main thread.
class FolderSearchCenter final : public QObject
{
    Q_OBJECT

public:
    // Where the first source walks: the home folder and the volumes other than the root.
    struct Places
    {
        QString home;
        QStringList volumes;
    };

    static constexpr int kHitLimit = 300;
    static constexpr int kFolderLimit = 80'000;

    explicit FolderSearchCenter(QObject *parent = nullptr);
    ~FolderSearchCenter() override;

    // The instance the quick search field shares, made on first use.
    static FolderSearchCenter &shared();

    const QList<FolderHit> &hits() const { return m_hits; }
    bool searching() const { return m_searching; }
    const QString &text() const { return m_text; }

    // The places of the first source; by default the user's home folder and the user volumes
    // mounted at the start of each run.
    void setPlaces(const std::optional<Places> &places);

    // Searches folders named like `text` after `delayMs` without a new request, the open
    // folder's disk from `scope`. A text without a word of two letters stops the search.
    void search(const QString &text, const std::optional<QString> &scope, int delayMs);
    // Ends any search and empties the center.
    void clear();
    // Ends any search and waits until its sources' tasks have ended.
    void stopWalks();

    // Whether hit a comes before hit b for a first search word (folded).
    static bool folderHitPrecedes(const FolderHit &a, const FolderHit &b, const QString &firstWord,
        const QCollator &collator);

Q_SIGNALS:
    void hitsChanged();
    void searchingChanged();
    void textChanged();

private:
    void runSearch(const QStringList &words, const std::optional<QString> &scope);
    // A source's hits for the run of `token`; only the last report of a source lowers `pending`.
    void mergeHits(
        const QList<FolderHit> &hits, const std::shared_ptr<LoadToken> &token, bool last);
    void stopSources();
    void setHits(const QList<FolderHit> &hits);
    void setSearching(bool searching);
    void setText(const QString &text);

    QList<FolderHit> m_hits;
    bool m_searching = false;
    QString m_text;
    std::shared_ptr<LoadToken> m_token;
    QTimer *m_debounce = nullptr;
    QStringList m_pendingWords;
    std::optional<QString> m_pendingScope;
    QHash<QString, FolderHit> m_found;
    int m_pending = 0;
    QStringList m_words;
    std::optional<Places> m_places;
    QCollator m_collator;
    // The sources' tasks not known to have ended, waited for when the center ends.
    QList<QFuture<void>> m_walks;
};
