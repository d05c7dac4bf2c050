#pragma once

#include "platform/prefs/Preferences.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/folders/FolderCell.h"
#include "views/grid/GridCellMetrics.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

// A folder tile grabbed at rest and under a drop: at a point of its plain fill (right of its short
// name, clear of the border and the badge) the drop shows what lay there at rest under the
// accent at 42 %, the tile's drop look painted once.
inline void expectDropFilledOnce(
    const QImage &rest, const QImage &dropped, int cellSize, const Preferences &prefs)
{
    const FolderCell::Geometry g = FolderCell::geometry(cellSize, GridCellMetrics::read(prefs));
    const QPoint plain(int(g.width) - 12, int(g.name.center().y()));
    QImage expected = rest.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&expected);
        painter.fillRect(QRect(plain, QSize(1, 1)), withOpacity(accentColor(), 0.42));
    }
    const QColor want = expected.pixelColor(plain);
    const QColor got = dropped.pixelColor(plain);
    EXPECT_NEAR(got.red(), want.red(), 2);
    EXPECT_NEAR(got.green(), want.green(), 2);
    EXPECT_NEAR(got.blue(), want.blue(), 2);
    EXPECT_NEAR(got.alpha(), want.alpha(), 2);
}
