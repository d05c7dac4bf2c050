#pragma once

#include "model/AppState.h"
#include "platform/prefs/Preferences.h"

#include "support/SignalRecorder.h"
#include "support/TempDir.h"

#include <QMetaMethod>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

// A setter of a feature object and the one signal it must send.
template<typename Feature> struct SignalCase
{
    const char *signal;
    std::function<void(Feature &)> set;
};

// For each case, on a fresh state: the setter sends its own signal and nothing else, and sends
// nothing when given the same value again. Every signal the feature object declares must have
// its case. `feature` reaches the object from the state (state.search(), ...).
template<typename Feature>
void expectOwnSignals(const std::function<Feature &(AppState &)> &feature,
    const std::vector<SignalCase<Feature>> &cases)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    QStringList covered;
    for (const SignalCase<Feature> &c : cases) {
        SCOPED_TRACE(c.signal);
        AppState state(preferences);
        Feature &object = feature(state);
        SignalRecorder recorder(&object);
        ASSERT_TRUE(recorder.has(QString::fromLatin1(c.signal)));
        c.set(object);
        EXPECT_EQ(recorder.fired(), QStringList { QString::fromLatin1(c.signal) });
        recorder.clear();
        c.set(object);
        EXPECT_TRUE(recorder.fired().isEmpty());
        covered.append(QString::fromLatin1(c.signal));
    }
    const QMetaObject &meta = Feature::staticMetaObject;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == QMetaMethod::Signal) {
            EXPECT_TRUE(covered.contains(QString::fromLatin1(method.name())))
                << method.name().constData();
        }
    }
}
