// The focus and burst panel's texts at their point sizes, and every row of it inside the panel's
// fixed width, whatever the folder's counts and the sharpness pass.

#include "ViewsTestSupport.h"

#include "focus/FocusState.h"
#include "views/bars/FocusFilterPanel.h"
#include "views/common/Divider.h"
#include "views/common/EqualDigits.h"
#include "views/common/SymbolDrawing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>

#include <memory>

namespace {

class FocusFilterPanelTest : public ViewsTest
{
protected:
    void loadPhotos(int count)
    {
        AppState::PhotoList photos;
        for (int i = 0; i < count; ++i)
            photos.append(photo(QStringLiteral("IMG_%1.jpg").arg(i)));
        load(photos);
    }
};

TEST_F(FocusFilterPanelTest, TextsAreSetInPoints)
{
    loadPhotos(3);
    FocusFilterPanel panel(*m_state);
    const struct
    {
        const char *name;
        const QWidget *widget;
        double points;
        QFont::Weight weight;
    } cases[] = {
        { "title", panel.findChild<QLabel *>(QStringLiteral("headerTitle")), 14, QFont::DemiBold },
        { "Todas", panel.row(SharpFilter::any), 13, QFont::Normal },
        { "Nítidas", panel.row(SharpFilter::sharp), 13, QFont::Normal },
        { "Desenfocadas", panel.row(SharpFilter::blurry), 13, QFont::Normal },
        { "Ojos cerrados", panel.row(SharpFilter::eyesClosed), 13, QFont::Normal },
        { "burst note", panel.burstNote(), 11, QFont::Normal },
        { "status", panel.statusText(), 11, QFont::Normal },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        ASSERT_NE(item.widget, nullptr);
        EXPECT_DOUBLE_EQ(item.widget->font().pointSizeF(), item.points);
        EXPECT_EQ(item.widget->font().weight(), item.weight);
        // A row is as tall as its text with 6 points above and below.
        if (qobject_cast<const QAbstractButton *>(item.widget)) {
            EXPECT_EQ(item.widget->height(), QFontMetrics(item.widget->font()).height() + 12);
        }
    }

    // The header's symbol is drawn at its title's 14 points.
    const auto *symbol = panel.findChild<QLabel *>(QStringLiteral("headerSymbol"));
    ASSERT_NE(symbol, nullptr);
    const int side = SymbolDrawing::pixels(14);
    EXPECT_EQ(symbol->pixmap().deviceIndependentSize(), QSizeF(side, side));
}

// A row's count is in the row's own UI font at 13 points, whose digits are of one width: a longer
// count widens the row by exactly that font's advance of its added digits.
TEST_F(FocusFilterPanelTest, CountsAreInTheRowsFontWithDigitsOfOneWidth)
{
    const SharpFilter rows[] = { SharpFilter::any, SharpFilter::eyesClosed };
    const auto widths = [&](int photos) {
        loadPhotos(photos);
        for (int i = 0; i < photos; ++i)
            m_state->photos().at(i)->setEyesClosed(true);
        FocusFilterPanel panel(*m_state);
        QList<int> widths;
        for (const SharpFilter sharp : rows) {
            EXPECT_EQ(panel.count(sharp), photos);
            widths.append(panel.row(sharp)->sizeHint().width());
        }
        return widths;
    };
    const QList<int> few = widths(1);
    const QList<int> many = widths(12345);

    FocusFilterPanel panel(*m_state);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QFont font = panel.row(rows[i])->font();
        EXPECT_EQ(QFontInfo(font).family(), QFontInfo(QApplication::font()).family());
        EXPECT_DOUBLE_EQ(font.pointSizeF(), 13);
        EXPECT_EQ(font.weight(), QFont::Normal);
        EXPECT_TRUE(EqualDigits::holds(font));
        const QFontMetrics metrics(font);
        EXPECT_EQ(many[i] - few[i],
            metrics.horizontalAdvance(QStringLiteral("12345"))
                - metrics.horizontalAdvance(QStringLiteral("1")));
    }
}

TEST_F(FocusFilterPanelTest, EveryRowStaysInsideThePanel)
{
    const struct
    {
        const char *name;
        int photos;
        int done;
        int total;
        bool barBeside;
    } cases[] = {
        { "no pass, few photos", 10, 0, 0, true },
        { "no pass, many photos", 1200, 0, 0, true },
        { "pass at 12 of 40", 40, 12, 40, true },
        { "pass at 250 of 800", 800, 250, 800, false },
        { "pass at 1200 of 1200", 1200, 1200, 1200, false },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        loadPhotos(item.photos);
        for (int i = 0; i < item.photos; i += 3)
            m_state->photos().at(i)->setEyesClosed(true);
        m_state->focus().setBurstTotal(item.photos / 10);
        m_state->setNewCount(item.photos);
        m_state->focus().setSharpTotal(item.total);
        m_state->focus().setSharpDone(item.done);

        FocusFilterPanel panel(*m_state);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        panel.layout()->activate();
        EXPECT_EQ(panel.width(), 310);
        EXPECT_LE(panel.layout()->minimumSize().width(), 310);

        // Nothing reaches into the 16-point padding on either side.
        const QRect inside = panel.rect().adjusted(16, 16, -16, -16);
        for (const QWidget *child : panel.findChildren<QWidget *>()) {
            if (!child->isVisible())
                continue;
            SCOPED_TRACE(child->metaObject()->className());
            EXPECT_GE(child->geometry().left(), inside.left());
            EXPECT_LE(child->geometry().right(), inside.right());
        }

        const QLabel *status = panel.statusText();
        const QProgressBar *bar = panel.progressBar();
        EXPECT_EQ(bar->isVisible(), item.total > 0);
        if (item.total == 0)
            continue;
        // The progress text is whole; beside its bar when both fit on one line, else under it.
        const QFontMetrics metrics(status->font());
        if (item.barBeside) {
            EXPECT_GE(status->width(), metrics.horizontalAdvance(status->text()));
            EXPECT_LE(bar->geometry().right(), status->geometry().left());
        } else {
            EXPECT_LE(bar->geometry().bottom(), status->geometry().top());
            EXPECT_EQ(bar->width(), inside.width());
        }
        EXPECT_GE(status->height(), status->heightForWidth(status->width()));
    }
}

} // namespace

namespace {

// The panel's two separator lines are the windows' shared divider.
TEST_F(FocusFilterPanelTest, ItsSeparatorsAreTheSharedDivider)
{
    loadPhotos(3);
    FocusFilterPanel panel(*m_state);
    const std::unique_ptr<QFrame> shared(faintDivider(nullptr));
    int lines = 0;
    for (const QFrame *frame : panel.findChildren<QFrame *>()) {
        if (frame->frameShape() != QFrame::HLine)
            continue;
        ++lines;
        EXPECT_EQ(frame->styleSheet(), shared->styleSheet());
        EXPECT_EQ(frame->frameShadow(), shared->frameShadow());
    }
    EXPECT_EQ(lines, 2);
}

} // namespace

namespace {

// Every focus row's title is read whole, whichever row is chosen and however long the counts
// beside the titles: on one line where it fits, else on more, the row as tall as its lines.
TEST_F(FocusFilterPanelTest, EveryTitleIsReadWhole)
{
    const QList<SharpFilter> rows
        = { SharpFilter::any, SharpFilter::sharp, SharpFilter::blurry, SharpFilter::eyesClosed };
    const QStringList titles = { QStringLiteral("Todas"), QStringLiteral("Nítidas"),
        QStringLiteral("Desenfocadas o movidas"), QStringLiteral("Ojos cerrados") };
    for (const int photos : { 3, 40, 1200 }) {
        loadPhotos(photos);
        // A third blurred, a third with closed eyes.
        for (int i = 0; i < photos; i += 3)
            m_state->photos().at(i)->setSharpness(0.0);
        for (int i = 1; i < photos; i += 3)
            m_state->photos().at(i)->setEyesClosed(true);
        for (const SharpFilter chosen : rows) {
            SCOPED_TRACE(std::to_string(photos) + " photos, row "
                + titles.at(rows.indexOf(chosen)).toStdString() + " chosen");
            PhotoFilter filter = m_state->filter();
            filter.sharp = chosen;
            m_state->applyFilter(filter);
            FocusFilterPanel panel(*m_state);
            panel.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
            panel.layout()->activate();
            for (qsizetype i = 0; i < rows.size(); ++i) {
                SCOPED_TRACE(titles.at(i).toStdString());
                const QAbstractButton *row = panel.row(rows.at(i));
                const QStringList lines = panel.titleLines(rows.at(i));
                ASSERT_FALSE(lines.isEmpty());
                EXPECT_EQ(lines.join(QLatin1Char(' ')), titles.at(i));
                const QFontMetrics metrics(row->font());
                // Each line beside the symbol and before the count and its 8-point gap (and the
                // chosen row's checkmark after the count).
                const QString count = QString::number(panel.count(rows.at(i)));
                int room = row->width() - 2 * 8 - 18 - 9 - 8
                    - QFontMetrics(EqualDigits::font(row->font())).horizontalAdvance(count);
                if (rows.at(i) == chosen)
                    room -= 9 + SymbolDrawing::pixels(11);
                for (const QString &line : lines)
                    EXPECT_LE(metrics.horizontalAdvance(line), room) << line.toStdString();
                EXPECT_GE(row->height(),
                    metrics.height() + metrics.lineSpacing() * int(lines.size() - 1) + 12);
            }
        }
    }
}

} // namespace
