#pragma once

#include "model/LoadToken.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Runs the quick search's walks over the disk. The state makes one, idle: no walk, no
// completion, no root, empty text.
class QuickFinder final
{
public:
    const std::shared_ptr<LoadToken> &walkToken() const { return m_walkToken; }
    void setWalkToken(std::shared_ptr<LoadToken> token) { m_walkToken = std::move(token); }
    const std::function<void(const QStringList &)> &completion() const { return m_completion; }
    void setCompletion(std::function<void(const QStringList &)> completion)
    {
        m_completion = std::move(completion);
    }
    const std::optional<QString> &root() const { return m_root; }
    void setRoot(std::optional<QString> root) { m_root = std::move(root); }
    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

private:
    std::shared_ptr<LoadToken> m_walkToken;
    std::function<void(const QStringList &)> m_completion;
    std::optional<QString> m_root;
    QString m_text;
};
