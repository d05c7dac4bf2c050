#pragma once

// What the settings panes' tests share: a state over a store of its own, and a picker's entry
// chosen as the user chooses it.

#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "support/TempDir.h"

#include <QComboBox>

#include <gtest/gtest.h>

struct PaneFixture
{
    TempDir dir;
    Preferences preferences { dir.filePath(QStringLiteral("settings.json")) };
    AppState state { preferences };
};

// Picks an entry as the user does: shown, then reported as chosen.
inline void choose(QComboBox *picker, const QString &text)
{
    const int index = picker->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    picker->setCurrentIndex(index);
    Q_EMIT picker->activated(index);
}
