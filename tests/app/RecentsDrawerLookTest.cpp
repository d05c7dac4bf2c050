// The recent-folders drawer draws its two dividers, below the header and above the footer, as
// the windows' shared faint divider.

#include "support/TempDir.h"

#include "app/RecentsDrawer.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "views/common/Divider.h"

#include <QFrame>

#include <gtest/gtest.h>

#include <memory>

TEST(RecentsDrawerLook, DividersAreTheSharedFaintDivider)
{
    TempDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(prefs);
    QWidget window;
    window.resize(1200, 800);
    // The window owns the drawer as its child and is declared after the state, so both are
    // destroyed before the state they use.
    auto *drawer = new RecentsDrawer(state, &window);
    drawer->setGeometry(window.rect());

    const std::unique_ptr<QFrame> shared(faintDivider(nullptr));
    QList<QFrame *> lines;
    const QList<QFrame *> frames = drawer->findChildren<QFrame *>();
    for (QFrame *frame : frames) {
        // QFrame is also the base of labels and scroll areas, and findChildren searches every
        // level, so only the horizontal line shape picks out the dividers.
        if (frame->frameShape() == QFrame::HLine)
            lines.append(frame);
    }
    // The exact count must stop the test here: with an empty list the loop below would check
    // nothing and pass.
    ASSERT_EQ(lines.size(), 2);
    for (const QFrame *line : std::as_const(lines)) {
        EXPECT_EQ(line->frameShadow(), shared->frameShadow());
        EXPECT_EQ(line->styleSheet().toStdString(), shared->styleSheet().toStdString());
        EXPECT_EQ(line->lineWidth(), shared->lineWidth());
    }
}
