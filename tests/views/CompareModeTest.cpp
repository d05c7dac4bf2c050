// The compare panes live only as long as the comparison: back in the grid they hold no image, no
// full image and no zoom, answers still on their way are dropped, and comparing the same photos
// again starts each pane from nothing, at fit.

#include "PreviewTestSupport.h"

#include "focus/FocusState.h"
#include "marks/ColorClass.h"
#include "model/ViewMode.h"
#include "views/compare/CompareView.h"
#include "views/preview/ZoomImageView.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <cmath>

namespace {

class CompareModeTest : public ViewsTest
{
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        m_photos = { photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg")) };
        load(m_photos);
        m_view = std::make_unique<CompareView>(*m_state, m_source);
        m_view->resize(1203, 800);
    }

    ComparePane &pane(int index) { return *m_view->panes().at(index); }
    QString path(int index) const { return m_photos.at(index)->previewURL(); }

    // Zooms the pane's view and waits until the pane has heard of it.
    static bool zoomTo(ComparePane &pane, double percent)
    {
        pane.zoomView()->setZoom(percent, QPointF(0.5, 0.5));
        return waitUntil([&pane, percent] {
            return pane.paneZoom() && std::abs(*pane.paneZoom() - percent) < 0.01;
        });
    }

    FakePreviewSource m_source;
    AppState::PhotoList m_photos;
    std::unique_ptr<CompareView> m_view;
};

} // namespace

TEST_F(CompareModeTest, LeavingTheModeEmptiesThePanesAndComparingAgainStartsAtFit)
{
    m_source.previewCache.insert(path(0), FakePreviewSource::picture(1000, 600, Qt::red));
    m_state->compare(m_photos);
    ASSERT_EQ(m_state->mode(), ViewMode::compare);
    ASSERT_EQ(m_view->panes().size(), 2);
    ASSERT_TRUE(m_source.answerPreview(path(1), FakePreviewSource::picture(1000, 600, Qt::blue)));
    ASSERT_TRUE(waitUntil([this] { return !pane(1).image().isNull(); }));

    // Zoomed in (the linked panes together): pane 0 gets its full image, pane 1's is still
    // coming.
    ASSERT_TRUE(zoomTo(pane(0), 200));
    ASSERT_TRUE(waitUntil([this] { return m_source.fullAsks.size() == 2; }));
    ASSERT_TRUE(m_source.fullAsks.contains(path(1)));
    ASSERT_TRUE(m_source.answerFull(path(0), FakePreviewSource::picture(4000, 2400, Qt::red)));
    ASSERT_TRUE(waitUntil([this] { return !pane(0).full().isNull(); }));
    ASSERT_TRUE(pane(1).paneZoom());

    m_state->showGrid();
    ASSERT_EQ(m_state->mode(), ViewMode::grid);
    ASSERT_TRUE(m_source.answerFull(path(1), FakePreviewSource::picture(4000, 2400, Qt::blue)));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pane(i).photo(), nullptr);
        EXPECT_TRUE(pane(i).image().isNull());
        EXPECT_TRUE(pane(i).full().isNull());
        EXPECT_EQ(pane(i).paneZoom(), std::nullopt);
        EXPECT_EQ(pane(i).zoomView()->zoomPercent(), std::nullopt);
        EXPECT_TRUE(pane(i).zoomView()->params().image.isNull());
    }

    // The same photos again: each pane loads its photo anew and shows it at fit.
    m_source.previewAsks.clear();
    m_state->compare(m_photos);
    ASSERT_EQ(m_state->mode(), ViewMode::compare);
    EXPECT_EQ(m_source.previewAsks, QStringList { path(1) });
    EXPECT_EQ(pane(0).photo(), m_photos.at(0));
    EXPECT_EQ(pane(0).image().size(), QSize(1000, 600));
    ASSERT_TRUE(m_source.answerPreview(path(1), FakePreviewSource::picture(900, 600, Qt::blue)));
    ASSERT_TRUE(waitUntil([this] { return pane(1).image().width() == 900; }));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pane(i).full().isNull());
        EXPECT_EQ(pane(i).paneZoom(), std::nullopt);
        EXPECT_EQ(pane(i).zoomView()->zoomPercent(), std::nullopt);
        EXPECT_EQ(pane(i).headerName(), m_photos.at(i)->name());
    }
    EXPECT_EQ(m_source.fullAsks.size(), 2);
}

// In narrow panes each name line keeps to its pane, shortened with "…". The one under the link
// button ends before it, or goes below it when the pane is too narrow for both on one line, and it
// follows the button as its text changes width.
TEST_F(CompareModeTest, NameLinesKeepToTheirPanesAndClearTheLinkButton)
{
    AppState::PhotoList photos;
    for (const char *name : { "astronaut-blurred-long-name.jpg", "astronaut-mirrored-long-name.jpg",
             "astronaut-small-dark-long-name.jpg" })
        photos.append(photo(QString::fromLatin1(name)));
    load(photos);
    m_state->compare(photos);
    ASSERT_EQ(m_view->panes().size(), 3);
    const QAbstractButton &link = *m_view->linkButton();

    const auto check = [&] {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const ComparePane &p = pane(i);
            const QRect header = p.headerGeometry();
            EXPECT_EQ(header.left(), 10);
            EXPECT_LE(header.right() + 1, p.width() - 10);
            EXPECT_FALSE(header.translated(p.pos()).intersects(link.geometry()));
            EXPECT_EQ(p.headerName(), photos.at(i)->name());
            const QString shown = p.shownHeaderName();
            EXPECT_TRUE(shown.size() > 5 && shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(photos.at(i)->name().startsWith(shown.chopped(1)));
        }
    };
    struct Case
    {
        int width;
        bool lastBelowLink;
    };
    m_view->show();
    for (const Case c : { Case { 430, true }, Case { 900, false } }) {
        SCOPED_TRACE(c.width);
        m_view->resize(c.width, 500);
        QCoreApplication::sendPostedEvents();
        check();
        EXPECT_EQ(pane(2).headerGeometry().top() > link.geometry().bottom(), c.lastBelowLink);
        EXPECT_EQ(pane(0).headerGeometry().top(), 10);
        const int linkedWidth = pane(2).headerGeometry().width();

        // "Libres" is narrower than "Sincronizadas": beside the button, the last name line
        // gets the room it leaves.
        m_state->focus().toggleCompareLink();
        check();
        if (!c.lastBelowLink) {
            EXPECT_GT(pane(2).headerGeometry().width(), linkedWidth);
        }
        m_state->focus().toggleCompareLink();
    }
}

// The name line and the link button set their texts in points: the name line's capsule is as
// tall as a 12-point line with 4 points above and below it, the button's as an 11.5-point line
// with 5 above and below.
TEST_F(CompareModeTest, NameLineAndLinkButtonAreSetInPoints)
{
    m_state->compare(m_photos);
    ASSERT_EQ(m_view->panes().size(), 2);
    QFont name = QGuiApplication::font();
    name.setPointSizeF(12);
    name.setWeight(QFont::DemiBold);
    QFont link = QGuiApplication::font();
    link.setPointSizeF(11.5);
    link.setWeight(QFont::DemiBold);
    EXPECT_EQ(pane(0).headerGeometry().height(), QFontMetrics(name).height() + 8);
    EXPECT_EQ(m_view->linkButton()->height(), QFontMetrics(link).height() + 10);
}

// A name line with room to spare shows the whole name, whatever its width in fractions of a
// pixel: with or without the label's badge and the stars, on the active pane and on the others.
TEST_F(CompareModeTest, NameLineWithRoomShowsTheWholeName)
{
    AppState::PhotoList photos;
    for (const char *name : { "astronaut-1024.jpg", "astronaut-blurred.jpg",
             "astronaut-mirrored.jpg", "astronaut-small-dark.jpg", "cameraman.jpg", "couple.jpg",
             "party.jpg", "portrait-orange.jpg", "IMG_0417.CR3", "DSC_9981.NEF" })
        photos.append(photo(QString::fromLatin1(name)));
    load(photos);
    m_view->resize(1600, 800);
    m_view->show();
    struct Look
    {
        int color;
        int rating;
    };
    for (int first = 0; first < photos.size(); first += 2) {
        const AppState::PhotoList pair = photos.mid(first, 2);
        for (const Look look : { Look { 0, 0 }, Look { 3, 0 }, Look { 0, 4 }, Look { 6, 2 } }) {
            for (const std::shared_ptr<Photo> &p : pair) {
                p->setColorClass(ColorClasses::fromRaw(look.color).value_or(ColorClass::none));
                p->setRating(look.rating);
            }
            m_state->compare(pair);
            ASSERT_EQ(m_view->panes().size(), 2);
            QCoreApplication::sendPostedEvents();
            for (int active = 0; active < 2; ++active) {
                m_state->activateCompare(active);
                for (int i = 0; i < 2; ++i) {
                    SCOPED_TRACE(testing::Message()
                        << pair.at(i)->name().toStdString() << " label " << look.color << " rating "
                        << look.rating << " active " << (i == active));
                    EXPECT_EQ(
                        pane(i).shownHeaderName().toStdString(), pair.at(i)->name().toStdString());
                }
            }
        }
    }
}
