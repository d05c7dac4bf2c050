#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The names of folders' entries without regard to letter case, each folder listed once on first
// use: what tells whether a name is taken where Linux keeps letter case and the user does not
// (IMG_1.JPG takes img_1.jpg). Reads the file system on the calling thread.
class FolderNames final
{
public:
    // Whether the folder holds an entry of that name in any letter case.
    bool contains(const QString &folder, const QString &name);
    // The folder's entries of that name in any letter case, as they are spelled.
    QStringList entries(const QString &folder, const QString &name);
    // Counts a name as taken from now on.
    void add(const QString &folder, const QString &name);
    // Counts a name added by add() as free again.
    void remove(const QString &folder, const QString &name);

    // The key a name is compared by: case-folded, the bytes of a name that is not UTF-8 kept.
    static QString key(const QString &name);

private:
    using Names = QHash<QString, QStringList>;
    Names &names(const QString &folder);

    QHash<QString, Names> m_folders;
};
