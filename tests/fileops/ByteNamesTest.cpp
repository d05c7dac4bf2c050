// Files and folders whose names hold bytes that are not UTF-8, met by the drag out of the grid
// and by an item dropped on the window: they are found on disk like any other name.

#include "FileOpsTestSupport.h"

#include "fileops/DragOut.h"
#include "fileops/FileOpsState.h"
#include "support/TempDir.h"
#include "views/folders/FolderDropTarget.h"

#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/files/FileNames.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/ProgramFile.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace FileOpsTest;

namespace {

class ByteNames : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_state.reset();
        flushMarkWrites();
    }
    // The path of `bytes` inside the temporary folder, as the application reads it.
    QString pathOf(const QByteArray &bytes) const
    {
        return FileNames::decode(QByteArray(m_root + '/' + bytes));
    }
    QString makeFolder(const QByteArray &bytes) const
    {
        EXPECT_EQ(::mkdir(QByteArray(m_root + '/' + bytes).constData(), 0777), 0) << bytes.data();
        return pathOf(bytes);
    }
    QString makeFile(const QByteArray &bytes) const
    {
        EXPECT_TRUE(writeAtBytes(QByteArray(m_root + '/' + bytes), "data")) << bytes.data();
        return pathOf(bytes);
    }

    TempDir m_dir;
    QByteArray m_root = QFile::encodeName(m_dir.path());
    Preferences m_prefs { m_dir.filePath(QStringLiteral("prefs.json")) };
    std::unique_ptr<AppState> m_state = std::make_unique<AppState>(m_prefs);
};

QStringList filesOf(const QList<DragOut::Item> &items)
{
    QStringList files;
    for (const DragOut::Item &item : items)
        files.append(item.file);
    return files;
}

} // namespace

// A drag carries the photo's files that are on disk, whatever bytes their names hold, and
// leaves out the ones that are gone.
TEST_F(ByteNames, ADragCarriesTheFilesOnDisk)
{
    makeFolder("Boda\xff");
    const QString jpeg = makeFile("Boda\xff/IMG\xe9.JPG");
    const QString raw = makeFile("Boda\xff/IMG\xe9.CR2");
    const QString gone = pathOf("Boda\xff/IMG\xe9.XMP.JPG");
    const QString plain = makeFile("IMG_2.JPG");
    ASSERT_NE(jpeg, raw);

    ScannedItem item;
    item.files = { raw, gone, jpeg };
    item.url = raw;
    item.previewURL = jpeg;
    item.badge = QStringLiteral("CR2+JPG");
    const std::shared_ptr<Photo> photo = Photo::make(item);
    ScannedItem other;
    other.files = { plain };
    other.url = plain;
    other.previewURL = plain;
    other.badge = QStringLiteral("JPG");
    const std::shared_ptr<Photo> second = Photo::make(other);

    struct Case
    {
        bool jpegOnly;
        QStringList files;
    };
    const Case cases[] = {
        { false, { raw, jpeg, plain } },
        { true, { jpeg, plain } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.jpegOnly ? "jpeg only" : "every file");
        EXPECT_EQ(filesOf(DragOut::items({ photo, second }, c.jpegOnly)), c.files);
    }
}

// An item dropped on the window opens the folder it names, or the folder that holds it, also
// when a name on the way holds bytes that are not UTF-8.
TEST_F(ByteNames, ADroppedItemOpensItsFolder)
{
    const QString wedding = makeFolder("Boda\xff");
    const QString client = makeFolder("Boda\xff/Cliente\xe9");
    const QString photo = makeFile("Boda\xff/IMG\xe9.JPG");
    makeFile("Boda\xff/Cliente\xe9/IMG_1.JPG");

    struct Case
    {
        QString dropped;
        QString opened;
    };
    const Case cases[] = {
        { wedding, wedding },
        { client, client },
        { photo, wedding },
        { pathOf("Boda\xff/Cliente\xe9/falta.jpg"), client },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dropped.toStdString());
        QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
        EXPECT_TRUE(m_state->fileOps().openLocation({ c.dropped }));
        ASSERT_TRUE(loaded.wait(60000));
        EXPECT_EQ(m_state->folder(), c.opened);
    }
}

// Another program names a file in a drop by the bytes of its path, percent-encoded; the drop
// reaches that very file. A name that is not UTF-8 would read as another one through Qt's own
// conversion (its bytes turned into U+FFFD).
TEST_F(ByteNames, ADropFromAnotherProgramNamesTheFilesByTheirBytes)
{
    const QString photo = makeFile("IMG\xe9.JPG");
    const QString plain = makeFile("IMG_2.JPG");
    QMimeData data;
    data.setUrls(
        { QUrl::fromEncoded(QByteArray("file://" + m_root.toPercentEncoding("/") + "/IMG%E9.JPG")),
            QUrl::fromEncoded(QByteArray("file://" + m_root.toPercentEncoding("/") + "/IMG_2.JPG")),
            QUrl(QStringLiteral("https://example.org/IMG_3.JPG")) });
    const QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(FolderDropTarget::files(drop), (QStringList { photo, plain }));
    // What Kavlo gives another program names the same bytes.
    EXPECT_TRUE(FileNames::toUrl(photo).toEncoded().endsWith("/IMG%E9.JPG"));
}

// A file is told to be a program or a document by what it holds, whatever bytes its name has:
// a document is not refused as a program for its name alone.
TEST_F(ByteNames, AProgramIsToldApartByItsFile)
{
    const QString document = makeFile("notas\xff");
    ASSERT_TRUE(writeAtBytes(QByteArray(m_root + "/guion\xff"), "#!/bin/sh\necho hola\n"));
    const QString script = pathOf("guion\xff");
    const QString folder = makeFolder("Carpeta\xff");
    EXPECT_FALSE(ProgramFile::isProgram(document));
    EXPECT_TRUE(ProgramFile::isProgram(script));
    EXPECT_FALSE(ProgramFile::isProgram(folder));
    // A file that is not there may be anything: it is not opened.
    EXPECT_TRUE(ProgramFile::isProgram(pathOf("falta\xff")));
}
