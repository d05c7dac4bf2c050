// The main window's sheets: setting the state's sheet kind shows that sheet over the window,
// closing the sheet by the window's own close empties the kind, and the same kind then opens
// again at once, with a sheet made anew.

#include "ViewsTestSupport.h"

#include "model/SheetKind.h"
#include "views/window/ContentView.h"
#include "views/window/SheetRouter.h"

#include <QDialog>
#include <QLayout>
#include <QPointer>

namespace {

class SheetPresentationTest : public ViewsTest
{
protected:
    // The sheet dialog on screen over `content`, if any.
    static QDialog *shownSheet(ContentView &content)
    {
        for (QDialog *dialog : content.findChildren<QDialog *>(QStringLiteral("sheet"))) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(SheetPresentationTest, ClosingASheetEmptiesTheKindAndTheSameKindOpensAgainAtOnce)
{
    load({ photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg")) });
    ContentView content(*m_state);
    content.resize(1400, 900);
    content.show();

    for (const SheetKind kind : { SheetKind::rename, SheetKind::cameraSync, SheetKind::taste }) {
        SCOPED_TRACE(SheetRouter::title(kind).toStdString());
        m_state->setActiveSheet(kind);
        QPointer<QDialog> first = shownSheet(content);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->windowTitle(), SheetRouter::title(kind));
        EXPECT_EQ(first->windowModality(), Qt::WindowModal);
        QPointer<QWidget> firstView = first->layout()->itemAt(0)->widget();
        ASSERT_NE(firstView, nullptr);

        // The close of the sheet's window, as its title bar gives it.
        first->close();
        EXPECT_FALSE(m_state->activeSheet().has_value());
        EXPECT_EQ(shownSheet(content), nullptr);
        EXPECT_TRUE(waitUntil([&] { return first.isNull() && firstView.isNull(); }));

        m_state->setActiveSheet(kind);
        QDialog *second = shownSheet(content);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(m_state->activeSheet(), kind);
        ASSERT_NE(second->layout()->itemAt(0)->widget(), nullptr);
        second->reject();
        EXPECT_FALSE(m_state->activeSheet().has_value());
    }
}
