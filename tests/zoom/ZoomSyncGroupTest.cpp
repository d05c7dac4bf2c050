// The synchronisation group: what a propagation copies, to whom, and the compare view's zoom
// commands that go through it.

#include "ZoomTestSupport.h"

#include "model/ZoomSyncGroup.h"
#include "model/ZoomTarget.h"
#include "views/ViewsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A view without a widget. Like a real view, it scrolls when it is set and, being in a group,
// its scrolling asks the group to propagate from it.
class FakeTarget final : public ZoomTarget
{
public:
    explicit FakeTarget(bool active = false)
        : m_active(active)
    { }

    std::optional<double> zoomPercent() const override { return m_percent; }
    QPointF visibleCenter() const override { return m_center; }
    bool isActivePane() const override { return m_active; }
    void setZoom(const std::optional<double> &percent, QPointF center) override
    {
        // Counts the calls from the group as well as those from a test, so a source still at 0
        // shows that nothing was copied back to it.
        ++sets;
        m_percent = percent;
        m_center = center;
        // The new values are stored first, because the group reads them from this target. Outside
        // a group nothing more happens.
        if (syncGroup())
            syncGroup()->propagate(*this);
    }

    int sets = 0;
    // No value means fit. The tests also write these fields directly, which changes the state
    // without a propagation.
    std::optional<double> m_percent;
    QPointF m_center { 0.5, 0.5 };
    bool m_active = false;
};

class ZoomSyncGroupTest : public ViewsTest
{
};

} // namespace

TEST_F(ZoomSyncGroupTest, TwoHundredPercentAtAPlaceReachesEveryOtherView)
{
    // Declared before the views, so that it is destroyed after them.
    ZoomSyncGroup group(*m_prefs);
    ZoomViewFixture a(QSize(400, 300));
    ZoomViewFixture b(QSize(400, 300));
    ZoomViewFixture c(QSize(500, 300));
    a.view->setParams(a.params(ZoomViewFixture::picture(QSize(4000, 3000))));
    b.view->setParams(b.params(ZoomViewFixture::picture(QSize(3000, 4000))));
    c.view->setParams(c.params(ZoomViewFixture::picture(QSize(2000, 1500))));
    for (ZoomViewFixture *f : { &a, &b, &c }) {
        ZoomImageView::Params p = f->view->params();
        // A view joins through its parameters, with no call to join here; the count of three below
        // confirms it.
        p.syncGroup = &group;
        f->view->setParams(p);
    }
    ASSERT_EQ(group.views().size(), 3);
    a.view->setZoom(200.0, QPointF(0.25, 0.25));
    group.propagate(*a.view);
    for (ZoomViewFixture *f : { &b, &c }) {
        // Must stop the test when it fails, since the next line reads the value.
        ASSERT_TRUE(f->view->zoomPercent());
        EXPECT_DOUBLE_EQ(*f->view->zoomPercent(), 200);
        EXPECT_DOUBLE_EQ(f->view->magnification(), 2.0);
        EXPECT_NEAR(f->view->visibleCenter().x(), 0.25, 1e-9);
        EXPECT_NEAR(f->view->visibleCenter().y(), 0.25, 1e-9);
    }

    // Fit is each view's own fit, reported as (fit, fit).
    a.view->setZoom(std::nullopt, QPointF(0.5, 0.5));
    // Unlike above, the group is not asked by hand: setting the zoom on one member is enough to
    // carry fit to the others. Draining lets their reports arrive before they are read.
    ZoomViewFixture::drain();
    for (ZoomViewFixture *f : { &b, &c }) {
        EXPECT_FALSE(f->view->zoomPercent());
        EXPECT_DOUBLE_EQ(f->view->magnification(), f->view->fitMagnification());
        ASSERT_FALSE(f->reports->empty());
        EXPECT_DOUBLE_EQ(f->reports->back().first, f->view->fitMagnification() * 100);
        EXPECT_DOUBLE_EQ(f->reports->back().second, f->view->fitMagnification() * 100);
    }
    // The shapes call for different fits, about 300 / 4000 = 0.075 against 300 / 1500 = 0.2. This
    // shows that fit was passed on as a mode and not as the source's number.
    EXPECT_NE(b.view->fitMagnification(), c.view->fitMagnification());

    // Panning one view moves the others to the same place of their images.
    a.view->setZoom(300.0, QPointF(0.5, 0.5));
    // Pulling the image 60 points to the right brings the visible centre nearer its left edge,
    // hence below 0.5.
    a.drag(QPointF(200, 150), QPointF(260, 150));
    EXPECT_NEAR(b.view->visibleCenter().x(), a.view->visibleCenter().x(), 1e-9);
    EXPECT_LT(b.view->visibleCenter().x(), 0.5);
}

TEST_F(ZoomSyncGroupTest, UnlinkedViewsAreLeftAlone)
{
    ZoomSyncGroup group(*m_prefs);
    group.setLinked(false);
    FakeTarget source;
    FakeTarget other;
    group.join(source);
    group.join(other);
    // As a member, the source already asks for a propagation here, and the explicit call repeats
    // it. Neither may reach the other target while the group is unlinked.
    source.setZoom(200.0, QPointF(0.25, 0.25));
    group.propagate(source);
    EXPECT_EQ(other.sets, 0);
    EXPECT_FALSE(other.zoomPercent());
}

TEST_F(ZoomSyncGroupTest, TargetsScrollingDuringACopyStartsNoSecondOne)
{
    ZoomSyncGroup group(*m_prefs);
    FakeTarget source;
    FakeTarget first;
    FakeTarget second;
    for (FakeTarget *t : { &source, &first, &second })
        group.join(*t);
    // Written directly, since setZoom would count a set and start a propagation before the one
    // under test.
    source.m_percent = 150;
    source.m_center = QPointF(0.2, 0.7);
    // Setting the first target makes it call propagate in turn, while this call is still running.
    // That inner call must do nothing, or it would set the source and the second target again.
    group.propagate(source);
    EXPECT_EQ(source.sets, 0);
    EXPECT_EQ(first.sets, 1);
    EXPECT_EQ(second.sets, 1);
    EXPECT_EQ(second.m_center, QPointF(0.2, 0.7));
    EXPECT_FALSE(group.applying());
}

TEST_F(ZoomSyncGroupTest, MembersGoWithTheirViewsAndTheActiveOneIsFound)
{
    // Held by pointer so that the group can be destroyed while a member is still alive.
    auto group = std::make_unique<ZoomSyncGroup>(*m_prefs);
    FakeTarget first;
    EXPECT_EQ(group->activeView(), nullptr);
    group->join(first);
    // With no active member the group falls back to one that is not active.
    EXPECT_EQ(group->activeView(), &first);
    {
        FakeTarget active(true);
        group->join(active);
        EXPECT_EQ(group->activeView(), &active);
        // Views are listed in the order they joined, yet the active one is found although it came
        // second.
        EXPECT_EQ(group->views(), (QList<ZoomTarget *> { &first, &active }));
    }
    // The inner target left the group when it was destroyed, with no call to leave.
    EXPECT_EQ(group->views(), QList<ZoomTarget *> { &first });
    group.reset();
    // The group clears the link in the members it leaves behind, so the remaining target does not
    // point to a destroyed group.
    EXPECT_EQ(first.syncGroup(), nullptr);
}

TEST_F(ZoomSyncGroupTest, CompareZoomCommandsGoToTheActivePaneAndItsPartners)
{
    const auto a = photo(QStringLiteral("a.jpg"));
    const auto b = photo(QStringLiteral("b.jpg"));
    load({ a, b });
    // Sets the reported zoom and fit to 100 percent, the number that the requests near 100 are
    // measured against below.
    m_state->reportZoom(100.0, 100.0);
    m_state->compare(AppState::PhotoList { a, b });
    ASSERT_EQ(m_state->mode(), ViewMode::compare);
    ZoomSyncGroup &group = m_state->compareSync();

    // No panes: nothing happens.
    m_state->zoomTo(200.0);
    m_state->zoomKey();
    // In compare mode a zoom command does not end up in the state's own zoom, even with no pane to
    // take it.
    EXPECT_FALSE(m_state->zoom());

    FakeTarget first;
    FakeTarget active(true);
    group.join(first);
    group.join(active);
    // Set on the active pane alone. The other pane still has (0.5, 0.5), so finding this place
    // there shows that it was copied.
    active.m_center = QPointF(0.3, 0.6);
    const struct
    {
        // Requests close to the fit of 100 become fit: 100.3 and 99.6 are 0.3 and 0.4 away and do,
        // while 100.6 is 0.6 away and stays as asked.
        std::optional<double> request;
        std::optional<double> shown;
    } cases[] = { { 200.0, 200.0 }, { 100.3, std::nullopt }, { 99.6, std::nullopt },
        { 100.6, 100.6 }, { std::nullopt, std::nullopt } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request.value_or(-1));
        m_state->zoomTo(c.request);
        EXPECT_EQ(active.zoomPercent(), c.shown);
        EXPECT_EQ(active.visibleCenter(), QPointF(0.3, 0.6));
        EXPECT_EQ(first.zoomPercent(), c.shown);
        EXPECT_EQ(first.visibleCenter(), QPointF(0.3, 0.6));
    }
    EXPECT_FALSE(m_state->zoom());

    // The zoom key toggles the active pane around the middle of its image.
    m_state->zoomKey();
    // From fit the key goes to 100 percent and stays there, although zoomTo turns values this near
    // into fit.
    EXPECT_EQ(active.zoomPercent(), std::optional<double>(100.0));
    EXPECT_EQ(first.zoomPercent(), std::optional<double>(100.0));
    EXPECT_EQ(first.visibleCenter(), QPointF(0.5, 0.5));
    m_state->zoomKey();
    EXPECT_FALSE(active.zoomPercent());
    EXPECT_FALSE(first.zoomPercent());
    // The group belongs to the state and outlives these local targets, so they are taken out
    // before they go.
    group.leave(first);
    group.leave(active);
}
