// Whether a drop of photos on a folder moves or copies them: the folder the photos come from
// against the folder they are dropped on.

#include "FileOpsTestSupport.h"

#include "fileops/DragOut.h"
#include "fileops/DragState.h"
#include "support/TempDir.h"

#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/files/FileNames.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

dev_t deviceOf(const QString &path)
{
    struct stat status
    {
    };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_dev;
}

class DropDecision : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        QDir(m_dir.path()).mkpath(QStringLiteral("src"));
        QDir(m_dir.path()).mkpath(QStringLiteral("Clientes"));
        m_clients = m_dir.filePath(QStringLiteral("Clientes"));
    }
    void TearDown() override
    {
        m_state.reset();
        flushMarkWrites();
    }
    std::shared_ptr<Photo> photoOf(const QString &name)
    {
        ScannedItem item;
        item.files.append(m_dir.write(QStringLiteral("src/") + name, "data"));
        item.url = item.files.first();
        item.previewURL = item.url;
        item.sidecarURL = m_dir.filePath(
            QStringLiteral("src/") + QFileInfo(name).completeBaseName() + QStringLiteral(".xmp"));
        item.badge = QStringLiteral("JPG");
        return Photo::make(item);
    }

    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    QString m_clients;
};

} // namespace

// With the selection hidden by the filter, the current photo's folder is where the drag comes
// from, not the open folder: here the open folder lies on another file system (the kernel's)
// than the photo and the folder it is dropped on.
TEST_F(DropDecision, AHiddenSelectionLeavesTheCurrentPhotoToDecide)
{
    const QString elsewhere = QStringLiteral("/proc");
    ASSERT_NE(deviceOf(elsewhere), deviceOf(m_clients));
    const std::shared_ptr<Photo> shown = photoOf(QStringLiteral("A.JPG"));
    const std::shared_ptr<Photo> hidden = photoOf(QStringLiteral("B.JPG"));
    m_state->setPhotos({ shown, hidden });
    m_state->setVisible({ shown });
    m_state->setCurrentIndex(0);
    m_state->setFolder(elsewhere);
    m_state->setSelection({ hidden->id() });
    m_state->drag().setInternalDrag(true);
    ASSERT_TRUE(m_state->selectedPhotos().isEmpty());
    ASSERT_EQ(m_state->current(), shown);

    EXPECT_TRUE(DragOut::dropShouldMove(*m_state, m_clients, Qt::NoModifier));
    EXPECT_FALSE(DragOut::dropShouldMove(*m_state, elsewhere, Qt::NoModifier));
    EXPECT_FALSE(DragOut::dropShouldMove(*m_state, m_clients, Qt::AltModifier));

    // Without a current photo the open folder decides.
    m_state->setVisible({});
    ASSERT_FALSE(m_state->current());
    EXPECT_FALSE(DragOut::dropShouldMove(*m_state, m_clients, Qt::NoModifier));
}

// Folders whose names hold bytes that are no UTF-8 lie on their disk like any other: a drop
// between two of them on one disk moves.
TEST_F(DropDecision, FoldersNamedInOtherBytesAreOnTheirDisk)
{
    const QByteArray root = QFile::encodeName(m_dir.path());
    for (const QByteArray &name : { QByteArray("Boda\xff"), QByteArray("Cliente\xe9") })
        ASSERT_EQ(::mkdir(QByteArray(root + '/' + name).constData(), 0777), 0);
    const QString from = FileNames::decode(QByteArray(root + "/Boda\xff"));
    const QString to = FileNames::decode(QByteArray(root + "/Cliente\xe9"));
    m_state->setFolder(from);
    m_state->drag().setInternalDrag(true);
    // The open folder decides where the drag comes from.
    ASSERT_FALSE(m_state->current());
    EXPECT_TRUE(DragOut::dropShouldMove(*m_state, to, Qt::NoModifier));
    EXPECT_TRUE(DragOut::dropShouldMove(*m_state, m_clients, Qt::NoModifier));
    m_state->setFolder(m_clients);
    EXPECT_TRUE(DragOut::dropShouldMove(*m_state, to, Qt::NoModifier));
    EXPECT_FALSE(DragOut::dropShouldMove(*m_state, to, Qt::AltModifier));
}
