#include "naming/FolderNames.h"

#include "platform/files/FileNames.h"

#include <dirent.h>

QString FolderNames::key(const QString &name)
{
    return FileNames::toCaseFolded(name);
}

bool FolderNames::contains(const QString &folder, const QString &name)
{
    return names(folder).contains(key(name));
}

QStringList FolderNames::entries(const QString &folder, const QString &name)
{
    return names(folder).value(key(name));
}

void FolderNames::add(const QString &folder, const QString &name)
{
    QStringList &spelled = names(folder)[key(name)];
    if (!spelled.contains(name))
        spelled.append(name);
}

void FolderNames::remove(const QString &folder, const QString &name)
{
    Names &folderNames = names(folder);
    const auto found = folderNames.find(key(name));
    if (found == folderNames.end())
        return;
    found->removeAll(name);
    if (found->isEmpty())
        folderNames.erase(found);
}

FolderNames::Names &FolderNames::names(const QString &folder)
{
    auto found = m_folders.find(folder);
    if (found != m_folders.end())
        return *found;
    Names listed;
    if (DIR *dir = ::opendir(FileNames::encode(folder).constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QString name = FileNames::decode(entry->d_name);
            if (name != QLatin1String(".") && name != QLatin1String(".."))
                listed[key(name)].append(name);
        }
        ::closedir(dir);
    }
    return *m_folders.insert(folder, listed);
}
