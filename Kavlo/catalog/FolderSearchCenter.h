#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// One folder found by name.
struct FolderHit
{
    QString path;
    QString name;
    friend bool operator==(const FolderHit &, const FolderHit &) = default;
};

// The search of folders by name that the quick search feeds and its drop-down shows. The disk
// catalogue brings the finding itself; until then it keeps the text and finds nothing.
class FolderSearchCenter final : public QObject
{
    Q_OBJECT

public:
    explicit FolderSearchCenter(QObject *parent = nullptr);

    // The instance the quick search field shares, made on first use. Main thread.
    static FolderSearchCenter &shared();

    const QList<FolderHit> &hits() const { return m_hits; }
    bool searching() const { return m_searching; }
    const QString &text() const { return m_text; }

    // Searches folders named like `text` below `root` after `delayMs`, replacing a pending
    // search.
    void search(const QString &text, const std::optional<QString> &root, int delayMs);
    // Forgets the text, the hits and any pending search.
    void clear();

Q_SIGNALS:
    void changed();

private:
    QString m_text;
    QList<FolderHit> m_hits;
    bool m_searching = false;
};
