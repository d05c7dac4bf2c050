// The upload indicator and its job list, offscreen: the label's cases, the indicator hidden
// without jobs (its popover going with it), the list's rows and status lines, and its buttons
// shown and acting as the queue's state says.

#include "support/InkBounds.h"
#include "support/TempDir.h"
#include "support/TextFit.h"

#include "platform/colors/SystemColors.h"
#include "upload/UploadQueue.h"
#include "upload/UploadStore.h"
#include "upload/ui/UploadIndicator.h"
#include "upload/ui/UploadQueueList.h"
#include "upload/ui/UploadQueueListModel.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/EqualDigits.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Status = UploadJob::Status;

// A job as the views see it, without a real upload. The server name is fixed, since the expected
// status lines end in "Agencia".
UploadJob job(const QString &name, Status status, double progress = 0,
    std::optional<QString> error = std::nullopt, qint64 attempts = 0)
{
    UploadJob made;
    made.name = name;
    made.serverName = QStringLiteral("Agencia");
    made.status = status;
    made.progress = progress;
    made.error = std::move(error);
    made.attempts = attempts;
    return made;
}

QList<UploadJob> jobs(const QList<Status> &statuses)
{
    // The names count up from the list's size: three statuses give IMG_1.jpg, IMG_2.jpg and
    // IMG_3.jpg. Progress, error and attempts keep the defaults of job().
    QList<UploadJob> made;
    for (const Status status : statuses)
        made.append(job(QStringLiteral("IMG_%1.jpg").arg(made.size() + 1), status));
    return made;
}

// The ink of `text` drawn in `font` on a plain image, the way a label or a row draws it.
QRect textInk(const QString &text, const QFont &font)
{
    // The 10 pixels left free on each side keep strokes that reach past the text's advance or
    // height inside the image.
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 20, metrics.height() + 20,
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(10, 10 + metrics.ascent(), text);
    painter.end();
    return inkBounds(image);
}

QFont pointFont(qreal points, QFont::Weight weight = QFont::Normal)
{
    // Starts from the application's font, so only size and weight are set here and the family is
    // the one the views inherit. The size is a real number because the status line uses 10.5
    // points.
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// The order of the members matters: the store's file lies in the folder, and the queue points to
// the store. They are built from top to bottom and destroyed in reverse, so none outlives what it
// needs.
class UploadQueueViewsTest : public ::testing::Test
{
protected:
    TempDir dir;
    UploadStore store { dir.filePath(QStringLiteral("envios.json")) };
    UploadQueue queue { &store };
};

using UploadIndicatorTest = UploadQueueViewsTest;
using UploadQueueListTest = UploadQueueViewsTest;

TEST_F(UploadIndicatorTest, LabelSumsTheQueueUp)
{
    using Kind = UploadIndicator::Label::Kind;
    // Built apart because jobs() leaves the progress at 0, and this case needs a photo that is
    // partly sent.
    QList<UploadJob> fourJobs = jobs({ Status::done, Status::done, Status::failed });
    fourJobs.append(job(QStringLiteral("IMG_4.jpg"), Status::sending, 0.4));
    struct Case
    {
        const char *what;
        QList<UploadJob> jobs;
        UploadIndicator::Label expected;
    };
    // Unfinished jobs come first: with one failed and one sending, the label still counts "2 de
    // 4", and failures are named only once nothing is pending. The total includes failed jobs,
    // while the progress is that of the photo being sent, 0.4, not a share of the four. A single
    // photo keeps the plural, "1 enviadas".
    const QList<Case> cases {
        { "three waiting", jobs({ Status::waiting, Status::waiting, Status::waiting }),
            { Kind::progress, QStringLiteral("0 de 3"), 0 } },
        { "two done, one failed, one sent at 40 %", fourJobs,
            { Kind::progress, QStringLiteral("2 de 4"), 0.4 } },
        { "preparing: no progress yet", jobs({ Status::done, Status::preparing }),
            { Kind::progress, QStringLiteral("1 de 2"), 0 } },
        { "one of five failed",
            jobs({ Status::done, Status::failed, Status::done, Status::done, Status::done }),
            { Kind::failed, QStringLiteral("1 sin enviar"), 0 } },
        { "all five sent",
            jobs({ Status::done, Status::done, Status::done, Status::done, Status::done }),
            { Kind::sent, QStringLiteral("5 enviadas"), 0 } },
        { "one sent", jobs({ Status::done }), { Kind::sent, QStringLiteral("1 enviadas"), 0 } },
    };
    // One indicator goes through all the cases, so it also has to follow the queue from each state
    // to the next.
    UploadIndicator indicator(queue);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        queue.setJobsForTesting(c.jobs);
        const UploadIndicator::Label label = UploadIndicator::label(queue);
        EXPECT_EQ(label.kind, c.expected.kind);
        EXPECT_EQ(label.text, c.expected.text);
        EXPECT_DOUBLE_EQ(label.progress, c.expected.progress);
        EXPECT_FALSE(indicator.isHidden());
        EXPECT_GT(indicator.sizeHint().width(), 0);
        indicator.resize(indicator.sizeHint());
        // The picture is not compared: this makes the painting code run for each kind of label.
        indicator.grab();
    }
}

TEST_F(UploadIndicatorTest, HiddenWithoutJobsAndItsPopoverGoesWithThem)
{
    // The bar is shown because a child of a hidden parent is never visible, which would make the
    // checks of the indicator's own visibility meaningless. It also owns the indicator.
    QWidget bar;
    auto *indicator = new UploadIndicator(queue, &bar);
    bar.show();
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_EQ(indicator->toolTip(), QStringLiteral("Envíos por FTP"));

    queue.setJobsForTesting(jobs({ Status::waiting }));
    EXPECT_TRUE(indicator->isVisible());
    QTest::mouseClick(indicator, Qt::LeftButton);
    ASSERT_TRUE(indicator->isOpen());
    // A popup window is closed by the system's usual click outside it, so the indicator needs no
    // button for that.
    EXPECT_TRUE(indicator->popover()->windowFlags().testFlag(Qt::Popup));
    const auto *list = indicator->popover()->findChild<UploadQueueList *>();
    ASSERT_TRUE(list);
    EXPECT_EQ(indicator->popover()->size(), QSize(420, 360));
    EXPECT_TRUE(list->isVisible());

    // Emptying the queue must hide the indicator and also close the popover, which is a window of
    // its own and would otherwise stay on screen.
    queue.setJobsForTesting({});
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_FALSE(indicator->isOpen());
}

// The label's text is in the 12-point UI font, whose digits are of one width: the indicator is
// as wide as its text in that font and its fixed parts (margins, padding, icon and gap).
TEST_F(UploadIndicatorTest, LabelIsInTheTwelvePointFont)
{
    const QFont twelve = pointFont(12);
    // Digits of one width keep the label from changing its width with each count, as from "1 de 9"
    // to "2 de 9".
    EXPECT_TRUE(EqualDigits::holds(twelve));
    const QFontMetrics metrics(twelve);
    UploadIndicator indicator(queue);
    QList<UploadJob> nine;
    for (int i = 0; i < 9; ++i)
        nine.append(job(QStringLiteral("IMG_%1.jpg").arg(i), Status::waiting));
    QList<UploadJob> twelveFailed;
    for (int i = 0; i < 12; ++i)
        twelveFailed.append(job(QStringLiteral("IMG_%1.jpg").arg(i), Status::failed));
    // One case for each kind of label: "0 de 9", "12 sin enviar" and "3 enviadas".
    const QList<QList<UploadJob>> cases { nine, twelveFailed,
        jobs({ Status::done, Status::done, Status::done }) };
    // 6 + 10 on the left, the 14-point icon and 6 after it, 10 + 6 on the right.
    const int fixed = 6 + 10 + 14 + 6 + 10 + 6;
    for (const QList<UploadJob> &c : cases) {
        queue.setJobsForTesting(c);
        const QString text = UploadIndicator::label(queue).text;
        SCOPED_TRACE(text.toStdString());
        // The fixed parts add up to 52, so the width is 52 and the advance of the text. A label
        // drawn in another size would give another sum.
        EXPECT_EQ(indicator.sizeHint().width(), fixed + metrics.horizontalAdvance(text));
        EXPECT_GE(indicator.sizeHint().height(), metrics.height() + 8);
        // Never narrower than its text.
        EXPECT_EQ(indicator.minimumSizeHint(), indicator.sizeHint());
    }
}

// The popover is 420 × 360 while its header fits in it, and as wide as the header needs when it
// does not: no button is ever cut, as the buttons come and go with the queue.
TEST_F(UploadIndicatorTest, PopoverNeverCutsItsHeaderButtons)
{
    struct Case
    {
        const char *what;
        QList<Status> statuses;
        QStringList shown;
    };
    // The buttons expected for each state, by object name. The cases go from one button to three
    // and back to one while the popover stays open, so it has to take up new widths both ways.
    const QList<Case> cases {
        { "all sent", { Status::done, Status::done }, { QStringLiteral("clearFinished") } },
        { "failed and pending", { Status::failed, Status::waiting, Status::sending },
            { QStringLiteral("retryFailed"), QStringLiteral("clearFinished"),
                QStringLiteral("cancelAll") } },
        { "pending", { Status::waiting, Status::done },
            { QStringLiteral("clearFinished"), QStringLiteral("cancelAll") } },
        { "failed", { Status::failed, Status::done },
            { QStringLiteral("retryFailed"), QStringLiteral("clearFinished") } },
        { "all sent again", { Status::done }, { QStringLiteral("clearFinished") } },
    };
    // The queue is filled before the indicator is opened, because without jobs the indicator is
    // hidden and its popover closed.
    queue.setJobsForTesting(jobs(cases.first().statuses));
    QWidget bar;
    auto *indicator = new UploadIndicator(queue, &bar);
    bar.show();
    indicator->setOpen(true);
    QFrame *popover = indicator->popover();
    ASSERT_TRUE(popover);
    const auto *title = popover->findChild<QLabel *>(QStringLiteral("UploadQueueTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->font().pointSizeF(), 13);
    EXPECT_EQ(title->font().weight(), QFont::Bold);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        queue.setJobsForTesting(jobs(c.statuses));
        ASSERT_TRUE(indicator->isOpen());
        EXPECT_EQ(popover->height(), 360);
        EXPECT_GE(popover->width(), 420);
        // The buttons have just been shown or hidden, and their positions are read next, so the
        // layout has to be brought up to date first.
        layOutNow(*popover);
        QList<const QPushButton *> shown;
        for (const QPushButton *button : popover->findChildren<QPushButton *>()) {
            if (button->isVisible())
                shown.append(button);
        }
        // Counts all the visible buttons of the popover, so one that should be gone fails here,
        // before the expected ones are looked up by name.
        ASSERT_EQ(shown.size(), c.shown.size());
        int right = 0;
        for (const QString &name : c.shown) {
            SCOPED_TRACE(name.toStdString());
            const auto *button = popover->findChild<QPushButton *>(name);
            ASSERT_TRUE(button && button->isVisible());
            // Narrower than its size hint, a button would cut its text.
            EXPECT_GE(button->width(), button->sizeHint().width());
            // A button's position is relative to its own parent, so it is mapped to the popover
            // before it is compared with the popover's contents.
            const QRect inPopover(button->mapTo(popover, QPoint(0, 0)), button->size());
            EXPECT_TRUE(popover->contentsRect().contains(inPopover));
            right = std::max(right, inPopover.right());
        }
        // Wider than 420 only for the header's sake: its last button ends 12 points in.
        if (popover->width() > 420) {
            // QRect::right() is the last pixel inside the rectangle. As both sides are counted
            // that way, their difference is the gap itself: exactly the 12 points of padding, with
            // no spare width.
            EXPECT_EQ(popover->contentsRect().right() - right, 12);
        }
    }
}

TEST_F(UploadIndicatorTest, DestroyedWithItsPopoverOpenTakesThePopoverAlong)
{
    queue.setJobsForTesting(jobs({ Status::waiting }));
    auto *indicator = new UploadIndicator(queue);
    indicator->show();
    indicator->setOpen(true);
    // A QPointer turns null when its object is deleted, which makes it possible to ask about the
    // popover after the indicator is gone.
    const QPointer<QFrame> popover = indicator->popover();
    ASSERT_TRUE(popover && popover->isVisible());
    delete indicator;
    EXPECT_TRUE(popover.isNull());
}

// One row for each status, and two where the text depends on more: a send names its attempt only
// from the second one on, and a failure without an error text says "Error".
TEST_F(UploadQueueListTest, RowsShowEachJobsStatus)
{
    queue.setJobsForTesting({
        job(QStringLiteral("a.jpg"), Status::waiting),
        job(QStringLiteral("b.jpg"), Status::preparing),
        job(QStringLiteral("c.jpg"), Status::sending, 0.5, std::nullopt, 1),
        job(QStringLiteral("d.jpg"), Status::sending, 0.25, std::nullopt, 2),
        job(QStringLiteral("e.jpg"), Status::done),
        job(QStringLiteral("f.jpg"), Status::failed, 0, QStringLiteral("cancelado")),
        job(QStringLiteral("g.jpg"), Status::failed),
    });
    UploadQueueList list(queue);
    const UploadQueueListModel *model = list.model();
    struct Row
    {
        QString name;
        QString status;
        QString symbol;
        QColor tint;
        // Set only for a row being sent. The others expect an invalid QVariant, which a progress
        // of 0 does not equal.
        QVariant progress;
    };
    const QColor secondary = secondaryTextColor();
    const QColor accent = accentColor();
    const QColor green = SystemColors::green();
    const QColor orange = SystemColors::orange();
    const QList<Row> expected {
        { QStringLiteral("a.jpg"), QStringLiteral("En espera · Agencia"), QStringLiteral("clock"),
            secondary, {} },
        { QStringLiteral("b.jpg"), QStringLiteral("Preparando · Agencia"),
            QStringLiteral("gearshape"), accent, {} },
        { QStringLiteral("c.jpg"), QStringLiteral("Enviando a Agencia"),
            QStringLiteral("arrow.up.circle"), accent, 0.5 },
        { QStringLiteral("d.jpg"), QStringLiteral("Enviando a Agencia · intento 2"),
            QStringLiteral("arrow.up.circle"), accent, 0.25 },
        { QStringLiteral("e.jpg"), QStringLiteral("Enviada a Agencia"),
            QStringLiteral("checkmark.circle.fill"), green, {} },
        { QStringLiteral("f.jpg"), QStringLiteral("cancelado · Agencia"),
            QStringLiteral("exclamationmark.triangle.fill"), orange, {} },
        { QStringLiteral("g.jpg"), QStringLiteral("Error · Agencia"),
            QStringLiteral("exclamationmark.triangle.fill"), orange, {} },
    };
    // Stops here on a wrong count, since the loop reads a row of the model for each expected one.
    ASSERT_EQ(model->rowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) {
        SCOPED_TRACE(row);
        const QModelIndex index = model->index(row);
        // Without a role, data() gives the display role, which is the photo's name.
        EXPECT_EQ(index.data().toString(), expected.at(row).name);
        EXPECT_EQ(
            index.data(UploadQueueListModel::StatusTextRole).toString(), expected.at(row).status);
        EXPECT_EQ(index.data(UploadQueueListModel::SymbolRole).toString(), expected.at(row).symbol);
        EXPECT_EQ(index.data(UploadQueueListModel::SymbolColorRole).value<QColor>(),
            expected.at(row).tint);
        EXPECT_EQ(index.data(UploadQueueListModel::ProgressRole), expected.at(row).progress);
    }
    EXPECT_EQ(list.listView()->selectionMode(), QAbstractItemView::NoSelection);
    // Drawn once, so that the delegate's painting runs under the sanitizers.
    list.resize(list.sizeHint());
    list.grab();
    // A row changing in place is redrawn where it is.
    QList<UploadJob> changed = queue.jobs();
    // Only the status changes. The names, their order and the number of jobs stay, so the first
    // row is still the same job.
    changed[0].status = Status::preparing;
    queue.setJobsForTesting(changed);
    EXPECT_EQ(model->index(0).data(UploadQueueListModel::StatusTextRole).toString(),
        QStringLiteral("Preparando · Agencia"));
}

TEST_F(UploadQueueListTest, ButtonsFollowTheQueue)
{
    struct Case
    {
        const char *what;
        QList<Status> statuses;
        bool retry;
        bool cancel;
    };
    // Retry is there when a job has failed, and cancel when one is waiting or being sent; the two
    // do not exclude each other, as the second case shows. Clear stays in all four cases, even
    // with nothing finished.
    const QList<Case> cases {
        { "three waiting", { Status::waiting, Status::waiting, Status::waiting }, false, true },
        { "one failed, one sending", { Status::failed, Status::sending }, true, true },
        { "ended with a failure", { Status::done, Status::failed }, true, false },
        { "all sent", { Status::done }, false, false },
    };
    UploadQueueList list(queue);
    // The buttons are looked up by object name, so the names are part of what the views must keep;
    // the texts are checked apart below.
    const auto *retry = list.findChild<QPushButton *>(QStringLiteral("retryFailed"));
    const auto *clear = list.findChild<QPushButton *>(QStringLiteral("clearFinished"));
    const auto *cancel = list.findChild<QPushButton *>(QStringLiteral("cancelAll"));
    ASSERT_TRUE(retry && clear && cancel);
    EXPECT_EQ(retry->text(), QStringLiteral("Reintentar las fallidas"));
    EXPECT_EQ(clear->text(), QStringLiteral("Limpiar terminadas"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancelar"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        queue.setJobsForTesting(jobs(c.statuses));
        // The list is never shown in this test, so isVisible() would be false for all its buttons.
        // isHidden() tells whether the button itself was hidden.
        EXPECT_EQ(!retry->isHidden(), c.retry);
        EXPECT_FALSE(clear->isHidden());
        EXPECT_EQ(!cancel->isHidden(), c.cancel);
    }
}

TEST_F(UploadQueueListTest, ClearAndCancelActOnTheQueue)
{
    // Finished and waiting jobs alternate, so that clearing has to pick them out rather than cut
    // off one end of the list.
    queue.setJobsForTesting({ job(QStringLiteral("sent.jpg"), Status::done),
        job(QStringLiteral("first.jpg"), Status::waiting),
        job(QStringLiteral("failed.jpg"), Status::failed),
        job(QStringLiteral("second.jpg"), Status::waiting) });
    UploadQueueList list(queue);
    QTest::mouseClick(
        list.findChild<QPushButton *>(QStringLiteral("clearFinished")), Qt::LeftButton);
    const UploadQueueListModel *model = list.model();
    // Clearing takes the failed job away along with the sent one, and the two waiting jobs keep
    // their order.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0).data().toString(), QStringLiteral("first.jpg"));
    EXPECT_EQ(model->index(1).data().toString(), QStringLiteral("second.jpg"));

    QTest::mouseClick(list.findChild<QPushButton *>(QStringLiteral("cancelAll")), Qt::LeftButton);
    // Cancelled jobs that had not started leave the queue altogether; they do not stay behind as
    // failed rows.
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(queue.jobs().isEmpty());
}

TEST_F(UploadQueueListTest, HeaderButtonsStandApart)
{
    // One failed and one unfinished job are the least that brings up all three buttons at once.
    queue.setJobsForTesting(jobs({ Status::failed, Status::sending }));
    UploadQueueList list(queue);
    list.resize(420, 360);
    list.show();
    const QList<const QPushButton *> buttons {
        list.findChild<QPushButton *>(QStringLiteral("retryFailed")),
        list.findChild<QPushButton *>(QStringLiteral("clearFinished")),
        list.findChild<QPushButton *>(QStringLiteral("cancelAll")),
    };
    for (qsizetype i = 1; i < buttons.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(buttons.at(i - 1)->isVisible() && buttons.at(i)->isVisible());
        // right() is the last pixel inside a button, hence the - 1: if one button ends at pixel
        // 111 and the next starts at 120, 120 - 111 - 1 = 8 pixels lie between them.
        EXPECT_EQ(buttons.at(i)->geometry().left() - buttons.at(i - 1)->geometry().right() - 1, 8);
    }
}

// The centre of the pixels of `color` inside `area`, or none when there are none.
std::optional<QPointF> inkCentre(const QImage &image, const QRect &area, const QColor &color)
{
    // Grows to the box around the matching pixels. The result is the centre of that box, not a
    // mean of the pixels, so the shape of the symbol inside it does not matter.
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Adds up the differences of the three channels, so slightly blended pixels still
            // count: 10 off in each channel is 30 and matches, 15 off in each is 45 and does not.
            if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green())
                    + std::abs(pixel.blue() - color.blue())
                < 40)
                ink |= QRect(x, y, 1, 1);
        }
    }
    if (ink.isNull())
        return std::nullopt;
    // Taken as a QRectF to keep halves: a box of 16 pixels from 12 on has its centre at 20, where
    // QRect would round to a whole pixel.
    return QRectF(ink).center();
}

TEST_F(UploadQueueListTest, RowsSpanTheListWithSixPointGapsAndTwelvePointPadding)
{
    // All three jobs are sent, so the rows are alike and a difference in height can only come from
    // a row's place in the list.
    queue.setJobsForTesting(jobs({ Status::done, Status::done, Status::done }));
    UploadQueueList list(queue);
    list.resize(420, 360);
    list.show();
    const QListView *view = list.listView();
    QWidget *viewport = view->viewport();
    // The viewport is grabbed rather than the list, because visualRect() gives its rectangles in
    // the viewport's coordinates. They can then be used on the image as they are.
    const QImage image = viewport->grab().toImage();
    const QColor green = UploadQueueListModel::statusColor(Status::done);
    QList<QRect> rows;
    for (int row = 0; row < 3; ++row)
        rows.append(view->visualRect(list.model()->index(row)));
    // The first row starts at the top; each row follows the one before; all span the width.
    EXPECT_EQ(rows.at(0).top(), 0);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rows.at(row).left(), 0);
        EXPECT_EQ(rows.at(row).width(), viewport->width());
        if (row > 0) {
            // bottom() is the last pixel of the row above, so the next row starts one further on.
            // The gap between rows is therefore part of a row's own height, not empty space
            // between two rectangles.
            EXPECT_EQ(rows.at(row).top(), rows.at(row - 1).bottom() + 1);
        }
    }
    // Alike rows: the last one holds the bottom margin too.
    EXPECT_EQ(rows.at(1).height(), rows.at(0).height());
    EXPECT_EQ(rows.at(2).height(), rows.at(0).height() + 6);
    // Each row's 16-point symbol: 12 points in from the left, centred between the 6-point gap
    // above the row's content and its end (the last row's bottom margin left out).
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QRect &rect = rows.at(row);
        const std::optional<QPointF> centre = inkCentre(image, rect, green);
        ASSERT_TRUE(centre);
        // Half of the 16-point symbol after the padding of 12 puts its centre at 20. The 1.5
        // leaves room for a drawn shape that does not fill its box evenly.
        EXPECT_NEAR(centre->x(), 12 + 8, 1.5);
        const double contentTop = rect.top() + 6;
        const double contentBottom = rect.top() + rect.height() - (row == 2 ? 6 : 0);
        // With rows 40 high, the content runs from 6 to 40 and its centre is at 23. The last row
        // is then 46 high, and taking off its bottom margin of 6 gives 23 again.
        EXPECT_NEAR(centre->y(), (contentTop + contentBottom) / 2, 1.5);
    }
}

// A row's name is drawn in the 12-point medium font and its status line in the 10.5-point font:
// the longer of the two lines is as wide as its text in its font.
TEST_F(UploadQueueListTest, RowTextsAreInTheirPointSizes)
{
    struct Case
    {
        const char *what;
        UploadJob job;
        QString widest;
        QFont font;
    };
    const QString longName = QStringLiteral("una-fotografia-de-nombre-largo.jpg");
    // In each case one line is much longer than the other, so the width of all the ink in the row
    // is that line's width: first a long name over a short status, then "a.jpg" over a long error.
    const QList<Case> cases {
        { "the name", job(longName, Status::done), longName, pointFont(12, QFont::Medium) },
        { "the status line",
            job(QStringLiteral("a.jpg"), Status::failed, 0,
                QStringLiteral("usuario o contraseña incorrectos")),
            QStringLiteral("usuario o contraseña incorrectos · Agencia"), pointFont(10.5) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        queue.setJobsForTesting({ c.job });
        // A new list for each case, so its row is laid out from the start for the job set just
        // before.
        UploadQueueList list(queue);
        list.resize(420, 360);
        list.show();
        const QListView *view = list.listView();
        const QRect row = view->visualRect(list.model()->index(0));
        // Right of the padding, the symbol and the gap.
        const int left = 12 + 16 + 10;
        // Cuts the row down to its texts: from 38 on, past the symbol, and without the 12 points
        // of padding on the right. The symbol's ink would otherwise be measured as part of the
        // line.
        const QImage image = view->viewport()->grab().toImage().copy(
            left, row.top(), row.width() - left - 12, row.height());
        const QRect expected = textInk(c.widest, c.font);
        // With no ink in the reference, a row that drew nothing would match it.
        ASSERT_FALSE(expected.isEmpty());
        // Only the widths are compared, so it does not matter where textInk() placed its text or
        // which colours it used. One pixel is allowed for where the glyphs fall on the pixel grid.
        EXPECT_NEAR(inkBounds(image).width(), expected.width(), 1);
    }
}

} // namespace
