// The wrapping row layout of the name-pattern editor, on widgets of fixed sizes: sizes asked
// for at a width and at unbounded width, and where each child lands.

#include "views/common/FlowLayout.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct FlowCase
{
    const char *name;
    int spacing;
    int lineSpacing;
    QList<QSize> children;
    // The width offered; FlowLayout::kUnbounded for none.
    int width;
    QSize size;
    // Where each child lands when the layout is given `width` (the reported width when
    // unbounded) and the reported height.
    QList<QPoint> origins;
};

TEST(FlowLayout, SizesAndPlacesChildren)
{
    const FlowCase cases[] = {
        { "no children", 6, 8, {}, 300, QSize(0, 0), {} },
        { "unbounded width: one row", 6, 8, { QSize(50, 42), QSize(30, 20), QSize(70, 30) },
            FlowLayout::kUnbounded, QSize(50 + 6 + 30 + 6 + 70, 42),
            { QPoint(0, 0), QPoint(56, 11), QPoint(92, 6) } },
        { "two of 50 in 160", 6, 8, { QSize(50, 10), QSize(50, 10), QSize(50, 10) }, 160,
            QSize(106, 28), { QPoint(0, 0), QPoint(56, 0), QPoint(0, 18) } },
        { "a child wider than the width stands alone", 6, 8,
            { QSize(40, 10), QSize(300, 10), QSize(40, 10) }, 200, QSize(200, 46),
            { QPoint(0, 0), QPoint(0, 18), QPoint(0, 36) } },
        { "a child ending on the limit stays", 6, 8, { QSize(50, 10), QSize(50, 10) }, 106,
            QSize(106, 10), { QPoint(0, 0), QPoint(56, 0) } },
        { "one point past the limit breaks", 6, 8, { QSize(50, 10), QSize(51, 10) }, 106,
            QSize(51, 28), { QPoint(0, 0), QPoint(0, 18) } },
        { "three rows of 42, 42 and 20", 6, 8, { QSize(100, 42), QSize(100, 42), QSize(100, 20) },
            150, QSize(100, 120), { QPoint(0, 0), QPoint(0, 50), QPoint(0, 100) } },
        { "a short child is centred in its row", 6, 8, { QSize(80, 42), QSize(60, 20) }, 400,
            QSize(146, 42), { QPoint(0, 0), QPoint(86, 11) } },
    };
    for (const FlowCase &testCase : cases) {
        SCOPED_TRACE(testCase.name);

        const FlowLayout::Flow flow = FlowLayout::flow(
            testCase.children, testCase.width, testCase.spacing, testCase.lineSpacing);
        EXPECT_EQ(flow.size, testCase.size);

        QWidget container;
        auto *layout = new FlowLayout(&container, testCase.spacing, testCase.lineSpacing);
        QList<QWidget *> children;
        for (const QSize &size : testCase.children) {
            auto *child = new QWidget(&container);
            child->setFixedSize(size);
            layout->addWidget(child);
            children.append(child);
        }
        if (testCase.width == FlowLayout::kUnbounded) {
            EXPECT_EQ(layout->sizeHint(), testCase.size);
        } else {
            EXPECT_EQ(layout->heightForWidth(testCase.width), testCase.size.height());
        }
        const int width
            = testCase.width == FlowLayout::kUnbounded ? testCase.size.width() : testCase.width;
        layout->setGeometry(QRect(0, 0, width, testCase.size.height()));
        ASSERT_EQ(children.size(), testCase.origins.size());
        for (qsizetype i = 0; i < children.size(); ++i) {
            EXPECT_EQ(
                children.at(i)->geometry(), QRect(testCase.origins.at(i), testCase.children.at(i)))
                << "child " << i;
        }
    }
}

TEST(FlowLayout, MarginsHiddenChildrenAndInsertion)
{
    QWidget container;
    auto *layout = new FlowLayout(&container, 6, 8);
    layout->setContentsMargins(12, 12, 12, 12);
    EXPECT_EQ(layout->sizeHint(), QSize(24, 24));

    auto *first = new QWidget(&container);
    first->setFixedSize(50, 42);
    auto *second = new QWidget(&container);
    second->setFixedSize(50, 42);
    auto *hidden = new QWidget(&container);
    hidden->setFixedSize(500, 500);
    layout->addWidget(second);
    layout->addWidget(hidden);
    layout->insertWidget(0, first);
    hidden->hide();
    EXPECT_EQ(layout->indexOf(first), 0);
    // A hidden child takes no room.
    EXPECT_EQ(layout->sizeHint(), QSize(12 + 106 + 12, 12 + 42 + 12));
    // The margins narrow the room: 100 inside 124 puts the second child on a new row.
    EXPECT_EQ(layout->heightForWidth(124), 12 + 42 + 8 + 42 + 12);
    layout->setGeometry(QRect(0, 0, 124, 116));
    EXPECT_EQ(first->geometry(), QRect(12, 12, 50, 42));
    EXPECT_EQ(second->geometry(), QRect(12, 62, 50, 42));

    // Taken items leave the layout but not their widgets.
    std::unique_ptr<QLayoutItem> taken(layout->takeAt(0));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->widget(), first);
    EXPECT_EQ(layout->count(), 2);
    EXPECT_EQ(layout->takeAt(5), nullptr);
}

} // namespace
