#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>

#include <optional>

// The free space of the disks holding the import's folders. Asking the file system can block
// (a network share that no longer answers), so answers come from the background and are kept
// for two seconds; a path asked for the first time, or again after that, is asked anew and
// `changed` tells when its answer has come. Main thread.
class IngestFreeSpace final : public QObject
{
    Q_OBJECT

public:
    explicit IngestFreeSpace(QObject *parent = nullptr);

    // The last answer for `path`: none for an empty path, one not answered yet, or one the file
    // system could not tell.
    std::optional<qint64> value(const QString &path);

    // The bytes available to the user on the volume holding `path` (any folder on it); none
    // when it cannot be told. Blocks.
    static std::optional<qint64> ask(const QString &path);

Q_SIGNALS:
    void changed();

private:
    struct Answer
    {
        std::optional<qint64> bytes;
        QDateTime time;
    };
    QHash<QString, Answer> m_answers;
    QSet<QString> m_asking;
};
