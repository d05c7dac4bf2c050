/*
 * Runs an AppState on real files and turns its asynchronous loads and rescans into calls that
 * block and report success. A test fills m_dir with jpeg() or sample(), loads it with open(),
 * calls pass() after changing the folder, then reads the outcome through named(), names() and
 * toast(). Apart from the two file makers, these need the m_state built in SetUp(). Storage writes
 * to Preferences::shared(), a separate object from the fixture's m_prefs.
 */
#include "WatchTestSupport.h"

#include "NavigationTestSupport.h"

#include "navigation/LiveFolder.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include "model/Toast.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"
#include "tether/CameraHub.h"

#include <QSignalSpy>

namespace WatchTest {

Storage::Storage(const QString &value)
{
    Preferences::shared().setValue(QStringLiteral("marksStorage"), value);
}

Storage::~Storage()
{
    // Removes the key instead of restoring an earlier value, so these objects cannot be nested:
    // the inner one's end also ends the outer one's setting.
    Preferences::shared().remove(QStringLiteral("marksStorage"));
}

void StateOnDisk::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_config = std::make_unique<TempDir>();
    m_prefs = std::make_unique<Preferences>(m_config->filePath(QStringLiteral("prefs.json")));
    m_state = std::make_unique<AppState>(*m_prefs);
}

void StateOnDisk::TearDown()
{
    // GoogleTest runs TearDown() even after a fatal failure in SetUp(), when m_state may still be
    // null; reset() then does nothing.
    m_state.reset();
    flushMarkWrites();
    ImagePipeline::shared().purge();
    ImagePipeline::shared().shutDown();
    CameraHub::shared().setUsbOn(false);
    CameraHub::shared().setWifiOn(false);
}

bool StateOnDisk::open(const QString &folder, bool tree)
{
    // wait() answers to a signal that arrives while its own event loop runs, and returns false
    // after 30 seconds without one.
    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    m_state->goToFolder(folder, tree, false);
    return loaded.wait(30000);
}

bool StateOnDisk::pass()
{
    bool done = false;
    m_state->liveFolder().rescanFolder([&done] { done = true; });
    return NavigationTest::waitUntil([&done] { return done; }, 30000);
}

QString StateOnDisk::jpeg(const QString &name, const QString &captureDate) const
{
    const QString path = m_dir.filePath(name);
    FixtureMaker::JpegOptions options;
    if (!captureDate.isEmpty())
        options.tags.insert(QStringLiteral("Exif.Photo.DateTimeOriginal"), captureDate);
    // EXPECT, because the ASSERT macros return no value and cannot be used in a function that
    // returns a QString.
    EXPECT_TRUE(FixtureMaker::writeJpeg(path, options)) << name.toStdString();
    return path;
}

QString StateOnDisk::sample(const QString &fixture, const QString &name) const
{
    return m_dir.copy(fixturePath(fixture), name);
}

std::shared_ptr<Photo> StateOnDisk::named(const QString &name) const
{
    for (const std::shared_ptr<Photo> &photo : m_state->photos()) {
        if (photo->name() == name)
            return photo;
    }
    return nullptr;
}

QStringList StateOnDisk::names() const
{
    QStringList list;
    for (const std::shared_ptr<Photo> &photo : m_state->photos())
        list.append(photo->name());
    return list;
}

QString StateOnDisk::toast() const
{
    return m_state->toast() ? m_state->toast()->message : QString();
}

} // namespace WatchTest
