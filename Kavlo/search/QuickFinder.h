#pragma once

#include "model/LoadToken.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Finds the photo files below a folder whose name, with the name of their folder, contains every
// word of a typed text: the engine of the quick search with subfolders. There is no desktop
// index to ask here, so it walks the tree itself (hidden entries, package contents and system
// folders skipped, at most 100000 files), off the main thread, and hands the files of the photos
// found (with the other files of their name: the RAW or JPEG, the sidecar) to one completion on
// the main thread. The state owns one; a new search replaces the previous one, and a replaced or
// stopped search delivers nothing.
class QuickFinder final : public QObject
{
    Q_OBJECT

public:
    using Completion = std::function<void(const QStringList &files)>;

    explicit QuickFinder(QObject *parent = nullptr);
    ~QuickFinder() override;

    // Starts a search for `text` below `root`, stopping the previous one. A text without a word
    // (once "*", "?" and '"' are removed) delivers the empty list. Main thread.
    void start(const QString &text, const QString &root, Completion completion);
    // Ends any search; its completion is never called. Main thread.
    void stop();

    // The token of the running walk, the completion waiting for a result, the folder searched
    // and the text as passed in; all empty when idle.
    const std::shared_ptr<LoadToken> &walkToken() const { return m_walkToken; }
    bool hasCompletion() const { return bool(m_completion); }
    const std::optional<QString> &root() const { return m_root; }
    const QString &text() const { return m_text; }

private:
    void walk();
    void deliver(const QStringList &files);

    std::shared_ptr<LoadToken> m_walkToken;
    Completion m_completion;
    std::optional<QString> m_root;
    QString m_text;
    // Raised by every stop: a grouping that began before it delivers nothing.
    quint64 m_generation = 0;
};
