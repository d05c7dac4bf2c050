#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One application as the desktop knows it: the "[Desktop Entry]" group of a freedesktop
// ".desktop" file. It says how the application is named, which file types it opens and how it is
// started; start() runs it with an argument list built from its Exec line field by field, never
// through a shell.
struct DesktopEntry
{
    // The file, and its desktop file ID ("org.gimp.GIMP.desktop"; a file in a subfolder
    // "kde/okular.desktop" is "kde-okular.desktop").
    QString path;
    QString id;
    QString type;
    // Name[es_ES], else Name[es], else Name.
    QString name;
    QString exec;
    QString tryExec;
    QString icon;
    QString workingDirectory;
    QStringList mimeTypes;
    bool noDisplay = false;
    bool hidden = false;
    bool terminal = false;

    // Reads a desktop file (at most 1 MiB); nothing when it cannot be read or has no
    // "[Desktop Entry]" group.
    static std::optional<DesktopEntry> read(const QString &path, const QString &id);
    static std::optional<DesktopEntry> parse(
        const QByteArray &text, const QString &path, const QString &id);

    // An application that can be offered for opening files: of type Application, not hidden,
    // not run in a terminal, with an Exec line whose program (and TryExec) can be found.
    bool canOpenFiles() const;

    // The Exec line split into arguments by its quoting rules (double quotes, with \", \`,
    // \$ and \\ inside them); nothing for a line with an unclosed quote or no program.
    static std::optional<QStringList> splitExec(const QString &exec);
    // The command lines that open `files`: one for all of them when the line takes a list
    // (%F, %U), else one per file (%f, %u, or no file field: the file is added at the end).
    // Field codes: %f %F paths, %u %U file URLs, %i the icon, %c the name, %k the desktop file,
    // %% a percent sign; the deprecated and unknown ones are dropped. Empty for a line that
    // cannot be split.
    QList<QStringList> commandLines(const QStringList &files) const;

    // Starts the application on the files, detached, without a shell. On failure, the reason.
    std::optional<QString> start(const QStringList &files) const;
};
