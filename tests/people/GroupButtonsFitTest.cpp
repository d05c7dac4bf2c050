// The buttons of the unnamed faces' groups in the people window, at the window's default size:
// each says whole what it is for, with no marked face and with marked ones, and none is cut.

#include "PeopleWindowSupport.h"

#include "support/TextFit.h"

#include "app/KavloStyle.h"

#include <QApplication>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

namespace PeopleTest {
namespace {

class GroupButtonsFitTest : public PeopleWindowTest
{
protected:
    // In the application's style, whose buttons keep room for a menu's arrow.
    void SetUp() override
    {
        PeopleWindowTest::SetUp();
        m_savedStyle = QApplication::style()->name();
        m_savedPalette = QApplication::palette();
        KavloStyle::apply(*qApp);
    }
    void TearDown() override
    {
        PeopleWindowTest::TearDown();
        QApplication::setStyle(QStyleFactory::create(m_savedStyle));
        QApplication::setPalette(m_savedPalette);
    }

    QList<QPushButton *> groupButtons() const
    {
        QList<QPushButton *> buttons;
        for (QWidget *group : sheet->content()->findChildren<QWidget *>(
                 QStringLiteral("group"), Qt::FindDirectChildrenOnly)) {
            if (auto *who = group->findChild<QPushButton *>(QStringLiteral("whoButton")))
                buttons.append(who);
        }
        return buttons;
    }

    QString m_savedStyle;
    QPalette m_savedPalette;
};

TEST_F(GroupButtonsFitTest, GroupButtonsSayWholeWhatTheyAreFor)
{
    photosWith({ { facePrint(0), facePrint(0, 0.1), facePrint(20), facePrint(20, 0.05) },
        { facePrint(0, 0.05), facePrint(20, 0.1), facePrint(40) },
        { facePrint(0, 0.02), facePrint(40, 0.1) } });
    open();
    layOutNow(*dialog);
    ASSERT_EQ(sheet->clusters().size(), 3);
    // No face marked; one marked in the second group; three in the first.
    const auto check = [this](const char *state) {
        SCOPED_TRACE(state);
        layOutNow(*dialog);
        QCoreApplication::processEvents();
        const QList<QPushButton *> buttons = groupButtons();
        ASSERT_EQ(buttons.size(), 3);
        for (const QPushButton *button : buttons) {
            const QString text = button->text();
            SCOPED_TRACE(text.toStdString());
            ASSERT_TRUE(button->isVisible());
            // A text that ends in "…" reads as one cut short: the buttons' texts are whole
            // sentences.
            EXPECT_FALSE(text.endsWith(QStringLiteral("…")));
            EXPECT_GE(button->width(), button->sizeHint().width());
        }
        EXPECT_EQ(textFitProblems(*dialog), QStringList());
    };
    check("nothing marked");
    sheet->togglePicked(sheet->clusters().at(1).at(0));
    check("one face marked");
    for (int i = 0; i < 3; ++i)
        sheet->togglePicked(sheet->clusters().at(0).at(i));
    check("one and three faces marked");
}

} // namespace
} // namespace PeopleTest
