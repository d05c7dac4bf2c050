// The empty states of the templates and person-codes tabs: their big symbol at its size in
// points, on the real tabs over an empty library.

#include "iptc/IPTCLibrary.h"
#include "iptc/ui/IPTCCodesTab.h"
#include "iptc/ui/IPTCTemplatesTab.h"
#include "model/AppState.h"
#include "views/common/SymbolDrawing.h"

#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Shows the templates and codes tabs over a library emptied of both lists, then checks that each
// reports its empty state and that the pixmap of its emptySymbol label is a square of
// SymbolDrawing::pixels(40) a side.
TEST(IPTCLibraryTabEmptyState, theBigSymbolIsDrawnAtFortyPoints)
{
    // The library builds a default template when its document is missing, so the setters below
    // still have to empty it.
    QFile::remove(IPTCLibrary::fileURL());
    IPTCLibrary library;
    library.setCodeLists({});
    library.setTemplates({});
    AppState state;

    IPTCTemplatesTab templates(state, library, [] {});
    templates.resize(1120, 700);
    templates.show();
    IPTCCodesTab codes(library);
    codes.resize(1120, 700);
    codes.show();

    struct Case
    {
        const char *where;
        bool empty;
        const QWidget &tab;
    };
    const Case cases[] = {
        { "templates", templates.isShowingEmptyState(), templates },
        { "codes", codes.isShowingEmptyState(), codes },
    };
    const int px = SymbolDrawing::pixels(40);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_TRUE(c.empty);
        const auto *symbol = c.tab.findChild<QLabel *>(QStringLiteral("emptySymbol"));
        ASSERT_NE(symbol, nullptr);
        EXPECT_TRUE(symbol->isVisible());
        const QPixmap pixmap = symbol->pixmap();
        ASSERT_FALSE(pixmap.isNull());
        // The size is taken in device-independent pixels, so a scaled screen with a denser pixmap
        // gives the same result.
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(px, px));
    }
}

} // namespace
