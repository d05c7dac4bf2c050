// The keys come back to the window a closing window belongs to, else to the main window.

#include "views/common/FocusReturn.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Shows `window` and waits until it is the active window.
bool activate(QWidget &window)
{
    window.show();
    window.activateWindow();
    // Activation is up to the window system and arrives later, so the wait polls for up to 30
    // seconds. A false result means the window never became active, which is why callers assert on
    // it.
    return QTest::qWaitForWindowActive(&window, 30000);
}

} // namespace

TEST(FocusReturn, TheWindowItBelongsToOrTheMainWindowHasTheKeysAgain)
{
    QWidget main;
    main.setObjectName(QStringLiteral("main"));
    auto *field = new QLineEdit(&main);
    auto *other = new QLineEdit(&main);
    auto *layout = new QVBoxLayout(&main);
    layout->addWidget(field);
    layout->addWidget(other);
    main.resize(400, 300);
    QWidget settings;
    settings.resize(300, 200);
    // The guard is given a reference to a local window, so it is deleted at the end of the test
    // while that window still exists.
    QPointer<FocusReturn> guard = FocusReturn::install(*qApp, main);
    ASSERT_TRUE(activate(main));
    // The second field takes the focus, so the check on `other` below tells a restored focus from
    // one that merely lands on the first field.
    other->setFocus();

    struct Case
    {
        const char *name;
        QWidget *owner; // null: a window of its own, like the help window
        QWidget *expected;
    };
    for (const Case &c : { Case { "sheet", &main, &main }, Case { "help", nullptr, &main },
             Case { "settings' own dialog", &settings, &settings } }) {
        SCOPED_TRACE(c.name);
        // The settings window has to be active before its dialog opens, as it would be in use.
        if (c.owner == &settings) {
            ASSERT_TRUE(activate(settings));
        }
        // The cast gives both branches one pointer type. The window is destroyed at the end of
        // each pass, before its owner, so the owner never deletes it a second time.
        std::unique_ptr<QWidget> closing(c.owner ? static_cast<QWidget *>(new QDialog(c.owner))
                                                 : new QWidget(nullptr, Qt::Window));
        closing->resize(200, 100);
        ASSERT_TRUE(activate(*closing));
        // The target is asked for while the window is still open; the real change of active window
        // is checked after closing it.
        EXPECT_EQ(FocusReturn::returnTarget(*closing, &main), c.expected);
        closing->close();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return QApplication::activeWindow() == c.expected; }, 30000))
            << qPrintable(QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                                       : QStringLiteral("none"));
        // Only the main window has fields whose focus can be compared.
        if (c.expected == &main) {
            EXPECT_EQ(QApplication::focusWidget(), other);
        }
    }
    settings.hide();
    delete guard;
}

TEST(FocusReturn, MenusAndTheMainWindowItselfAreLeftToQt)
{
    QWidget main;
    QWidget popup(nullptr, Qt::Popup);
    QWidget tip(nullptr, Qt::ToolTip);
    main.show();
    EXPECT_EQ(FocusReturn::returnTarget(main, &main), nullptr);
    EXPECT_EQ(FocusReturn::returnTarget(popup, &main), nullptr);
    EXPECT_EQ(FocusReturn::returnTarget(tip, &main), nullptr);
    main.hide();
    // The same kind of ownerless window gets the main window in the "help" case above; here the
    // hidden main window alone makes the answer null.
    QWidget help(nullptr, Qt::Window);
    // A main window that is not on show takes nothing.
    EXPECT_EQ(FocusReturn::returnTarget(help, &main), nullptr);
}
