// The header of the function palette on a wide window: the open folder's name on one line,
// shortened with "…" when it is longer than the header; the colour of its second line and of the
// tiles' shortcuts.

#include "support/TempDir.h"

#include "app/LauncherPanel.h"
#include "app/LauncherTile.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/SymbolDrawing.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QLabel>

#include <gtest/gtest.h>

TEST(LauncherHeader, TheFolderNameStaysOnOneLineInsideTheHeader)
{
    TempDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(prefs);
    QWidget host;
    host.resize(200, 200);
    host.show();
    auto *panel = new LauncherPanel(state, &host);
    panel->show();
    panel->resize(2600, 130);
    ASSERT_TRUE(panel->showsHeader());

    struct Case
    {
        QString name;
        bool whole;
    };
    const Case cases[] = {
        { QStringLiteral("Boda"), true },
        { QStringLiteral("2026-05-12 Boda de Ana y Luis en la finca de los abuelos"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString folder = dir.filePath(c.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        state.setFolder(folder);
        panel->refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *title = qobject_cast<ElidedLabel *>(panel->headerTitle());
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), c.name);
        const QString shown = title->shown();
        if (c.whole) {
            EXPECT_EQ(shown, c.name);
        } else {
            EXPECT_TRUE(shown.endsWith(QStringLiteral("…")));
            EXPECT_TRUE(c.name.startsWith(shown.chopped(1)));
        }
        // What is drawn fits the label, and the label the header's 230 points.
        EXPECT_LE(title->fontMetrics().horizontalAdvance(shown), title->contentsRect().width());
        const QRect inPanel(title->mapTo(panel, QPoint(0, 0)), title->size());
        EXPECT_LE(inPanel.right(), 20 + 230);
    }
}

// The header's subtitle and the tiles' shortcuts are in the tertiary text colour.
TEST(LauncherHeader, SubtitleAndShortcutsAreInTheTertiaryTextColour)
{
    TempDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(prefs);
    LauncherPanel panel(state);
    EXPECT_EQ(panel.headerSubtitle()->palette().color(QPalette::WindowText), tertiaryTextColor());

    // The brightest pixel of a shortcut drawn on black: a fully covered stroke of its letters.
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette black = host.palette();
    black.setColor(QPalette::Window, Qt::black);
    host.setPalette(black);
    auto *tile = new LauncherTile(QStringLiteral("sdcard"), QStringLiteral("Importar tarjeta"),
        QStringLiteral("Ctrl+I"), &host);
    tile->resize(tile->sizeHint());
    host.resize(tile->size());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage image = host.grab().toImage();
    const QFontMetrics hint(SymbolDrawing::uiFont(10, QFont::Medium));
    int brightest = 0;
    for (int y = image.height() - 6 - hint.height(); y < image.height() - 6; ++y) {
        for (int x = 0; x < image.width(); ++x)
            brightest = qMax(brightest, qGray(image.pixel(x, y)));
    }
    EXPECT_NEAR(brightest, qRound(255 * tertiaryTextColor().alphaF()), 2);
}
