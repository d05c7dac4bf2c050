#pragma once

#include "DiskFolder.h"

#include "support/TempDir.h"

#include "model/AppState.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

class Preferences;
class Photo;

namespace WatchTest {

// Sets "marksStorage" (read by the marks stores from the application's settings) for one test.
class Storage final
{
public:
    explicit Storage(const QString &value);
    ~Storage();
};

// An application state on its own settings and a folder on disk to open in it. Camera
// reception is off, and left off.
class StateOnDisk : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the folder (shown alone, or with its subfolders) and waits for the whole load.
    bool open(const QString &folder, bool tree = false);
    // Runs one rescan of the open folder and waits for its end.
    bool pass();
    // A small real JPEG in the test's folder (its path relative to it); returns its path.
    QString jpeg(const QString &name, const QString &captureDate = {}) const;
    // A copy of a shared sample file under `name`; returns its path.
    QString sample(const QString &fixture, const QString &name) const;
    // The photo with that name (its main file's), or none.
    std::shared_ptr<Photo> named(const QString &name) const;
    QStringList names() const;
    QString toast() const;

    DiskFolder m_dir;
    std::unique_ptr<TempDir> m_config;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
};

} // namespace WatchTest
