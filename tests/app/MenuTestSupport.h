#pragma once

#include "support/TempDir.h"

#include "app/KavloCommands.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"

#include <QMenuBar>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

class QAction;

// A state on its own settings with the whole menu bar over it, and folders of small JPEGs.
class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes JPEGs into a folder below the test's folder (made on the way) and returns its path.
    QString folder(const QString &relative, const QStringList &photos) const;
    // Shows the folder (with its subfolders' photos when `tree`) and waits for its load.
    bool load(const QString &folder, bool tree = false);
    // The menu item at a path of titles; fails the test when absent.
    QAction *action(const QString &path) const;
    // Triggers the item at the path.
    void choose(const QString &path) const;

    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<QMenuBar> m_bar;
    KavloCommands *m_commands = nullptr;
    int m_settingsOpened = 0;
    int m_quits = 0;
    int m_abouts = 0;
};

// Ends the image work and the mark writes a test started.
void settleWork();
