#pragma once

#include "ViewsTestSupport.h"

#include "imaging/ImagePipeline.h"
#include "support/QStringPrinter.h"
#include "views/grid/GridModel.h"
#include "views/grid/GridView.h"

#include <QImage>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <ostream>
#include <condition_variable>
#include <memory>
#include <mutex>

// Thumbnails for the grid's tests: a plain picture per path (3:2, or 2:3 for names holding
// "portrait") made without reading a file. It records which paths were decoded, in order, can
// fail some, and can hold every decode at a gate until the test opens it (never past a
// deadline).
class FakeThumbnails final
{
public:
    ImagePipeline::Decoders decoders(const std::shared_ptr<FakeThumbnails> &self)
    {
        ImagePipeline::Decoders decoders;
        decoders.thumbnail = [self](const QString &path, bool) {
            ImagePipeline::ThumbResult result;
            result.decoded = DecodedImage { self->decode(path), QStringLiteral("prueba") };
            return result;
        };
        decoders.preview = [self](const QString &path, bool, int) {
            return DecodedImage { self->decode(path), QStringLiteral("prueba") };
        };
        decoders.full = [self](const QString &path, bool) { return self->decode(path); };
        decoders.diskKind = [](const QString &) { return DiskKind::ssd; };
        return decoders;
    }

    void closeGate()
    {
        std::lock_guard locker(m_lock);
        m_open = false;
    }
    void openGate()
    {
        {
            std::lock_guard locker(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void failOn(const QString &path)
    {
        std::lock_guard locker(m_lock);
        m_failing.insert(path);
    }
    QStringList started() const
    {
        std::lock_guard locker(m_lock);
        return m_started;
    }
    int calls(const QString &path) const { return int(started().count(path)); }

private:
    QImage decode(const QString &path)
    {
        std::unique_lock locker(m_lock);
        m_started.append(path);
        m_changed.wait_for(locker, std::chrono::seconds(20), [this] { return m_open; });
        if (m_failing.contains(path))
            return {};
        const bool portrait = path.contains(QLatin1String("portrait"));
        QImage image(portrait ? 40 : 60, portrait ? 60 : 40, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(int(qHash(path) % 360), 200, 200));
        return image;
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = true;
    QSet<QString> m_failing;
    QStringList m_started;
};

// A grid over the state on a loader of fake thumbnails, shown offscreen.
class GridTest : public ViewsTest
{
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        m_fake = std::make_shared<FakeThumbnails>();
        m_pipeline = std::make_unique<ImagePipeline>(*m_prefs, m_fake->decoders(m_fake), 2);
    }

    void TearDown() override
    {
        m_fake->openGate();
        m_grid.reset();
        m_pipeline->shutDown();
    }

    GridView &makeGrid(QSize size = QSize(1000, 700))
    {
        m_grid = std::make_unique<GridView>(*m_state, *m_pipeline);
        m_grid->resize(size);
        m_grid->show();
        return *m_grid;
    }

    static AppState::PhotoList photos(int count, const QString &prefix = QStringLiteral("IMG_"))
    {
        AppState::PhotoList made;
        for (int i = 0; i < count; ++i)
            made.append(photo(prefix + QString::number(i).rightJustified(5, QLatin1Char('0'))
                + QStringLiteral(".jpg")));
        return made;
    }

    // The centre of the cell of a photo, in the viewport.
    QPoint centreOf(const std::shared_ptr<Photo> &shown) const
    {
        const int row = m_grid->rowOf(*shown);
        return m_grid->visualRect(m_grid->model()->index(row, 0)).center();
    }

    std::shared_ptr<FakeThumbnails> m_fake;
    std::unique_ptr<ImagePipeline> m_pipeline;
    std::unique_ptr<GridView> m_grid;
};
