// Esc closes the window the watcher is placed in: not with a modifier, not while a modal dialog
// of it is shown, never another window, and after a move only the new window.

#include "settings/ui/EscapeClosesWindow.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Counts the key presses that reach the widget it watches (modifier keys left out).
class Recorder final : public QObject
{
public:
    int keys = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt
            && key != Qt::Key_Meta)
            ++keys;
        return false;
    }
};

// A top-level window with a text field that has the focus.
struct Window
{
    Window()
    {
        auto *layout = new QVBoxLayout(&widget);
        field = new QLineEdit(&widget);
        layout->addWidget(field);
        field->installEventFilter(&recorder);
        widget.show();
        widget.activateWindow();
        field->setFocus();
    }

    QWidget widget;
    QLineEdit *field = nullptr;
    Recorder recorder;
};

} // namespace

TEST(EscapeClosesWindow, OnlyAnEscWithoutModifiersClosesTheWindow)
{
    const struct
    {
        const char *name;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    } cases[] = {
        { "Esc", Qt::NoModifier, true },
        { "keypad Esc", Qt::KeypadModifier, true },
        { "Shift", Qt::ShiftModifier, false },
        { "Ctrl", Qt::ControlModifier, false },
        { "Alt", Qt::AltModifier, false },
        { "Meta", Qt::MetaModifier, false },
        { "Shift keypad", Qt::ShiftModifier | Qt::KeypadModifier, false },
        { "Ctrl Alt", Qt::ControlModifier | Qt::AltModifier, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        new EscapeClosesWindow(window.field);
        QTest::keyClick(window.field, Qt::Key_Escape, c.modifiers);
        EXPECT_EQ(window.widget.isVisible(), !c.closes);
        // A key that closes goes no further; one that does not reaches the text field.
        EXPECT_EQ(window.recorder.keys, c.closes ? 0 : 1);
    }
}

TEST(EscapeClosesWindow, OtherKeysPassThrough)
{
    Window window;
    new EscapeClosesWindow(&window.widget);
    QTest::keyClicks(window.field, QStringLiteral("ab"));
    QTest::keyClick(window.field, Qt::Key_Return);
    EXPECT_TRUE(window.widget.isVisible());
    EXPECT_EQ(window.field->text(), QStringLiteral("ab"));
    EXPECT_EQ(window.recorder.keys, 3);
}

TEST(EscapeClosesWindow, TheKeyIsTakenWhereItFirstArrivesAtTheWindow)
{
    Window window;
    new EscapeClosesWindow(&window.widget);
    ASSERT_NE(window.widget.windowHandle(), nullptr);
    QTest::keyClick(window.widget.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(window.widget.isVisible());
    EXPECT_EQ(window.recorder.keys, 0);
}

TEST(EscapeClosesWindow, AModalDialogOfTheWindowKeepsItOpenAndGetsItsEsc)
{
    Window window;
    new EscapeClosesWindow(&window.widget);
    auto *dialog = new QDialog(&window.widget);
    auto *dialogField = new QLineEdit(dialog);
    dialog->open(); // window-modal
    dialogField->setFocus();
    ASSERT_TRUE(dialog->isVisible());

    // Esc meant for the window while its dialog is up: nothing is closed.
    QTest::keyClick(window.field, Qt::Key_Escape);
    EXPECT_TRUE(window.widget.isVisible());
    EXPECT_TRUE(dialog->isVisible());

    // Esc in the dialog is the dialog's: it closes the dialog alone.
    QTest::keyClick(dialogField, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(window.widget.isVisible());

    // With the dialog gone, Esc closes the window again.
    QTest::keyClick(window.field, Qt::Key_Escape);
    EXPECT_FALSE(window.widget.isVisible());
}

TEST(EscapeClosesWindow, AnotherWindowKeepsItsEsc)
{
    Window served;
    Window other;
    new EscapeClosesWindow(&served.widget);
    QTest::keyClick(other.field, Qt::Key_Escape);
    EXPECT_TRUE(served.widget.isVisible());
    EXPECT_TRUE(other.widget.isVisible());
    EXPECT_EQ(other.recorder.keys, 1);
    QTest::keyClick(other.widget.windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(other.widget.isVisible());
    EXPECT_EQ(other.recorder.keys, 2);
}

TEST(EscapeClosesWindow, AfterAMoveOnlyTheNewWindowCloses)
{
    Window first;
    Window second;
    auto *watcher = new EscapeClosesWindow(first.field);
    watcher->setParent(second.field);

    QTest::keyClick(first.field, Qt::Key_Escape);
    EXPECT_TRUE(first.widget.isVisible());
    EXPECT_EQ(first.recorder.keys, 1);

    QTest::keyClick(second.field, Qt::Key_Escape);
    EXPECT_FALSE(second.widget.isVisible());
    EXPECT_EQ(second.recorder.keys, 0);

    // Gone with its window's widgets: Esc is an ordinary key again.
    second.widget.show();
    delete watcher;
    QTest::keyClick(second.field, Qt::Key_Escape);
    EXPECT_TRUE(second.widget.isVisible());
    EXPECT_EQ(second.recorder.keys, 1);
}
