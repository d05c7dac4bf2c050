// External editors: which are installed, and the rating and label written into a JPEG before
// one opens it.
//
//   editors
//       The installed editors among the session's desktop entries, in the order they are
//       offered: {"editors":[{"name","display","path"}]}.
//   editorxmp FILE --rating N [--label TEXT]
//       Writes rating N and the label (none without --label) into the JPEG's own XMP as a send
//       to an editor does: {"done":N}, the number of jobs handled.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "upload/EditorApp.h"
#include "upload/EditorJPEGMarks.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrent>

namespace {

int editorsCommand(const QStringList &)
{
    QJsonArray editors;
    const QList<EditorApp> installed = EditorApp::installed();
    for (const EditorApp &editor : installed) {
        editors.append(QJsonObject { { QStringLiteral("name"), editor.name },
            { QStringLiteral("display"), editor.displayName() },
            { QStringLiteral("path"), editor.url } });
    }
    printJson(QJsonObject { { QStringLiteral("editors"), editors } });
    return 0;
}

int editorXMPCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--rating"), QStringLiteral("--label") };
    const QStringList files = positionalArguments(arguments, valued);
    bool ratingOk = false;
    const int rating = optionValue(arguments, QStringLiteral("--rating")).toInt(&ratingOk);
    if (files.size() != 1 || !ratingOk)
        return fail(QStringLiteral("usage: editorxmp FILE --rating N [--label TEXT]"));
    EditorJPEGJob job { absolutePath(files.first()), rating, std::nullopt };
    if (hasFlag(arguments, QStringLiteral("--label")))
        job.label = optionValue(arguments, QStringLiteral("--label"));
    // As in a send: on a worker thread.
    int done = 0;
    QtConcurrent::run([job, &done] {
        writeEditorJPEGMarks({ job }, [&done](int handled) { done = handled; });
    }).waitForFinished();
    printJson(QJsonObject { { QStringLiteral("done"), done } });
    return 0;
}

const bool registered
    = registerProbeCommand(QStringLiteral("editors"), QStringLiteral("editors"), &editorsCommand)
    && registerProbeCommand(QStringLiteral("editorxmp"),
        QStringLiteral("editorxmp FILE --rating N [--label TEXT]"), &editorXMPCommand);

} // namespace
