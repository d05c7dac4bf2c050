#include "upload/EditorApp.h"

#include "platform/prefs/Preferences.h"

QList<EditorApp> EditorApp::installed()
{
    return {};
}

void EditorApp::rescan() { }

std::optional<EditorApp> EditorApp::lastUsed()
{
    const std::optional<QString> last = Preferences::shared().string(QStringLiteral("sendTo.last"));
    if (!last)
        return std::nullopt;
    const QList<EditorApp> editors = installed();
    for (const EditorApp &editor : editors) {
        if (editor.url == *last)
            return editor;
    }
    return std::nullopt;
}
