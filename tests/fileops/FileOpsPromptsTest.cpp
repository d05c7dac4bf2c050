// The alerts of the file operations as widgets: the buttons in the question's order, the answer
// by the button clicked, and the single button of a summary.

#include "fileops/ui/FileOpsPrompts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(FileOpsPrompts, TheAnswerIsTheIndexOfTheButtonClicked)
{
    const FileOpsDialogs::Question question = FileOpsDialogs::conflictQuestion(2);
    for (int chosen = 0; chosen < question.buttons.size(); ++chosen) {
        SCOPED_TRACE(chosen);
        int answered = -2;
        auto *box = qobject_cast<QMessageBox *>(FileOpsPrompts::ask(
            question, [&answered](int button) { answered = button; }, nullptr));
        ASSERT_TRUE(box);
        QStringList titles;
        for (QAbstractButton *button : box->buttons())
            titles.append(button->text());
        for (const QString &title : question.buttons)
            EXPECT_TRUE(titles.contains(title));
        EXPECT_EQ(box->text(), question.message);
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Mantener ambas"));
        QAbstractButton *target = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == question.buttons.at(chosen))
                target = button;
        }
        ASSERT_TRUE(target);
        target->click();
        EXPECT_EQ(answered, chosen);
    }
}

TEST(FileOpsPrompts, ASummaryHasOneButton)
{
    bool closed = false;
    auto *box = qobject_cast<QMessageBox *>(FileOpsPrompts::ask(
        FileOpsDialogs::errorSummary({ QStringLiteral("A.JPG: <b>x</b>") }),
        [&closed](int) { closed = true; }, nullptr));
    ASSERT_TRUE(box);
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    box->buttons().first()->click();
    EXPECT_TRUE(closed);
}

// File names come from outside: a name that looks like markup is shown as it is written, in the
// message and in the lines under it.
TEST(FileOpsPrompts, NamesThatLookLikeMarkupAreShownAsWritten)
{
    const QString line = QStringLiteral("<b>A</b>.JPG: <i>x</i>");
    FileOpsDialogs::Question question = FileOpsDialogs::errorSummary({ line });
    question.message = QStringLiteral("<b>1</b> <i>error</i>");
    auto *box = qobject_cast<QMessageBox *>(FileOpsPrompts::ask(
        question, [](int) {}, nullptr));
    ASSERT_TRUE(box);
    const auto *message = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    const auto *informative
        = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_TRUE(message);
    ASSERT_TRUE(informative);
    EXPECT_EQ(message->text(), question.message);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(informative->text(), line);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    box->close();
}

} // namespace
