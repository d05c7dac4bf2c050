#pragma once

#include "GeoTestSupport.h"
#include "geo/GeoSheet.h"
#include "geo/PlaceSearch.h"
#include "geo/ui/GeoSheetView.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "platform/prefs/Preferences.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// Whether a button is drawn as its window's prominent action: unlike a plain button of the same
// text and size, and never the button Return presses.
inline ::testing::AssertionResult drawnProminent(QPushButton &button)
{
    if (button.isDefault() || button.autoDefault())
        return ::testing::AssertionFailure() << "Return presses it";
    QPushButton plain(button.text(), button.parentWidget());
    plain.setAutoDefault(false);
    plain.setFixedSize(button.size());
    const auto picture = [](QPushButton &shown) {
        const Qt::FocusPolicy focus = shown.focusPolicy();
        shown.setFocusPolicy(Qt::NoFocus);
        QImage image(shown.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        shown.render(&image);
        shown.setFocusPolicy(focus);
        return image;
    };
    if (picture(button) == picture(plain))
        return ::testing::AssertionFailure() << "drawn like a plain button";
    return ::testing::AssertionSuccess();
}

// A search service that records what it is asked and answers when the test says.
class FakePlaceSearch final : public PlaceSearchService
{
public:
    struct Call
    {
        QString query;
        std::optional<GeoRegion> region;
        int limit = 0;
    };

    void search(const QString &query, const std::optional<GeoRegion> &region, int limit,
        QObject *context, std::function<void(const Answer &)> done) override
    {
        calls.append({ query, region, limit });
        const QPointer<QObject> guard(context);
        replies.append([guard, done](const Answer &answer) {
            if (guard)
                done(answer);
        });
    }

    // Answers the call of that index.
    void answer(qsizetype index, const Answer &answer) { replies.at(index)(answer); }

    QList<Call> calls;
    QList<std::function<void(const Answer &)>> replies;
};

// Places named "<prefix> 1" … "<prefix> n", in A Coruña.
inline QList<PlaceItem> placesNamed(const QString &prefix, int n)
{
    QList<PlaceItem> places;
    for (int i = 1; i <= n; ++i) {
        const QString name = prefix + u' ' + QString::number(i);
        places.append(
            { name, name + QStringLiteral(", A Coruña, España"), { 43.3 + i * 0.001, -8.4 } });
    }
    return places;
}

// The map sheet in its dialog over four photos without files, with a fake search service and a
// clock the test turns; place names are asked of a closed port, so nothing leaves the machine.
class MapSheetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Preferences::shared().remove(QStringLiteral("geo.savedPlaces"));
        Preferences::shared().remove(QStringLiteral("geo.fillPlace"));
        // No place names here.
        Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), unreachableAddress());
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        for (const char *name : { "1.jpg", "2.jpg", "3.jpg", "4.jpg" })
            m_photos.append(geoPhoto(QString::fromLatin1(name)));
        m_state->setPhotos(m_photos);
        m_state->setVisible(m_photos);
        m_window.resize(1600, 1000);
        m_dialog = new QDialog(&m_window);
        m_view = new GeoSheetView(*m_state, *m_dialog);
        m_search = std::make_shared<FakePlaceSearch>();
        sheet().setPlaceSearch(m_search);
        sheet().setTimer(
            [this](int, const std::function<void()> &action) { m_notices.append(action); });
        sheet().completer->setTimer([this](int ms, const std::function<void()> &action) {
            EXPECT_EQ(ms, 600);
            m_pauses.append(action);
        });
        sheet().loading = false;
        sheet().update();
    }
    void TearDown() override
    {
        BackgroundTask::utility().waitForDone(60000);
        BackgroundTask::userInitiated().waitForDone(60000);
        delete m_dialog;
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
    }

    GeoSheet &sheet() const { return m_view->sheet(); }
    // Lets queued calls (known places, recomputations) run.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // The pause that ended last, as the completer's clock would run it.
    void endPauses()
    {
        const auto pauses = std::exchange(m_pauses, {});
        for (const auto &pause : pauses)
            pause();
    }

    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    AppState::PhotoList m_photos;
    QWidget m_window;
    QDialog *m_dialog = nullptr;
    GeoSheetView *m_view = nullptr;
    std::shared_ptr<FakePlaceSearch> m_search;
    QList<std::function<void()>> m_notices;
    QList<std::function<void()>> m_pauses;
};
