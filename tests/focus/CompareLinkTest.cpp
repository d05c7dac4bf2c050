// The compare panes' link: freeing shows its toast and stores the setting; linking again copies
// the active pane's zoom and place to the other panes at once.

#include "BurstTestSupport.h"

#include "focus/FocusState.h"
#include "model/Toast.h"
#include "model/ZoomSyncGroup.h"
#include "model/ZoomTarget.h"

#include <gtest/gtest.h>

namespace {

// A pane reduced to its values. setZoom() only records and tells the group nothing, so a change
// seen in another pane can only come from the group itself.
class FakePane final : public ZoomTarget
{
public:
    std::optional<double> zoomPercent() const override { return zoom; }
    QPointF visibleCenter() const override { return center; }
    bool isActivePane() const override { return active; }
    void setZoom(const std::optional<double> &percent, QPointF middle) override
    {
        zoom = percent;
        center = middle;
    }

    // Empty until someone sets a zoom, which lets the test tell an untouched pane from a zoomed
    // one.
    std::optional<double> zoom;
    QPointF center { 0.5, 0.5 };
    bool active = false;
};

} // namespace

// Toggles the link off and on around separate zooms, checking flag, stored setting and toast each
// time.
TEST(CompareLink, FreeingAndLinkingAgain)
{
    BurstTest::StateFixture fixture;
    ZoomSyncGroup &group = fixture.state.compareSync();
    ASSERT_TRUE(group.linked());
    FakePane first;
    FakePane second;
    FakePane third;
    for (FakePane *pane : { &first, &second, &third })
        group.join(*pane);

    fixture.state.focus().toggleCompareLink();
    EXPECT_FALSE(group.linked());
    EXPECT_EQ(fixture.preferences.value(QStringLiteral("compareLinked")), QVariant(false));
    EXPECT_EQ(fixture.state.toast()->message,
        QStringLiteral("Comparación libre: cada imagen se mueve por su cuenta"));

    // Free, the second pane (the active one) zooms on its own.
    second.active = true;
    second.setZoom(250, QPointF(0.2, 0.7));
    // The first pane is zoomed last and joined first, yet its 80 % must not spread: the source for
    // linking is the pane that says it is active.
    first.setZoom(80, QPointF(0.6, 0.6));
    EXPECT_EQ(third.zoom, std::nullopt);

    fixture.state.focus().toggleCompareLink();
    EXPECT_TRUE(group.linked());
    EXPECT_EQ(fixture.preferences.value(QStringLiteral("compareLinked")), QVariant(true));
    EXPECT_EQ(fixture.state.toast()->message,
        QStringLiteral("Comparación sincronizada: zoom y desplazamiento a la vez en todas"));
    // 250 % at (0.2, 0.7) has to replace both the first pane's own 80 % and the third pane's empty
    // zoom.
    for (FakePane *pane : { &first, &third }) {
        EXPECT_EQ(pane->zoom, 250.0);
        EXPECT_EQ(pane->center, QPointF(0.2, 0.7));
    }
    // The panes were declared after the fixture and are destroyed before the group it owns, so
    // they leave while they still exist.
    for (FakePane *pane : { &first, &second, &third })
        group.leave(*pane);
}

// With no pane joined there is no active pane to copy from; two toggles must still end linked,
// stored and announced.
TEST(CompareLink, WithoutPanesOnlyTheFlagAndTheSetting)
{
    BurstTest::StateFixture fixture;
    fixture.state.focus().toggleCompareLink();
    fixture.state.focus().toggleCompareLink();
    EXPECT_TRUE(fixture.state.compareSync().linked());
    EXPECT_EQ(fixture.preferences.value(QStringLiteral("compareLinked")), QVariant(true));
    EXPECT_EQ(fixture.state.toast()->message,
        QStringLiteral("Comparación sincronizada: zoom y desplazamiento a la vez en todas"));
}
