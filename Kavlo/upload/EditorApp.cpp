/*
 * Matches desktop entries against a fixed list of editor names and remembers the result for the
 * run. find() searches without touching the cache, installed() fills it on first use and rescan()
 * overwrites it. lastUsed() reads through installed(), so it may trigger the first search itself.
 * The cache has no lock, so its users must stay on one thread.
 */
#include "upload/EditorApp.h"

#include "platform/prefs/Preferences.h"
#include "platform/workspace/DesktopApplications.h"

#include <QFileInfo>
#include <QSet>

namespace {

// The editors found, for the whole run; none until the first search.
std::optional<QList<EditorApp>> &cachedEditors()
{
    static std::optional<QList<EditorApp>> editors;
    return editors;
}

// Expects text already in lower case, since contains() is case-sensitive here. The words match
// anywhere: "desinstal" also catches "desinstalador".
bool isExcluded(const QString &lowerName)
{
    static const QStringList words { QStringLiteral("uninstall"), QStringLiteral("helper"),
        QStringLiteral("desinstal") };
    for (const QString &word : words) {
        if (lowerName.contains(word))
            return true;
    }
    return false;
}

} // namespace

const QStringList &EditorApp::knownNames()
{
    static const QStringList names { QStringLiteral("Lightroom Classic"),
        QStringLiteral("Capture One"), QStringLiteral("Lightroom"), QStringLiteral("Photoshop"),
        QStringLiteral("DxO PhotoLab"), QStringLiteral("Affinity Photo"),
        QStringLiteral("Pixelmator Pro"), QStringLiteral("Luminar"),
        QStringLiteral("ON1 Photo RAW"), QStringLiteral("darktable") };
    return names;
}

QList<EditorApp> EditorApp::find(DesktopApplications &applications)
{
    struct Candidate
    {
        QString path;
        QString name;
        QString lowerName;
        QString lowerFileName;
    };
    QList<Candidate> candidates;
    const QList<DesktopEntry> entries = applications.entries();
    for (const DesktopEntry &entry : entries) {
        const QString fileName = QFileInfo(entry.path).completeBaseName();
        const QString name = entry.name.isEmpty() ? fileName : entry.name;
        Candidate candidate { entry.path, name, name.toLower(), fileName.toLower() };
        // Either name is enough to exclude an entry, so an uninstaller with a harmless display
        // name is still caught by its file name.
        if (isExcluded(candidate.lowerName) || isExcluded(candidate.lowerFileName)
            || !entry.canOpenFiles())
            continue;
        candidates.append(std::move(candidate));
    }

    QList<EditorApp> editors;
    QSet<QString> taken;
    // Known names form the outer loop, so the result follows their order and not that of the
    // desktop entries. "Adobe Lightroom Classic" is taken in the "lightroom classic" pass;
    // "lightroom" matches it again later, but its path is already in `taken`. Two entries with
    // different paths that match one name are both listed.
    for (const QString &known : knownNames()) {
        const QString lowerKnown = known.toLower();
        for (const Candidate &candidate : std::as_const(candidates)) {
            if (!candidate.lowerName.contains(lowerKnown)
                && !candidate.lowerFileName.contains(lowerKnown))
                continue;
            if (taken.contains(candidate.path))
                continue;
            taken.insert(candidate.path);
            editors.append(EditorApp { candidate.path, candidate.name });
        }
    }
    return editors;
}

QList<EditorApp> EditorApp::installed()
{
    std::optional<QList<EditorApp>> &cache = cachedEditors();
    // Tests whether a search was made, not whether it found anything: an empty result is kept too
    // and not searched for again.
    if (!cache)
        cache = find(DesktopApplications::shared());
    // Returned by value, so a later rescan() does not change a list the caller holds.
    return *cache;
}

void EditorApp::rescan()
{
    // Must come before find(), which reads the entries the shared object holds.
    DesktopApplications::shared().reload();
    cachedEditors() = find(DesktopApplications::shared());
}

std::optional<EditorApp> EditorApp::lastUsed()
{
    return lastUsed(Preferences::shared());
}

std::optional<EditorApp> EditorApp::lastUsed(const Preferences &preferences)
{
    const QList<EditorApp> editors = installed();
    if (const std::optional<QString> last = preferences.string(QStringLiteral("sendTo.last"))) {
        for (const EditorApp &editor : editors) {
            // Compares the whole path, so an editor whose desktop file has moved counts as gone
            // and the first one found is used.
            if (editor.url == *last)
                return editor;
        }
    }
    if (editors.isEmpty())
        return std::nullopt;
    return editors.first();
}

QString EditorApp::displayName() const
{
    // Works on a copy because remove() edits in place; the match is case-sensitive.
    return QString(name).remove(QStringLiteral("Adobe "));
}
