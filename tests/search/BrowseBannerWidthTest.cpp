// The banner in a main window 1,440 pixels wide with both side columns shown: its title is whole
// or shortened in its middle, its subtitle is whole or shortened at its end, both fit their room,
// and the summary of the applied search always shows.

#include "search/ui/BrowseBanner.h"

#include "model/AppState.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"
#include "views/common/ElidedLabel.h"
#include "views/window/MainWindow.h"

#include "SearchTestSupport.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using SearchTest::rule;

// Whole, or its start and its end around one "…".
bool wholeOrElidedInMiddle(const QString &shown, const QString &text)
{
    // This also accepts a text that already contains "…" and is drawn whole, which the counting
    // below could reject.
    if (shown == text)
        return true;
    const qsizetype cut = shown.indexOf(QStringLiteral("…"));
    // Both remaining pieces must come from the real text and together be shorter than it.
    // "Bod…ura" for "Boda de Laura" has its cut at 3, so "Bod" must start the text, "ura" must end
    // it, and 6 kept characters are fewer than 13. A cut at 0 fails because nothing of the start
    // would be left.
    return cut > 0 && shown.count(QStringLiteral("…")) == 1 && text.startsWith(shown.left(cut))
        && text.endsWith(shown.mid(cut + 1)) && shown.size() - 1 < text.size();
}

// Whole, or the parts before the summary shortened at their end, followed by the whole summary.
bool wholeOrShortenedBeforeSummary(
    const QString &shown, const QString &text, const QString &summary)
{
    if (shown == text)
        return true;
    // The separator belongs to the tail, so the summary has to stand as a complete last part and
    // not as the end of some longer word.
    const QString tail = QStringLiteral(" · ") + summary;
    if (!shown.endsWith(tail))
        return false;
    const QString head = shown.chopped(tail.size());
    // The "…" is taken off before comparing. With the text "abc def · S" and "abc… · S" shown, the
    // head is "abc…" and "abc" must start the text.
    return head.endsWith(QStringLiteral("…")) && text.startsWith(head.chopped(1));
}

TEST(BrowseBannerWidthTest, TextsFitAndTheSummaryShowsAt1440Pixels)
{
    struct Case
    {
        const char *name;
        BrowseMode mode;
        const char16_t *folder;
        const char16_t *resultsTitle;
        // Zero stands for no metadata pass; 200 gives a pass with 200 / 5 = 40 photos done.
        int metaTotal;
    };
    const Case cases[] = {
        { "folder, metadata pass", BrowseMode::folder, u"/f/Fotos", u"", 200 },
        { "folder, long name", BrowseMode::folder,
            u"/f/2024-06-15 Boda de Laura y Pablo en la finca de los abuelos, Segovia", u"", 0 },
        { "tree", BrowseMode::tree, u"/f/Viajes por Italia 2023", u"", 0 },
        { "results", BrowseMode::results, u"/f/Fotos de la boda de Laura y Pablo",
            u"Laura Pablo ceremonia", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Each case has its own settings file, so no case inherits the columns or sizes of
        // another. The window is declared last and therefore destroyed before the state it refers
        // to.
        Preferences preferences { dir.filePath("settings.json") };
        AppState state { preferences };
        state.setShowSidebar(true);
        state.setShowInfo(true);
        MainWindow window(state);
        window.resize(1440, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));

        const QString folder = QString::fromUtf16(c.folder);
        state.setFolder(folder);
        AppState::PhotoList photos;
        for (int i = 0; i < 1234; ++i)
            photos.append(SearchTest::photo({ folder + QStringLiteral("/IMG_%1.jpg").arg(i) }));
        state.setPhotos(photos);
        state.setFolderCount(17);
        state.setBrowseMode(c.mode);
        state.setResultsTitle(QString::fromUtf16(c.resultsTitle));
        // The summary of this single rule is the text the subtitle is later required to keep
        // whole.
        const SearchQuery query { true,
            { rule(SearchField::iso, SearchOp::gte, QStringLiteral("3200")) }, {} };
        PhotoFilter filter;
        filter.advanced = query;
        state.applyFilter(filter);
        state.setMetaTotal(c.metaTotal);
        state.setMetaDone(c.metaTotal / 5);
        // Updates posted by the setters above are delivered here, before any label is read.
        QCoreApplication::processEvents();

        auto *banner = window.findChild<BrowseBanner *>();
        ASSERT_NE(banner, nullptr);
        ASSERT_TRUE(banner->isVisible());
        // Contents with a larger minimum size could force the window wider, and the checks below
        // would then say nothing about 1,440 pixels.
        ASSERT_EQ(window.width(), 1440);
        ElidedLabel *title = banner->titleLabel();
        ElidedLabel *subtitle = banner->subtitleLabel();
        ASSERT_TRUE(title->isVisible());
        ASSERT_TRUE(subtitle->isVisible());
        const QString titleShown = title->shown();
        const QString subtitleShown = subtitle->shown();
        SCOPED_TRACE(titleShown.toStdString() + " | " + subtitleShown.toStdString());
        EXPECT_TRUE(wholeOrElidedInMiddle(titleShown, banner->title()));
        // The measured widths join the trace only from here on, so they accompany failures of the
        // checks that follow until the end of this case.
        SCOPED_TRACE(QStringLiteral("title %1 px, subtitle %2 px, summary %3 px")
                         .arg(title->width())
                         .arg(subtitle->width())
                         .arg(subtitle->fontMetrics().horizontalAdvance(query.summary()))
                         .toStdString());
        EXPECT_TRUE(
            wholeOrShortenedBeforeSummary(subtitleShown, banner->subtitle(), query.summary()));
        // The check above is satisfied by any subtitle shown whole, even one that never had the
        // summary in it; this one demands the summary in that case too.
        EXPECT_TRUE(subtitleShown.contains(query.summary()));
        for (ElidedLabel *label : { title, subtitle }) {
            // The text drawn fits its label, and the label lies inside the banner.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->shown()),
                label->contentsRect().width());
            // The label's position is relative to its own parent, so it is mapped into the
            // banner's coordinates before the two rectangles are compared. Touching the banner's
            // edge counts as inside.
            const QRect inBanner(label->mapTo(banner, QPoint(0, 0)), label->size());
            EXPECT_TRUE(banner->rect().contains(inBanner));
        }
        // Nothing of the banner is cut by the edge of the centre.
        for (QPushButton *button : banner->findChildren<QPushButton *>()) {
            if (!button->isVisible())
                continue;
            const QRect inBanner(button->mapTo(banner, QPoint(0, 0)), button->size());
            EXPECT_TRUE(banner->rect().contains(inBanner)) << button->text().toStdString();
            // A button can lie inside the banner and still be squeezed until its text is cut,
            // which the rectangle alone would not show.
            EXPECT_GE(button->width(), button->minimumSizeHint().width());
        }
    }
}

} // namespace
