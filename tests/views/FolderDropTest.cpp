// Dropping on the application's folders: which folders a drag is offered to, the hold over a
// folder, moving or copying by file system and Alt, and what happens to dropped photos, other
// files and files from elsewhere.

#include "ViewsTestSupport.h"

#include "fileops/DragState.h"
#include "support/Tools.h"

#include "fileops/DragOut.h"
#include "model/OpProgress.h"
#include "model/Toast.h"
#include "navigation/FolderCoverCache.h"
#include "views/folders/DropBadge.h"
#include "views/folders/FolderCell.h"
#include "views/folders/FolderDropTarget.h"
#include "views/folders/FolderGridView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUrl>

#include <sys/stat.h>

namespace {

// Gives the number of the file system that holds the path; two paths with different numbers are on
// different file systems. A path that cannot be read records a test failure but does not stop the
// test, and the zeroed status then yields 0.
dev_t deviceOf(const QString &path)
{
    struct stat status
    {
    };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_dev;
}

class FolderDrop : public ViewsTest
{
protected:
    // The base class is set up first, then the two sibling folders are made inside the temporary
    // folder: `src` as the source and `Clientes` as the destination. Both are on one file system,
    // which is what makes a plain drop between them a move.
    void SetUp() override
    {
        ViewsTest::SetUp();
        QDir(m_dir.path()).mkpath(QStringLiteral("src"));
        QDir(m_dir.path()).mkpath(QStringLiteral("Clientes"));
        m_src = m_dir.filePath(QStringLiteral("src"));
        m_clients = m_dir.filePath(QStringLiteral("Clientes"));
    }

    // Writes the named files into `src` and builds one photo from them. The first name becomes the
    // photo's main file and the last its preview, so { P.NEF, P.JPG } gives P.NEF as main, P.JPG
    // as preview and src/P.xmp as sidecar. The list must not be empty. The sidecar is only a path
    // here; a test that needs the file writes it itself.
    std::shared_ptr<Photo> photoOf(const QStringList &names)
    {
        ScannedItem item;
        for (const QString &name : names)
            item.files.append(m_dir.write(QStringLiteral("src/") + name, "data"));
        item.url = item.files.first();
        item.previewURL = item.files.last();
        item.sidecarURL = QFileInfo(item.url).path() + QLatin1Char('/')
            + QFileInfo(item.url).completeBaseName() + QStringLiteral(".xmp");
        item.badge = QStringLiteral("JPG");
        return Photo::make(item);
    }

    // Reads the folder from disk on each call, so it can be polled while files are being moved.
    // Hidden files are left out by the filter, and the names come sorted, so they can be compared
    // with a fixed list.
    static QStringList namesIn(const QString &folder)
    {
        // The folder's marks file aside.
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    QString m_src;
    QString m_clients;
};

} // namespace

TEST_F(FolderDrop, OfferedOnlyToTheApplicationsOwnDrags)
{
    // The open folder is `src`, so the rows with `openFolder` drop onto the very folder being
    // browsed. That is refused in folder mode, but offered in tree and results modes.
    m_state->setFolder(m_src);
    const struct
    {
        bool photos;
        bool file;
        BrowseMode mode;
        bool openFolder;
        bool offered;
    } cases[] = {
        { false, false, BrowseMode::folder, false, false }, // from the file manager
        { true, false, BrowseMode::folder, false, true },
        { false, true, BrowseMode::folder, false, true },
        { true, false, BrowseMode::folder, true, false }, // the open folder itself
        { false, true, BrowseMode::folder, true, false },
        { true, false, BrowseMode::tree, true, true },
        { true, false, BrowseMode::results, true, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.photos << c.file << int(c.mode) << c.openFolder);
        // Both drag marks are set on every pass, also to false or empty, so nothing is left over
        // from the row before.
        m_state->drag().setInternalDrag(c.photos);
        m_state->drag().setDraggingFile(
            c.file ? std::optional(m_src + QStringLiteral("/a.pdf")) : std::nullopt);
        m_state->setBrowseMode(c.mode);
        // The open folder is recognised also when spelled with a trailing separator.
        const QString folder = c.openFolder ? m_src + QStringLiteral("/") : m_clients;
        EXPECT_EQ(FolderDropTarget::offers(*m_state, folder), c.offered);
        // A new target for each row starts with no highlighted folder, so the result comes from
        // this `dragOver` alone. It has to agree with what `offers` answered.
        FolderDropTarget target(*m_state);
        target.dragOver(folder);
        EXPECT_EQ(target.targeted().has_value(), c.offered);
    }
}

TEST_F(FolderDrop, HoldRunsOnceAfterAnUninterruptedRest)
{
    m_state->drag().setInternalDrag(true);
    FolderDropTarget target(*m_state);
    EXPECT_EQ(target.holdTime(), std::chrono::milliseconds(900));
    // The real hold of 900 ms is checked above and then cut to 40 ms to keep the test short.
    target.setHoldTime(std::chrono::milliseconds(40));
    int held = 0;
    const auto hold = [&held] { ++held; };

    // Leaving before the time cancels it.
    target.dragOver(m_clients, hold);
    EXPECT_TRUE(target.holding());
    target.dragLeft();
    EXPECT_FALSE(target.holding());
    EXPECT_FALSE(target.targeted());

    // Moving to another folder starts again; moving within the folder keeps the wait.
    target.dragOver(m_src + QStringLiteral("/otra"), hold);
    // The wait begun for the first folder is dropped here and a new one starts for this folder. If
    // both ran, the count below could reach 2.
    target.dragOver(m_clients, hold);
    EXPECT_EQ(target.targeted(), m_clients);
    // Drag moves arrive repeatedly while the pointer rests on a folder. If each one restarted the
    // wait, a slightly moving hand would never complete the hold.
    target.dragOver(m_clients, hold);
    EXPECT_TRUE(target.holding());
    ASSERT_TRUE(waitUntil([&] { return held > 0; }));
    EXPECT_EQ(held, 1);
    EXPECT_FALSE(target.holding()); // once only

    // A folder never offered the drop never holds.
    m_state->drag().setInternalDrag(false);
    // With no internal drag the folder is not offered, so passing a hold action is not enough to
    // start the wait.
    target.dragOver(m_src, hold);
    EXPECT_FALSE(target.holding());
    // Nor does a drop.
    m_state->drag().setInternalDrag(true);
    target.dragOver(m_clients, hold);
    EXPECT_TRUE(target.holding());
    // The drop carries no files, yet it still ends the wait and the highlight. That clean-up must
    // not depend on whether anything was dropped.
    target.drop({}, m_clients, Qt::NoModifier);
    EXPECT_FALSE(target.holding());
    EXPECT_FALSE(target.targeted());
    EXPECT_EQ(held, 1);
}

TEST_F(FolderDrop, MovesWithinAFileSystemCopiesAcrossOrWithAlt)
{
    const QString file = m_dir.write(QStringLiteral("src/informe.pdf"), "x");
    m_state->drag().setDraggingFile(file);
    // A folder of another file system (the kernel's), checked to be one.
    const QString elsewhere = QStringLiteral("/proc");
    // If both folders were on the same file system, the copy expected for `elsewhere` would test
    // nothing, so the test stops here.
    ASSERT_NE(deviceOf(elsewhere), deviceOf(m_clients));
    const struct
    {
        QString folder;
        Qt::KeyboardModifiers modifiers;
        bool move;
    } cases[] = {
        { m_clients, Qt::NoModifier, true },
        { m_clients, Qt::AltModifier, false },
        { m_clients, Qt::ShiftModifier, true },
        { elsewhere, Qt::NoModifier, false },
        { m_dir.filePath(QStringLiteral("no-existe")), Qt::NoModifier, false },
    };
    // Alt turns a move into a copy, while Shift leaves the move as it is. A destination that does
    // not exist gives a copy, the choice that leaves the source in place.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(DragOut::dropShouldMove(*m_state, c.folder, c.modifiers), c.move);
    }
    EXPECT_EQ(DropBadge::text(true), QStringLiteral("Mover aquí"));
    EXPECT_EQ(DropBadge::text(false), QStringLiteral("Copiar aquí"));
    EXPECT_EQ(DropBadge::text(*m_state, m_clients), QStringLiteral("Mover aquí"));
    EXPECT_EQ(DropBadge::text(*m_state, elsewhere), QStringLiteral("Copiar aquí"));

    // Without a dragged file the selected photos' folder decides, then the open folder.
    m_state->drag().setDraggingFile(std::nullopt);
    // No file is dragged, no photo is selected and no folder is open, so there is no source to
    // compare with the destination and the answer is to copy. Opening `src` supplies one on the
    // same file system, and the answer turns into a move.
    EXPECT_FALSE(DragOut::dropShouldMove(*m_state, m_clients, Qt::NoModifier));
    m_state->setFolder(m_src);
    EXPECT_TRUE(DragOut::dropShouldMove(*m_state, m_clients, Qt::NoModifier));
}

TEST_F(FolderDrop, DroppedPhotosTravelWhole)
{
    const std::shared_ptr<Photo> pair
        = photoOf({ QStringLiteral("P.NEF"), QStringLiteral("P.JPG") });
    const std::shared_ptr<Photo> other = photoOf({ QStringLiteral("Q.JPG") });
    // Written at the path `photoOf` gave as the pair's sidecar, so that it has a real file to take
    // along.
    m_dir.write(QStringLiteral("src/P.xmp"), "<x/>");
    load({ pair, other });
    m_state->setFolder(m_src);
    m_state->setSelection({ pair->id() });

    // Files the folder does not list are refused, and the drag is over.
    m_state->drag().setInternalDrag(true);
    // This path is in the open folder but belongs to no loaded photo. Being in the right folder is
    // not enough to be accepted.
    EXPECT_FALSE(DragOut::dropOnFolder(
        *m_state, { m_dir.filePath(QStringLiteral("src/Z.JPG")) }, m_clients, Qt::NoModifier));
    EXPECT_FALSE(m_state->drag().internalDrag());

    // The JPEG alone dropped: the whole photo moves, RAW and sidecar with it.
    m_state->drag().setInternalDrag(true);
    // The last file of the pair is P.JPG. Naming that one file must bring P.NEF and P.xmp too, or
    // the photo would be split between two folders.
    ASSERT_TRUE(
        DragOut::dropOnFolder(*m_state, { pair->files().last() }, m_clients, Qt::NoModifier));
    EXPECT_FALSE(m_state->drag().internalDrag());
    // An accepted drop does not mean the files have arrived. The lack of progress alone could also
    // be the moment before the work starts, so the wait also needs `src` to be down to the one
    // photo that was not dropped.
    ASSERT_TRUE(
        waitUntil([&] { return !m_state->progress() && namesIn(m_src).size() == 1; }, 20000));
    EXPECT_EQ(namesIn(m_clients),
        (QStringList {
            QStringLiteral("P.JPG"), QStringLiteral("P.NEF"), QStringLiteral("P.xmp") }));
    EXPECT_EQ(namesIn(m_src), QStringList { QStringLiteral("Q.JPG") });
}

TEST_F(FolderDrop, DroppedPhotosWithAltAreCopiedAndRefusedWhileBusy)
{
    const std::shared_ptr<Photo> photo = photoOf({ QStringLiteral("Q.JPG") });
    load({ photo });
    m_state->setFolder(m_src);
    // Any running operation, here a made-up one at 0 of 1, makes the drop refused. Clearing it
    // lets the same drop through.
    m_state->setProgress(OpProgress { QStringLiteral("Copiando"), 0, 1 });
    m_state->drag().setInternalDrag(true);
    EXPECT_FALSE(DragOut::dropOnFolder(*m_state, { photo->url() }, m_clients, Qt::NoModifier));
    m_state->setProgress(std::nullopt);
    m_state->drag().setInternalDrag(true);
    ASSERT_TRUE(DragOut::dropOnFolder(*m_state, { photo->url() }, m_clients, Qt::AltModifier));
    // The file has to appear in the destination as well, since progress may be empty before the
    // copy begins.
    ASSERT_TRUE(
        waitUntil([&] { return !m_state->progress() && !namesIn(m_clients).isEmpty(); }, 20000));
    EXPECT_EQ(namesIn(m_clients), QStringList { QStringLiteral("Q.JPG") });
    // The source keeps its file although both folders share a file system, where a drop without
    // Alt would move it.
    EXPECT_EQ(namesIn(m_src), QStringList { QStringLiteral("Q.JPG") });
}

TEST_F(FolderDrop, DroppedOtherFileIsMovedUnderAFreeName)
{
    const QString report = m_dir.write(QStringLiteral("src/informe.pdf"), "nuevo");
    const QString notes = m_dir.write(QStringLiteral("src/notas.txt"), "n");
    // The destination already holds a file of the same name, so the move has to find another one
    // for the arriving file.
    m_dir.write(QStringLiteral("Clientes/informe.pdf"), "viejo");
    m_state->setFolder(m_src);
    // Only files in this list are accepted as other files from the open folder.
    m_state->setOtherFiles({ report, notes });

    // Files the folder does not list are refused.
    m_state->drag().setDraggingFile(report);
    EXPECT_FALSE(DragOut::dropOnFolder(
        *m_state, { m_dir.filePath(QStringLiteral("otro.pdf")) }, m_clients, Qt::NoModifier));
    // A refused drop also ends the drag; a path left here would make later drags look like the
    // application's own.
    EXPECT_FALSE(m_state->drag().draggingFile());

    m_state->drag().setDraggingFile(report);
    ASSERT_TRUE(DragOut::dropOnFolder(*m_state, { report }, m_clients, Qt::NoModifier));
    EXPECT_FALSE(m_state->drag().draggingFile());
    // The message is used as the sign that the move has ended, so the folders are read only after
    // it appears.
    ASSERT_TRUE(waitUntil([&] { return m_state->toast().has_value(); }));
    EXPECT_EQ(m_state->toast()->message, QStringLiteral("1 archivo movido a «Clientes»"));
    // The name already taken stays and the new file becomes "informe 2.pdf"; neither replaces the
    // other. The space sorts before the dot, hence this order.
    EXPECT_EQ(namesIn(m_clients),
        (QStringList { QStringLiteral("informe 2.pdf"), QStringLiteral("informe.pdf") }));
    EXPECT_EQ(namesIn(m_src), QStringList { QStringLiteral("notas.txt") });
}

TEST_F(FolderDrop, FilesFromElsewhereOpenTheirLocation)
{
    const QString file = m_dir.write(QStringLiteral("Clientes/carta.pdf"), "x");
    const QString folder = m_dir.filePath(QStringLiteral("src"));
    const struct
    {
        QString dropped;
        QString opened;
    } cases[] = {
        { folder, folder }, // a folder opens itself, not the folder dropped on
        { file, m_clients }, // a file opens its folder
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dropped.toStdString());
        QSignalSpy changed(m_state.get(), &AppState::folderChanged);
        // No drag mark is set, so the drop counts as coming from outside. The destination does not
        // even exist, which shows that the folder opened depends only on the dropped path.
        EXPECT_TRUE(DragOut::dropOnFolder(
            *m_state, { c.dropped }, m_dir.filePath(QStringLiteral("nada")), Qt::NoModifier));
        ASSERT_TRUE(waitUntil([&] { return m_state->folder() == c.opened; }));
    }
    // With no paths there is no location to open, so the drop is refused.
    EXPECT_FALSE(DragOut::dropOnFolder(*m_state, {}, m_clients, Qt::NoModifier));
}

TEST_F(FolderDrop, FolderTilesHighlightAndTakeTheDrop)
{
    const QString report = m_dir.write(QStringLiteral("src/informe.pdf"), "x");
    m_state->setFolder(m_src);
    // The single subfolder becomes the one tile that the drag events are aimed at.
    m_state->setSubfolders({ m_clients });
    m_state->setOtherFiles({ report });
    FolderGridView view(*m_state);
    view.resize(600, 400);
    view.show();
    ASSERT_EQ(view.folderTileCount(), 1);
    // The tile's rectangle is in the coordinates of the whole scrolled content, while the events
    // go to the viewport, so the scroll offset is taken off.
    const QPoint onTile
        = view.tileRect(0).center().toPoint() - QPoint(0, view.verticalScrollBar()->value());
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(report) });

    // A drag from outside over the tile is not highlighted.
    QDragEnterEvent outside(onTile, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The data names the same file as the accepted drag below. Only the state's drag mark differs,
    // so the mark and not the URLs decides the highlight.
    QCoreApplication::sendEvent(view.viewport(), &outside);
    EXPECT_FALSE(view.dropTarget()->targeted());
    // Ends the first drag, so the next enter event starts from a view with nothing under way.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view.viewport(), &leave);

    // The grid's other file is, and dropped there it moves into the folder.
    m_state->drag().setDraggingFile(report);
    QDragEnterEvent enter(onTile, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(view.dropTarget()->targeted(), m_clients);
    EXPECT_FALSE(view.dropTarget()->holding()); // tiles have no hold action
    // The event proposes a copy and holds no modifiers. The file is moved all the same, because
    // the application decides by file system and Alt rather than by the proposed action.
    QDropEvent drop(QPointF(onTile), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(view.dropTarget()->targeted());
    ASSERT_TRUE(
        waitUntil([&] { return QFile::exists(m_clients + QStringLiteral("/informe.pdf")); }));
    // The source being gone tells a move from a copy.
    EXPECT_FALSE(QFile::exists(report));
}

TEST_F(FolderDrop, ProbeSaysWhetherADropMoves)
{
    const QString file = m_dir.write(QStringLiteral("src/informe.pdf"), "x");
    ASSERT_NE(deviceOf(QStringLiteral("/proc")), deviceOf(m_clients));
    const struct
    {
        QString to;
        bool move;
    } cases[] = { { m_clients, true }, { QStringLiteral("/proc"), false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to.toStdString());
        // The probe gets a configuration folder inside the temporary one, which keeps it away from
        // the user's own settings.
        const ToolResult result = runProbe({ QStringLiteral("dropmove"), file, c.to },
            { QStringLiteral("XDG_CONFIG_HOME=") + m_dir.filePath(QStringLiteral("config")) });
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        const QJsonObject answer = QJsonDocument::fromJson(result.out).object();
        // A missing key would read as false and pass for the copy expected with /proc, so its
        // presence is checked first.
        ASSERT_TRUE(answer.contains(QStringLiteral("move"))) << result.out.toStdString();
        EXPECT_EQ(answer.value(QStringLiteral("move")).toBool(), c.move);
    }
}

TEST_F(FolderDrop, AFolderTileCountsWhatWasDroppedOnItOnceTheRunEnds)
{
    for (const char *name : { "A.JPG", "B.JPG", "C.JPG" })
        m_dir.write(QStringLiteral("Clientes/") + QLatin1String(name), "data");
    const std::shared_ptr<Photo> photo = photoOf({ QStringLiteral("Q.JPG") });
    load({ photo });
    m_state->setFolder(m_src);
    m_state->setSubfolders({ m_clients });
    FolderGridView view(*m_state);
    view.resize(600, 400);
    view.show();
    ASSERT_EQ(view.folderTileCount(), 1);
    // Asks the view for the counts on each call, so the waits below see the text change as soon as
    // the counts do.
    const auto tileText
        = [&] { return FolderCell::countText(view.folderCounts()->counts(m_clients)); };
    // The first count has to be on the tile before the drop. Otherwise a count made for the first
    // time afterwards would also give 4, and no update would have been shown.
    ASSERT_TRUE(waitUntil([&] { return tileText() == QStringLiteral("3 imágenes"); }, 20000))
        << tileText().toStdString();

    // The photo dropped on the tile, copied with Alt.
    const QPoint onTile
        = view.tileRect(0).center().toPoint() - QPoint(0, view.verticalScrollBar()->value());
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(photo->url()) });
    // Marks the drag as the application's own; without it the tile would not be offered the drop.
    m_state->drag().setInternalDrag(true);
    QDragEnterEvent enter(onTile, Qt::CopyAction, &data, Qt::LeftButton, Qt::AltModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    ASSERT_EQ(view.dropTarget()->targeted(), m_clients);
    // Alt is part of the drop event itself, not only of the enter event, because the choice
    // between copy and move is made at the drop.
    QDropEvent drop(QPointF(onTile), Qt::CopyAction, &data, Qt::LeftButton, Qt::AltModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    ASSERT_TRUE(drop.isAccepted());
    // First the disk: the three files written above and Q.JPG make 4. The tile is checked after
    // that, so a failure there points to the count and not to the copy.
    ASSERT_TRUE(
        waitUntil([&] { return !m_state->progress() && namesIn(m_clients).size() == 4; }, 20000));
    EXPECT_TRUE(waitUntil([&] { return tileText() == QStringLiteral("4 imágenes"); }, 20000))
        << tileText().toStdString();
}
