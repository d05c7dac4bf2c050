#pragma once

#include "views/common/EqualDigits.h"
#include "views/common/LabelLook.h"
#include "views/common/SmallControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

// A shown control at the small control size: its font, its height, and room for `text`.
inline void expectSmallControl(const QWidget &widget, const QString &text)
{
    SCOPED_TRACE(text.toStdString());
    EXPECT_DOUBLE_EQ(widget.font().pointSizeF(), SmallControl::fontPoints());
    EXPECT_EQ(widget.height(), SmallControl::height);
    EXPECT_LE(QFontMetrics(widget.font()).height(), SmallControl::height);
    EXPECT_GE(widget.width(), QFontMetrics(widget.font()).horizontalAdvance(text));
}

// A text in the caption size of hints and secondary lines.
inline void expectCaption(const QFont &font, const QString &what)
{
    SCOPED_TRACE(what.toStdString());
    EXPECT_EQ(font.pixelSize(), -1);
    EXPECT_DOUBLE_EQ(font.pointSizeF(), captionFont(font).pointSizeF());
}

// A count or value in the desktop's UI font, whose digits are of one width; not the fixed-pitch
// face.
inline void expectEqualDigitsInUiFont(const QFont &font, const QString &what)
{
    SCOPED_TRACE(what.toStdString());
    EXPECT_EQ(QFontInfo(font).family(), QFontInfo(QApplication::font()).family());
    EXPECT_FALSE(QFontInfo(font).fixedPitch());
    EXPECT_TRUE(EqualDigits::holds(font));
}
