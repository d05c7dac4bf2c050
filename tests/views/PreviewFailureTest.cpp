// A photo whose file gives no image at all (cut short, or a RAW with neither a preview nor
// sensor data) says so in the large preview instead of leaving it blank; the real image loader
// answers, from copies of the shared sample files.

#include "PreviewTestSupport.h"

#include "imaging/ImagePipeline.h"
#include "model/ScannedItem.h"
#include "views/preview/PreviewView.h"
#include "views/preview/ZoomImageView.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Sample files are copied into the test's folder, some cut short, and opened in a real PreviewView
// to see whether it ends with an image or with its failure text. For each photo, show builds a new
// pipeline, a source over it and a view over that source, after close has removed the previous
// three. The image arrives asynchronously, so the test waits for either outcome before it checks
// anything.
QString fixture(const QString &name)
{
    return QStringLiteral(KAVLO_FIXTURES_DIR "/") + name;
}

class PreviewFailureTest : public ViewsTest
{
protected:
    void TearDown() override
    {
        // The view refers to the state, so it goes before the base class takes its own things
        // down.
        close();
        ViewsTest::TearDown();
    }

    void close()
    {
        // Each object uses the one reset after it, so the user goes first. Resetting an empty
        // pointer does nothing, which lets show call this before anything was built.
        m_view.reset();
        m_source.reset();
        m_pipeline.reset();
    }

    // A copy of the sample in the test's folder, cut to `keep` bytes (all of it when negative).
    QString copyOf(const QString &sample, const QString &name, qint64 keep = -1)
    {
        const QString path = m_dir.filePath(name);
        // QFile::copy does not overwrite, so each copy in a test needs a name of its own.
        EXPECT_TRUE(QFile::copy(fixture(sample), path)) << sample.toStdString();
        // Zero is a real length and gives an empty file; a negative value leaves the copy whole.
        if (keep >= 0) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadWrite));
            EXPECT_TRUE(file.resize(keep));
        }
        return path;
    }

    static std::shared_ptr<Photo> photoOf(const QString &path, bool raw)
    {
        ScannedItem item;
        // One file plays both parts, main file and preview, so there is no other one to fall back
        // on when it gives no image.
        item.url = path;
        item.previewURL = path;
        item.previewIsRaw = raw;
        item.files = { path };
        item.badge = QFileInfo(path).suffix().toUpper();
        return Photo::make(item);
    }

    PreviewView &show(const std::shared_ptr<Photo> &photo)
    {
        // The old view is gone before load changes the photos under it. A reference returned by an
        // earlier call is no longer valid from here on.
        close();
        load({ photo });
        m_pipeline = std::make_unique<ImagePipeline>(*m_prefs);
        m_source = std::make_unique<PipelinePreviewSource>(*m_pipeline);
        m_view = std::make_unique<PreviewView>(*m_state, *m_source);
        m_view->resize(900, 600);
        m_view->show();
        return *m_view;
    }

    std::unique_ptr<ImagePipeline> m_pipeline;
    std::unique_ptr<PipelinePreviewSource> m_source;
    std::unique_ptr<PreviewView> m_view;
};

} // namespace

TEST_F(PreviewFailureTest, AFileThatGivesNoImageSaysSo)
{
    const QString astronaut = QStringLiteral("faces/astronaut-1024.jpg");
    // The whole JPEG is the control: it shows that the loader and the wait work, so a failure text
    // in the other cases comes from their files.
    const struct
    {
        const char *name;
        QString sample;
        QString copy;
        qint64 keep;
        bool raw;
        bool shows;
    } cases[] = {
        { "a whole JPEG", astronaut, QStringLiteral("whole.jpg"), -1, false, true },
        { "a JPEG cut inside its header", astronaut, QStringLiteral("cut.jpg"), 300, false, false },
        { "an empty JPEG", astronaut, QStringLiteral("empty.jpg"), 0, false, false },
        { "a HEIC cut in half", QStringLiteral("exiftool/QuickTime.heic"),
            QStringLiteral("cut.heic"),
            QFileInfo(fixture(QStringLiteral("exiftool/QuickTime.heic"))).size() / 2, false,
            false },
        { "a RAW with neither preview nor sensor data", QStringLiteral("exiftool/CanonRaw.cr2"),
            QStringLiteral("bare.cr2"), -1, true, false },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = copyOf(test.sample, test.copy, test.keep);
        PreviewView &view = show(photoOf(path, test.raw));
        const auto shown = [&view] { return !view.zoomView()->params().image.isNull(); };
        // Either outcome ends the wait, so a wrong one fails in the checks below instead of
        // running out the time.
        ASSERT_TRUE(waitUntil([&] { return shown() || !view.failureText().isEmpty(); }));
        if (test.shows) {
            EXPECT_TRUE(view.failureText().isEmpty());
            continue;
        }
        EXPECT_FALSE(shown());
        EXPECT_EQ(view.failureText(), QStringLiteral("No se puede mostrar esta imagen"));
        auto *line = view.findChild<QWidget *>(QStringLiteral("PreviewFailure"));
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isVisible());
        // A visible line could still have no width, and its text would not be seen.
        EXPECT_GT(line->width(), 0);
        // The info bar still names the file.
        EXPECT_NE(view.infoBar(), nullptr);
    }
}
