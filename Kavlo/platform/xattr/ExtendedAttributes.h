#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Extended attributes of files, in the "user." namespace: callers name an attribute as the
// desktop platform did ("com.morvek.kavlo.marks") and the prefix is added here. File systems
// without user attributes (FAT memory cards, some network mounts) answer NotSupported, which
// callers treat like a missing attribute.
//
// Attributes are those of the entry named by the path itself: a symbolic link is never followed
// (what it points to may lie anywhere). Linux keeps no user attributes on links: reading one
// finds no attribute, changing one answers NotSupported.
class ExtendedAttributes final
{
public:
    enum class Status {
        Ok,
        NoAttribute, // the file has no attribute of that name
        NotSupported, // the file system keeps no user attributes
        Error, // anything else: no file, no permission, a value too large...
    };

    struct Value
    {
        Status status = Status::Error;
        QByteArray data;
        int error = 0; // errno for Status::Error

        bool isOk() const { return status == Status::Ok; }
    };

    struct Names
    {
        Status status = Status::Error;
        QStringList names; // without the "user." prefix
        int error = 0;
    };

    ExtendedAttributes() = delete;

    static QByteArray systemName(const QString &name); // "user." + name

    static Value get(const QString &path, const QString &name);
    static Status set(
        const QString &path, const QString &name, const QByteArray &value, int *error = nullptr);
    static Status remove(const QString &path, const QString &name, int *error = nullptr);
    static Names list(const QString &path);

    // Copies every "user." attribute of one file onto another (used when a file is rewritten
    // through a temporary file).
    static void copyAll(const QString &from, const QString &to);
};
