// The "Copiar a" and "Mover a" menus: their fixed entries, the recent destinations that are
// folders (found off the main thread, so a disk that does not answer never stops the window),
// and what the entries hand to the state.

#include "GridTestSupport.h"
#include "MenuTestSupport.h"

#include "fileops/DestinationCheck.h"
#include "fileops/FileOpKind.h"
#include "fileops/FileOpsState.h"
#include "model/AppState.h"
#include "views/menus/DestinationMenuContent.h"

#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>

namespace {

class DestinationMenuTest : public ViewsTest
{
protected:
    QStringList fill(FileOpKind kind = FileOpKind::copy)
    {
        QMenu menu;
        DestinationMenuContent::fill(menu, *m_state, kind, std::nullopt);
        return menuLines(menu);
    }

    bool checksDone(const QStringList &paths)
    {
        DestinationCheck &check = DestinationCheck::of(*m_state);
        return std::none_of(paths.cbegin(), paths.cend(),
            [&](const QString &path) { return check.isChecking(path); });
    }
};

const QStringList kFixed
    = { QStringLiteral("Elegir carpeta…"), QStringLiteral("Nueva subcarpeta aquí…") };

} // namespace

TEST_F(DestinationMenuTest, RecentDestinationsThatAreFoldersUnderTheirParentsNames)
{
    TempDir dir;
    const QString bodas = dir.mkdir(QStringLiteral("2024/Bodas"));
    const QString otras = dir.mkdir(QStringLiteral("2023/Bodas"));
    const QString gone = dir.filePath(QStringLiteral("Borrada"));
    const QString file = dir.write(QStringLiteral("un archivo"), "x");
    const QString amp = dir.mkdir(QStringLiteral("Ana & Luis"));
    const QStringList recent = { bodas, gone, file, otras, amp };

    // No destination remembered: the two fixed entries alone.
    EXPECT_EQ(fill(), kFixed);

    m_state->fileOps().setRecentDestinations(recent);
    // The first question starts the checks; the answers come back on the main thread.
    fill();
    ASSERT_TRUE(waitUntil([&] { return checksDone(recent); }));
    const QString root = QFileInfo(dir.path()).fileName();
    const QStringList expected = kFixed
        + QStringList { QStringLiteral("---"), QStringLiteral("== Recientes =="),
              QStringLiteral("Bodas   —   2024"), QStringLiteral("Bodas   —   2023"),
              QStringLiteral("Ana && Luis   —   ") + root };
    EXPECT_EQ(fill(FileOpKind::move), expected);
    EXPECT_EQ(DestinationMenuContent::label(QStringLiteral("/")), QStringLiteral("/   —   /"));

    // A destination that disappears is left out the next time the menu is built.
    ASSERT_TRUE(waitUntil([&] { return checksDone(recent); }));
    QDir(otras).removeRecursively();
    fill();
    ASSERT_TRUE(waitUntil([&] { return checksDone(recent); }));
    EXPECT_EQ(m_state->fileOps().existingRecentDestinations(), (QStringList { bodas, amp }));
}

TEST_F(DestinationMenuTest, ADiskThatDoesNotAnswerNeverHoldsTheMenu)
{
    TempDir dir;
    const QString local = dir.mkdir(QStringLiteral("Local"));
    const QString network = dir.mkdir(QStringLiteral("Red"));
    m_state->fileOps().setRecentDestinations({ network, local });
    DestinationCheck &check = DestinationCheck::of(*m_state);
    m_state->fileOps().existingRecentDestinations();
    ASSERT_TRUE(waitUntil([&] { return !check.isChecking(network) && !check.isChecking(local); }));
    EXPECT_EQ(m_state->fileOps().existingRecentDestinations().size(), 2);

    // Now the network folder's check hangs until the test lets it go.
    auto release = std::make_shared<QSemaphore>();
    check.setTest([release, network](const QString &path) {
        if (path == network)
            release->tryAcquire(1, 30000);
        return QFileInfo(path).isDir();
    });
    ASSERT_TRUE(waitUntil([&] { return !check.isChecking(network); }));
    // While the check is stuck the menu is built from what is known ...
    QMenu menu;
    DestinationMenuContent::attach(menu, *m_state, FileOpKind::copy, std::nullopt);
    EXPECT_TRUE(check.isChecking(network));
    EXPECT_EQ(menuLines(menu).size(), 6);
    // ... and once it has gone unanswered for a second, without the folder.
    ASSERT_TRUE(
        waitUntil([&] { return m_state->fileOps().existingRecentDestinations().size() == 1; }));
    EXPECT_EQ(m_state->fileOps().existingRecentDestinations(), QStringList { local });
    EXPECT_TRUE(check.isChecking(network));

    // The answer comes: an open menu fills itself again. (On a busy machine the local folder's
    // own check can answer late too and refill the menu first, without the network folder: the
    // menu is looked at until the last answer has refilled it.)
    menu.popup(QPoint(0, 0));
    QSignalSpy changed(&check, &DestinationCheck::changed);
    release->release();
    const QStringList expected = kFixed
        + QStringList { QStringLiteral("---"), QStringLiteral("== Recientes =="),
              DestinationMenuContent::label(network), DestinationMenuContent::label(local) };
    EXPECT_TRUE(waitUntil([&] { return menuLines(menu) == expected; }))
        << menuLines(menu).join(QLatin1Char('|')).toStdString();
    EXPECT_GT(changed.count(), 0);
    menu.close();
    check.setTest({});
}
