// A plain press on a photo of a larger selection keeps the selection, so that a drag from it
// carries every selected photo; the release without a drag selects that photo alone.

#include "GridTestSupport.h"

#include <QTest>

TEST_F(GridTest, PressOnASelectedPhotoKeepsTheSelectionUntilTheRelease)
{
    const AppState::PhotoList shown = photos(4);
    load(shown);
    GridView &grid = makeGrid();
    QWidget *viewport = grid.viewport();
    m_state->setSelection({ shown.at(1)->id(), shown.at(2)->id() });

    QTest::mousePress(viewport, Qt::LeftButton, {}, centreOf(shown.at(2)));
    EXPECT_EQ(m_state->selection(), (QSet<QUuid>{ shown.at(1)->id(), shown.at(2)->id() }));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centreOf(shown.at(2)));
    EXPECT_EQ(m_state->selection(), QSet<QUuid>{ shown.at(2)->id() });

    // A press on a photo outside the selection selects it at once.
    m_state->setSelection({ shown.at(1)->id(), shown.at(2)->id() });
    QTest::mousePress(viewport, Qt::LeftButton, {}, centreOf(shown.at(3)));
    EXPECT_EQ(m_state->selection(), QSet<QUuid>{ shown.at(3)->id() });
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centreOf(shown.at(3)));

    // A press whose release never came (it went to a drag) is forgotten at the next press.
    m_state->setSelection({ shown.at(1)->id(), shown.at(2)->id() });
    QTest::mousePress(viewport, Qt::LeftButton, {}, centreOf(shown.at(1)));
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(m_state->selection(), (QSet<QUuid>{ shown.at(1)->id(), shown.at(2)->id() }));
}
