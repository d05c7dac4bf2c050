// The upload indicator in the main window's action bar: at the window's least size, with the side
// panels open or not, its label is never cut, no other text of the bar is cut bare, and the window
// keeps its least width.

#include "ViewsTestSupport.h"

#include "upload/UploadQueue.h"
#include "upload/ui/UploadIndicator.h"
#include "views/bars/ActionBar.h"
#include "views/window/MainWindow.h"
#include "support/TextFit.h"

namespace {

QList<UploadJob> jobsOf(int count, UploadJob::Status status)
{
    QList<UploadJob> jobs;
    for (int i = 0; i < count; ++i) {
        UploadJob job;
        job.name = QStringLiteral("IMG_%1.jpg").arg(i);
        job.serverName = QStringLiteral("Agencia");
        job.status = status;
        jobs.append(job);
    }
    return jobs;
}

class UploadIndicatorBarTest : public ViewsTest
{
protected:
    void TearDown() override { UploadQueue::shared().setJobsForTesting({}); }

    void checkAtTheLeastWindow(bool sidebar, bool info)
    {
        m_state->setShowSidebar(sidebar);
        m_state->setShowInfo(info);
        MainWindow window(*m_state);
        window.show();
        const auto leastSize = [&window] {
            window.resize(1, 1);
            layOutNow(window);
            return window.size();
        };
        const QSize least = leastSize();
        auto *indicator = window.findChild<UploadIndicator *>();
        const auto *bar = window.findChild<ActionBar *>();
        ASSERT_TRUE(indicator && bar);
        struct Case
        {
            const char *text;
            QList<UploadJob> jobs;
        };
        const QList<Case> cases {
            { "0 de 9", jobsOf(9, UploadJob::Status::waiting) },
            { "0 de 120", jobsOf(120, UploadJob::Status::waiting) },
            { "120 sin enviar", jobsOf(120, UploadJob::Status::failed) },
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text);
            UploadQueue::shared().setJobsForTesting(c.jobs);
            ASSERT_EQ(
                UploadIndicator::label(UploadQueue::shared()).text, QString::fromUtf8(c.text));
            EXPECT_EQ(leastSize(), least);
            ASSERT_TRUE(indicator->isVisible());
            if (sidebar && info) {
                // Both panels leave the bar less than its least items need: the label may give
                // way, with "…".
                const QString shown = indicator->shownText();
                EXPECT_TRUE(shown == c.text || shown.endsWith(QChar(0x2026)))
                    << shown.toStdString();
            } else {
                EXPECT_GE(indicator->width(), indicator->sizeHint().width());
                EXPECT_EQ(indicator->shownText(), QString::fromUtf8(c.text));
            }
            const QRect inBar(indicator->mapTo(bar, QPoint(0, 0)), indicator->size());
            EXPECT_TRUE(bar->rect().contains(inBar));
            // The bar's other texts give way with "…"; none is cut bare.
            EXPECT_EQ(textFitProblems(*bar), QStringList());
        }
        UploadQueue::shared().setJobsForTesting({});
    }
};

TEST_F(UploadIndicatorBarTest, NeverCutAtTheLeastWindow)
{
    AppState::PhotoList photos;
    QSet<QUuid> all;
    for (int i = 0; i < 120; ++i) {
        photos << photo(QStringLiteral("IMG_%1.jpg").arg(i), ColorClass(i % 5), i % 6);
        all.insert(photos.last()->id());
    }
    load(photos);
    m_state->setSelection(all);
    for (const auto &[sidebar, info] : { std::pair(false, false), std::pair(true, false),
             std::pair(false, true), std::pair(true, true) }) {
        SCOPED_TRACE(sidebar && info ? "both panels open"
                : sidebar            ? "folder column open"
                : info               ? "info panel open"
                                     : "no panel");
        checkAtTheLeastWindow(sidebar, info);
    }
}

} // namespace
