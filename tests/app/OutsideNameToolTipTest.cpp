// Tooltips of the function palette's tiles and of the recent-folders drawer's rows hold names
// from outside (an editor's name, a folder's path): they read as written, whatever "<" or "&"
// they hold.

#include "support/TempDir.h"

#include "app/LauncherTile.h"
#include "app/RecentsDrawer.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// The text a tooltip shows: Qt reads markup into a tooltip that looks like rich text.
QString shownToolTip(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

} // namespace

TEST(OutsideNameToolTip, ATileShowsItsTitleAsWritten)
{
    const QStringList titles = {
        QStringLiteral("A a<b"),
        QStringLiteral("A <b>Foto</b> & co"),
        QStringLiteral("A &lt;i&gt; Studio"),
        QStringLiteral("A Foto & <Vídeo>"),
    };
    for (const QString &title : titles) {
        SCOPED_TRACE(title.toStdString());
        LauncherTile tile(QStringLiteral("arrow.up.forward.app"), QStringLiteral("Enviar a editor"),
            QStringLiteral("Ctrl+Alt+E"));
        tile.setTitle(title);
        tile.setShowHint(true);
        EXPECT_EQ(shownToolTip(tile.toolTip()), title);
        tile.setShowHint(false);
        EXPECT_EQ(shownToolTip(tile.toolTip()), title + QStringLiteral(" (Ctrl+Alt+E)"));
    }
}

TEST(OutsideNameToolTip, ARecentRowShowsItsFolderPathAsWritten)
{
    TempDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(prefs);
    const QStringList folders = {
        dir.filePath(QStringLiteral("a<b")),
        dir.filePath(QStringLiteral("<b>Boda</b> & co")),
        dir.filePath(QStringLiteral("&lt;Fotos&gt;")),
    };
    for (const QString &folder : folders)
        state.addRecentFolder(folder);
    RecentsDrawer drawer(state);
    ASSERT_EQ(drawer.rows().size(), folders.size());
    // Newest first.
    for (int i = 0; i < folders.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shownToolTip(drawer.rows().at(i)->toolTip()), folders.at(folders.size() - 1 - i));
    }
}
