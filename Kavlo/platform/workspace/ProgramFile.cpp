/*
 * Judges whether a path names something that can run, by a chain of tests in which the first one
 * that settles the matter returns. The name is tried before the disk is touched; then come the
 * kind of entry, its leading bytes and the right to execute it. The bytes are read once and serve
 * twice, for the signature test and for the picture or video test at the end. Nothing is kept
 * between calls but constant tables.
 */
#include "platform/workspace/ProgramFile.h"

#include "platform/files/FileNames.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

#include <array>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool hasProgramExtension(const QString &path)
{
    static const QSet<QString> extensions = {
        // Programs, scripts, installers and links of every kind.
        QStringLiteral("app"),
        QStringLiteral("command"),
        QStringLiteral("sh"),
        QStringLiteral("zsh"),
        QStringLiteral("bash"),
        QStringLiteral("csh"),
        QStringLiteral("tool"),
        QStringLiteral("terminal"),
        QStringLiteral("workflow"),
        QStringLiteral("scpt"),
        QStringLiteral("scptd"),
        QStringLiteral("applescript"),
        QStringLiteral("pkg"),
        QStringLiteral("mpkg"),
        QStringLiteral("jar"),
        QStringLiteral("py"),
        QStringLiteral("pl"),
        QStringLiteral("rb"),
        QStringLiteral("php"),
        QStringLiteral("js"),
        QStringLiteral("jxa"),
        QStringLiteral("osax"),
        QStringLiteral("prefpane"),
        QStringLiteral("saver"),
        QStringLiteral("kext"),
        QStringLiteral("dylib"),
        QStringLiteral("bundle"),
        QStringLiteral("plugin"),
        QStringLiteral("action"),
        QStringLiteral("mobileconfig"),
        QStringLiteral("webloc"),
        QStringLiteral("inetloc"),
        QStringLiteral("fileloc"),
        QStringLiteral("url"),
        // The Linux desktop's launchers and packages, and those of Windows.
        QStringLiteral("desktop"),
        QStringLiteral("appimage"),
        QStringLiteral("run"),
        QStringLiteral("flatpak"),
        QStringLiteral("flatpakref"),
        QStringLiteral("snap"),
        QStringLiteral("deb"),
        QStringLiteral("rpm"),
        QStringLiteral("exe"),
        QStringLiteral("msi"),
        QStringLiteral("bat"),
        QStringLiteral("cmd"),
    };
    // Just the part after the last dot counts, lowercased to match the table: "photo.jpg.EXE"
    // gives "exe" and is found.
    return extensions.contains(QFileInfo(path).suffix().toLower());
}

bool startsLikeProgram(const QByteArray &head)
{
    // The ELF literal is split because a hex escape takes in every hex digit that follows:
    // "\x7fELF" in one piece would swallow the "E".
    if (head.startsWith("#!")
        || head.startsWith("\x7f"
                           "ELF"))
        return true;
    // Mach-O, 32 and 64 bits, both byte orders, and universal binaries.
    static const std::array<QByteArray, 6> magics = {
        QByteArray("\xfe\xed\xfa\xce", 4),
        QByteArray("\xfe\xed\xfa\xcf", 4),
        QByteArray("\xca\xfe\xba\xbe", 4),
        QByteArray("\xce\xfa\xed\xfe", 4),
        QByteArray("\xcf\xfa\xed\xfe", 4),
        QByteArray("\xbe\xba\xfe\xca", 4),
    };
    // A file shorter than four bytes matches none of these, since startsWith fails on data shorter
    // than the prefix.
    for (const QByteArray &magic : magics) {
        if (head.startsWith(magic))
            return true;
    }
    return false;
}

} // namespace

bool ProgramFile::isProgram(const QString &path)
{
    // Comes before the directory test on purpose: a folder named "Tool.app" counts as a program, a
    // folder named "Tool" does not.
    if (hasProgramExtension(path))
        return true;
    // Asked by the file's bytes, so that a name that is not UTF-8 is judged by its file too.
    const QByteArray bytes = FileNames::encode(path);
    struct stat status
    {
    };
    // Any failure counts, not just a missing file: a link that leads nowhere or a parent folder
    // that may not be searched also gives true.
    if (::stat(bytes.constData(), &status) != 0)
        return true;
    if (S_ISDIR(status.st_mode))
        return false;
    QFile file;
    QByteArray head;
    // When the file cannot be opened, head stays empty: no signature matches and the execute test
    // below decides next.
    if (FileNames::openForReading(file, path))
        head = file.read(512);
    if (startsLikeProgram(head))
        return true;
    if (::access(bytes.constData(), X_OK) != 0)
        return false;
    const auto isMedia = [](const QMimeType &type) {
        return type.name().startsWith(QLatin1String("image/"))
            || type.name().startsWith(QLatin1String("video/"));
    };
    const QMimeDatabase types;
    // Either test is enough to clear the file: an executable "a.jpg" passes by its name, a PNG
    // without extension by its bytes, while an executable "notes.txt" holding text matches neither
    // and is a program.
    return !isMedia(types.mimeTypeForFile(path, QMimeDatabase::MatchExtension))
        && !isMedia(types.mimeTypeForData(head));
}
