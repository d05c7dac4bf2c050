#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One folder of the sidebar's tree: a standard folder, a favourite, a volume or a subfolder
// below one of them. Its identity is the object's: two nodes of one folder are two rows.
// Subfolders are listed once, off the main thread, when the node is first expanded, and kept
// until a refresh lists them again. Main thread.
class FolderNode final : public QObject
{
    Q_OBJECT

public:
    using Ptr = std::shared_ptr<FolderNode>;
    using List = QList<Ptr>;

    FolderNode(const QString &url, const QString &name, const QString &icon,
        bool isCustomFavorite = false, bool ejectable = false);
    ~FolderNode() override;

    // A subfolder met in a listing: named as the file manager names it, with the folder symbol.
    static Ptr subfolder(const QString &url);

    const QString &url() const { return m_url; }
    const QString &name() const { return m_name; }
    // The symbol name of the row.
    const QString &icon() const { return m_icon; }

    bool ejectable() const { return m_ejectable; }
    void setEjectable(bool ejectable);
    bool isCustomFavorite() const { return m_isCustomFavorite; }
    void setCustomFavorite(bool favorite);
    // The listed subfolders in folder-name order; none when never listed, an empty list when
    // listed and empty or when the listing was refused. Every assignment notifies.
    const std::optional<List> &children() const { return m_children; }
    void setChildren(const std::optional<List> &children);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // The last listing was refused for lack of permission.
    bool accessDenied() const { return m_accessDenied; }
    void setAccessDenied(bool denied);
    // A first listing runs.
    bool isLoading() const { return m_loading; }

    // Collapses an expanded node (keeping its children) or expands a collapsed one and lists it.
    void toggle();
    // First listing: does nothing for a node already listed. `done` runs on the main thread once
    // the node is listed (at once when it already was; after the running listing when one runs).
    // Nothing runs when the node is destroyed first.
    void loadChildren(std::function<void()> done = {});
    // Lists a node already listed again, keeping the nodes of subfolders still there (with their
    // own children and expansion). A node never listed is left alone. `done` as above.
    void refreshChildren(std::function<void()> done = {});

Q_SIGNALS:
    void ejectableChanged();
    void customFavoriteChanged();
    void childrenChanged();
    void expandedChanged();
    void accessDeniedChanged();

private:
    QString m_url;
    QString m_name;
    QString m_icon;
    bool m_ejectable = false;
    bool m_isCustomFavorite = false;
    std::optional<List> m_children;
    bool m_expanded = false;
    bool m_accessDenied = false;
    bool m_loading = false;
    QList<std::function<void()>> m_waiting;
};
