#pragma once

// The people window in a test: a state with photos and their faces, the window in its dialog,
// and a grouping whose runs the test finishes in the order it likes.

#include "PeopleTestSupport.h"
#include "support/InkBounds.h"

#include "model/AppState.h"
#include "people/FaceGrouping.h"
#include "people/PeopleLibrary.h"
#include "people/PeopleState.h"
#include "people/ui/PeopleRow.h"
#include "people/ui/PeopleSheet.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace PeopleTest {

using Groups = QList<QList<int>>;

// A small JPEG of one colour, as a face thumbnail.
inline QByteArray jpegOf(const QColor &color, QSize size = QSize(112, 112))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// Where `widget` draws anything but its background (its most common colour), in its own
// coordinates; an empty rectangle when it draws nothing else.
inline QRect inkBounds(QWidget *widget)
{
    return inkBounds(widget->grab().toImage());
}

// The action of a menu with this text; null when there is none.
inline QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

inline QStringList actionTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

class PeopleWindowTest : public ::testing::Test
{
protected:
    // One grouping asked for: its inputs and the promise the test keeps.
    struct Run
    {
        QList<QByteArray> prints;
        float threshold = 0;
        QPromise<Groups> promise;
    };

    void SetUp() override
    {
        PeopleLibrary::shared().deleteAll();
        PeopleLibrary::shared().setThreshold(0.45);
    }

    void TearDown() override
    {
        sheet = nullptr;
        dialog.reset();
        for (const std::unique_ptr<Run> &run : runs) {
            if (!run->promise.future().isFinished())
                run->promise.finish();
        }
        PeopleLibrary::shared().deleteAll();
    }

    // One photo per list of face prints, each face with a thumbnail of its own colour.
    AppState::PhotoList photosWith(const QList<QList<FeaturePrint>> &faces)
    {
        AppState::PhotoList photos;
        QHash<QUuid, QList<FaceRecord>> index;
        for (qsizetype i = 0; i < faces.size(); ++i) {
            photos.append(photoAt(QStringLiteral("/f/IMG_%1.jpg").arg(i)));
            QList<FaceRecord> records;
            for (const FeaturePrint &print : faces[i]) {
                FaceRecord record = recordWith(print);
                record.thumb
                    = jpegOf(QColor::fromHsv(int((i * 40 + records.size() * 7) % 360), 200, 200));
                records.append(record);
            }
            index.insert(photos.last()->id(), records);
        }
        state.setPhotos(photos);
        state.setVisible(photos);
        state.people().setFaceIndex(index);
        return photos;
    }

    QUuid personWith(const QString &name, const QList<FeaturePrint> &samples)
    {
        PeopleLibrary &library = PeopleLibrary::shared();
        const QUuid id = library.create(name);
        QList<FaceRecord> records;
        for (const FeaturePrint &print : samples)
            records.append(recordWith(print));
        library.addSamples(id, records);
        return id;
    }

    // The window with the fake grouping (`held`: its runs wait for finish()) or with the real
    // grouping run at once.
    enum class Grouping { held, immediate };
    PeopleSheet &open(Grouping grouping = Grouping::immediate, bool show = true)
    {
        dialog = std::make_unique<QDialog>();
        PeopleSheet::Grouping run;
        if (grouping == Grouping::held) {
            run = [this](const QList<QByteArray> &prints, float threshold) {
                auto made = std::make_unique<Run>();
                made->prints = prints;
                made->threshold = threshold;
                made->promise.start();
                QFuture<Groups> future = made->promise.future();
                runs.push_back(std::move(made));
                return future;
            };
        } else {
            run = [this](const QList<QByteArray> &prints, float threshold) {
                auto made = std::make_unique<Run>();
                made->prints = prints;
                made->threshold = threshold;
                made->promise.start();
                made->promise.addResult(FaceGrouping::groupFacesByLikeness(prints, threshold));
                made->promise.finish();
                QFuture<Groups> future = made->promise.future();
                runs.push_back(std::move(made));
                return future;
            };
        }
        sheet = new PeopleSheet(state, *dialog, run);
        if (show) {
            dialog->show();
            settle();
            if (grouping == Grouping::immediate)
                waitIdle();
        }
        return *sheet;
    }

    // Lets the finished groupings report back.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Waits until the window groups no more (the immediate grouping's result has landed).
    bool waitIdle()
    {
        return QTest::qWaitFor([this] { return !sheet->isBusy(); }, 5000);
    }

    void finish(size_t run, const Groups &groups)
    {
        runs.at(run)->promise.addResult(groups);
        runs.at(run)->promise.finish();
        settle();
    }

    PeopleRow *row(const QString &title) const
    {
        for (PeopleRow *made : sheet->rows()) {
            if (made->title() == title)
                return made;
        }
        return nullptr;
    }

    AppState state;
    std::unique_ptr<QDialog> dialog;
    PeopleSheet *sheet = nullptr;
    std::vector<std::unique_ptr<Run>> runs;
};

} // namespace PeopleTest
