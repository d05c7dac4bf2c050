#pragma once

#include "model/AppState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/ScannedItem.h"
#include "platform/prefs/Preferences.h"

#include "support/TempDir.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A state on a private preference store, with photos made in memory, for the tests of the
// main window's controls.
class ViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
    }

    static std::shared_ptr<Photo> photo(
        const QString &name, ColorClass color = ColorClass::none, int rating = 0)
    {
        ScannedItem item;
        item.url = QStringLiteral("/fotos/") + name;
        item.previewURL = item.url;
        item.files = { item.url };
        item.badge = QStringLiteral("JPG");
        item.size = 2'500'000;
        auto made = Photo::make(item);
        made->setColorClass(color);
        made->setRating(rating);
        return made;
    }

    // Loads photos into the state as a folder load leaves them: all shown, the first current.
    void load(const AppState::PhotoList &photos)
    {
        m_state->setPhotos(photos);
        m_state->applyFilter(PhotoFilter());
    }

    static void click(QAbstractButton *button)
    {
        ASSERT_NE(button, nullptr);
        button->click();
    }

    static bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QTest::qWait(5);
        }
        return true;
    }

    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
};
