// The cell of one of the folder's other files: its geometry for the grid's sizes, the
// information line only where the photo cells have room for captions, its tooltip, its hovered
// and selected looks, the desktop's thumbnail fitted in, its context menu and rename alert.

#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "support/TempDir.h"
#include "model/Toast.h"
#include "views/folders/FolderGridView.h"
#include "views/grid/OtherFileCell.h"
#include "views/grid/OtherFileCellMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <memory>

TEST(OtherFileCellTest, GeometryFollowsTheCellSize)
{
    const struct
    {
        double size;
        double pictureWidth;
        double pictureHeight;
        double badgeSize;
        double badgeColumn;
    } cases[] = {
        { 200, 192, 144, 28.8, 43.2 }, { 106, 98, 74, 14.8, 22.2 }, // 73.5 rounds up
        { 105, 97, 73, 14.6, 21.9 }, // 72.75 rounds up
        { 100, 92, 69, 13.8, 20.7 }, { 60, 52, 39, 13, 19.5 }, // the smallest badge
        { 300, 292, 219, 30, 45 }, // the largest badge
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const OtherFileCell::Geometry g = OtherFileCell::geometry(c.size, 400, false);
        EXPECT_DOUBLE_EQ(g.width, c.size + 8);
        EXPECT_DOUBLE_EQ(g.height, 400);
        EXPECT_DOUBLE_EQ(g.pictureWidth, c.pictureWidth);
        EXPECT_DOUBLE_EQ(g.pictureHeight, c.pictureHeight);
        EXPECT_NEAR(g.badgeSize, c.badgeSize, 1e-9);
        EXPECT_NEAR(g.badgeColumn, c.badgeColumn, 1e-9);
    }
    const OtherFileCell::Geometry g = OtherFileCell::geometry(200, 400, false);
    EXPECT_NEAR(g.iconMaxWidth, 105.6, 1e-9);
    EXPECT_NEAR(g.iconMaxHeight, 123.84, 1e-9);
}

TEST(OtherFileCellTest, InformationLineOnlyWithRoom)
{
    // Picture 144 high at size 200: the line needs a cell 188 high.
    EXPECT_TRUE(OtherFileCell::geometry(200, 188, false).showsInfo);
    EXPECT_FALSE(OtherFileCell::geometry(200, 187.5, false).showsInfo);
    EXPECT_FALSE(OtherFileCell::geometry(200, 400, true).showsInfo);
}

TEST(OtherFileCellTest, ToolTip)
{
    EXPECT_EQ(OtherFileCell::toolTip(QStringLiteral("/a/informe final.pdf")),
        QStringLiteral("Doble clic para abrir «informe final.pdf» con su app"));
}

namespace {

// The colour at a point of a cell painted on a dark ground.
QColor paintedAt(const OtherFileCell::Look &look, QPointF point)
{
    const OtherFileCell::Geometry g = OtherFileCell::geometry(200, 200, false);
    QImage image(QSize(int(g.width) + 4, int(g.height) + 4), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    OtherFileCell::paint(painter, QPointF(2, 2), g, QStringLiteral("/nada/informe.pdf"), look);
    painter.end();
    return image.pixelColor((point + QPointF(2, 2)).toPoint());
}

} // namespace

TEST(OtherFileCellTest, SelectedAndHoveredLooks)
{
    // On the left edge, half way down: the border.
    const QPointF edge(1, 100);
    OtherFileCell::Look plain;
    plain.boxes = false;
    EXPECT_EQ(paintedAt(plain, edge), QColor(Qt::black));
    OtherFileCell::Look hover = plain;
    hover.hover = 1;
    hover.badgeHover = 1;
    const QColor accent = paintedAt(hover, QPointF(0.75, 100));
    EXPECT_GT(accent.green(), accent.red()); // the accent's teal
    // Part way into the hover look, the border and the kind badge are part way in.
    OtherFileCell::Look halfway = plain;
    halfway.hover = 0.5;
    halfway.badgeHover = 0.5;
    const QColor border = paintedAt(halfway, QPointF(0.75, 100));
    EXPECT_GT(border.green(), 0);
    EXPECT_LT(border.green(), accent.green());
    EXPECT_GT(border.green(), border.red());
    // The badge reads upwards in the middle of its column at the picture's left edge.
    const OtherFileCell::Geometry g = OtherFileCell::geometry(200, 200, false);
    const auto badgeLight = [&g](const OtherFileCell::Look &look) {
        int brightest = 0;
        for (int y = int(g.picture().top()); y < int(g.picture().bottom()); ++y) {
            const QColor at = paintedAt(look, QPointF(g.picture().left() + g.badgeColumn / 2, y));
            brightest = std::max(brightest, at.green());
        }
        return brightest;
    };
    const int rest = badgeLight(plain);
    const int half = badgeLight(halfway);
    const int whole = badgeLight(hover);
    EXPECT_GT(half, rest);
    EXPECT_LT(half, whole);
    OtherFileCell::Look selected = plain;
    selected.selected = true;
    EXPECT_EQ(paintedAt(selected, edge), QColor(Qt::white));
    // Inside, the accent's fill at 22 %.
    const QColor fill = paintedAt(selected, QPointF(100, 190));
    EXPECT_GT(fill.green(), 20);
    EXPECT_LT(fill.red(), fill.green());
}

TEST(OtherFileCellTest, KindBadgeKeepsItsNaturalLength)
{
    // At the smallest badge a wide kind is longer than the picture is high: it reads on past
    // the picture's top and bottom edges rather than being cut.
    const OtherFileCell::Geometry g = OtherFileCell::geometry(60, 100, false);
    QImage image(QSize(int(g.width), int(g.height)), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    OtherFileCell::Look look;
    look.boxes = false;
    OtherFileCell::paint(painter, QPointF(0, 0), g, QStringLiteral("/nada/planos.wwww"), look);
    painter.end();
    // The badge's teal, above and below the picture, within the badge's column.
    const auto tealRows = [&](int from, int to) {
        int found = 0;
        for (int y = from; y < to; ++y) {
            for (int x = int(g.picture().left()); x < int(g.picture().left() + g.badgeColumn);
                 ++x) {
                const QColor at = image.pixelColor(x, y);
                if (at.green() > at.red() + 12)
                    ++found;
            }
        }
        return found;
    };
    const int top = int(g.picture().top());
    const int bottom = int(std::ceil(g.picture().bottom()));
    EXPECT_GT(tealRows(0, top - 1), 0);
    EXPECT_GT(tealRows(bottom + 1, bottom + 4), 0);
}

TEST(OtherFileCellTest, ThumbnailFitsTheIconRoom)
{
    const OtherFileCell::Geometry g = OtherFileCell::geometry(200, 200, false);
    // Room 105.6 × 123.84 in the picture area 192 × 144 at (4, 4).
    const QRectF tall = OtherFileCell::pictureFrame(g, QSizeF(180, 256));
    EXPECT_NEAR(tall.height(), 123.84, 1e-9);
    EXPECT_NEAR(tall.width(), 180 * 123.84 / 256, 1e-9);
    EXPECT_NEAR(tall.center().x(), 100, 1e-9);
    EXPECT_NEAR(tall.center().y(), 76, 1e-9);
    const QRectF wide = OtherFileCell::pictureFrame(g, QSizeF(256, 128));
    EXPECT_NEAR(wide.width(), 105.6, 1e-9);
    EXPECT_NEAR(wide.height(), 52.8, 1e-9);
}

TEST(OtherFileCellTest, ThePictureCastsASoftShadow)
{
    const OtherFileCell::Geometry g = OtherFileCell::geometry(200, 200, false);
    QImage thumbnail(QSize(100, 100), QImage::Format_ARGB32);
    thumbnail.fill(Qt::white);
    const QRectF frame = OtherFileCell::pictureFrame(g, thumbnail.size()).translated(2, 2);
    QImage image(QSize(int(g.width) + 4, int(g.height) + 4), QImage::Format_ARGB32);
    const QColor background(128, 128, 128);
    image.fill(background);
    QPainter painter(&image);
    OtherFileCell::Look look;
    look.boxes = false;
    look.hover = true;
    OtherFileCell::paint(
        painter, QPointF(2, 2), g, QStringLiteral("/nada/informe.pdf"), look, thumbnail);
    painter.end();
    // Beside the picture, away from it, the plate alone.
    const int middle = int(frame.center().y());
    const int plate = image.pixelColor(int(frame.left()) - 12, middle).red();
    // The shadow reaches a few points out on every side, most below, where it is one point
    // lower, and fades with the distance.
    const int below = image.pixelColor(int(frame.center().x()), int(frame.bottom()) + 2).red();
    const int left = image.pixelColor(int(frame.left()) - 2, middle).red();
    const int further = image.pixelColor(int(frame.center().x()), int(frame.bottom()) + 5).red();
    EXPECT_LT(below, plate - 8);
    EXPECT_LT(left, plate - 3);
    EXPECT_LT(below, left);
    EXPECT_GT(further, below);
    EXPECT_EQ(image.pixelColor(frame.center().toPoint()), QColor(Qt::white));
}

TEST(OtherFileCellTest, MenuOffersTheFileActionsInOrder)
{
    const TempDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(prefs);
    std::unique_ptr<QMenu> menu(
        OtherFileCellMenu::make(state, QStringLiteral("/a/informe & co.pdf"), nullptr));
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(texts,
        (QStringList { QStringLiteral("Abrir"), QStringLiteral("Mostrar en el gestor de archivos"),
            QStringLiteral("—"), QStringLiteral("Copiar a…"), QStringLiteral("Mover a…"),
            QStringLiteral("Renombrar…"), QStringLiteral("—"),
            QStringLiteral("Mover a la Papelera…") }));
}

TEST(OtherFileCellTest, RenameAlertAnswersWithTheTypedName)
{
    const struct
    {
        bool accept;
        std::optional<QString> answered;
    } cases[] = { { true, QStringLiteral("nuevo.txt") }, { false, std::nullopt } };
    for (const auto &c : cases) {
        std::optional<QString> answered;
        QPointer<QDialog> alert = OtherFileCellMenu::askNewName(
            QStringLiteral("/a/viejo.txt"), [&answered](const QString &typed) { answered = typed; },
            nullptr);
        ASSERT_TRUE(alert);
        auto *field = alert->findChild<QLineEdit *>(QStringLiteral("newName"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), QStringLiteral("viejo.txt"));
        EXPECT_EQ(field->size(), QSize(300, 24));
        const QList<QLabel *> labels = alert->findChildren<QLabel *>();
        ASSERT_FALSE(labels.isEmpty());
        EXPECT_EQ(labels.first()->text(), QStringLiteral("Renombrar «viejo.txt»"));
        QStringList buttons;
        QPushButton *rename = nullptr;
        for (QPushButton *button : alert->findChildren<QPushButton *>()) {
            buttons.append(button->text());
            if (button->text() == QStringLiteral("Renombrar"))
                rename = button;
        }
        EXPECT_TRUE(buttons.contains(QStringLiteral("Cancelar")));
        ASSERT_NE(rename, nullptr);
        EXPECT_TRUE(rename->isDefault());
        field->setText(QStringLiteral("nuevo.txt"));
        if (c.accept)
            rename->click();
        else
            alert->reject();
        EXPECT_EQ(answered, c.answered);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(alert);
    }
}

TEST(OtherFileCellTest, ClickSelectsTheFileAloneAndDoubleClickOpensIt)
{
    const TempDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.json")));
    prefs.setValue(QStringLiteral("gridOtherFiles"), true);
    AppState state(prefs);
    // A program: opening it is refused with a toast, which shows that it was asked to open.
    const QString tool = dir.write(QStringLiteral("tool.sh"), "#!/bin/sh\n");
    state.setOtherFiles({ tool });
    state.setSelection({ QUuid::createUuid() });
    FolderGridView view(state);
    view.resize(600, 400);
    view.show();
    ASSERT_EQ(view.tiles(), QStringList { tool });
    const QPoint centre
        = view.tileRect(0).center().toPoint() - QPoint(0, view.verticalScrollBar()->value());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(state.selectedFolderCell(), tool);
    EXPECT_TRUE(state.selection().isEmpty());
    EXPECT_FALSE(state.toast());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.toast().has_value(); }, 10000));
    EXPECT_TRUE(state.toast()->message.startsWith(QStringLiteral("«tool.sh» es un programa")));
}
