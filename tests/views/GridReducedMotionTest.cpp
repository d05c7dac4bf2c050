// The grid's look changes while the desktop asks for less motion: a look toggle's click and a
// caption preset show the new look at once. The desktop's wish comes from a settings portal
// standing in on a private session bus.

#include "../platform/workspace/PrivateBus.h"
#include "GridTestSupport.h"
#include "support/Tools.h"

#include "platform/workspace/MotionPreference.h"
#include "views/bars/GridLookButtons.h"
#include "views/grid/ThumbCell.h"
#include "views/grid/ThumbSettings.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QTest>
#include <QVariantAnimation>

using PortalSettings = QMap<QString, QVariantMap>;
Q_DECLARE_METATYPE(PortalSettings)

// A settings portal that gives the standard motion setting it holds.
class MotionPortal final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint reducedMotion = 0;

public Q_SLOTS:
    PortalSettings ReadAll(const QStringList &)
    {
        PortalSettings answer;
        answer[QStringLiteral("org.freedesktop.appearance")][QStringLiteral("reduced-motion")]
            = reducedMotion;
        return answer;
    }
};

namespace {

class GridReducedMotion : public GridTest
{
protected:
    void SetUp() override
    {
        if (!hasTool(QStringLiteral("dbus-daemon")))
            GTEST_SKIP() << "no dbus-daemon";
        GridTest::SetUp();
        ASSERT_TRUE(m_bus.isValid());
        qDBusRegisterMetaType<PortalSettings>();
        m_service = m_bus.connect(QStringLiteral("grid-motion-portal"));
        ASSERT_TRUE(m_service.isConnected());
        ASSERT_TRUE(m_service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
            &m_portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        ASSERT_TRUE(m_bus.connect(QStringLiteral("grid-motion-client")).isConnected());
    }

    void TearDown() override
    {
        if (m_service.isConnected()) {
            // The rest of the program's tests see motion as usual.
            EXPECT_TRUE(askFor(false));
            MotionPreference::shared().setBusConnectionForTesting(QStringLiteral("none"));
        }
        if (m_pipeline)
            GridTest::TearDown();
    }

    // The portal now says `reduce`; the application asks it afresh and takes the answer.
    bool askFor(bool reduce)
    {
        m_portal.reducedMotion = reduce ? 1 : 0;
        MotionPreference::shared().setBusConnectionForTesting(QStringLiteral("grid-motion-client"));
        return QTest::qWaitFor(
            [reduce] { return MotionPreference::shared().reduceMotion() == reduce; }, 10000);
    }

    PrivateBus m_bus;
    QDBusConnection m_service { QString() };
    MotionPortal m_portal;
};

} // namespace

TEST_F(GridReducedMotion, ALookToggleOrAPresetShowsTheNewLookAtOnce)
{
    load(photos(30));
    m_state->setCellSize(170);
    GridView &grid = makeGrid(QSize(1000, 700));
    GridLookButtons buttons(*m_prefs);
    ThumbSettings pane(*m_state);
    auto *rows = grid.findChild<QVariantAnimation *>(QStringLiteral("GridRowMotion"));
    auto *fade = grid.findChild<QVariantAnimation *>(QStringLiteral("GridLookFade"));
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(fade, nullptr);

    struct Case
    {
        const char *name;
        QAbstractButton *button;
        int lines; // the caption lines after the click
        QVariantAnimation *motion; // what moves to the new look with motion as usual
    };
    const Case cases[] = {
        { "only image on", buttons.onlyImageButton(), 0, rows },
        { "only image off", buttons.onlyImageButton(), 1, rows },
        { "boxes off", buttons.boxesButton(), 1, fade },
        { "preset Limpio", pane.presetCard(6), 0, rows },
        { "back to the usual line", pane.resetButton(), 1, rows },
    };
    for (const bool reduce : { true, false }) {
        SCOPED_TRACE(reduce ? "less motion" : "motion as usual");
        ASSERT_TRUE(askFor(reduce));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            click(c.button);
            EXPECT_EQ(rows->state() == QAbstractAnimation::Running, !reduce && c.motion == rows);
            EXPECT_EQ(fade->state() == QAbstractAnimation::Running, !reduce && c.motion == fade);
            if (c.motion->state() == QAbstractAnimation::Running)
                c.motion->setCurrentTime(c.motion->duration());
            EXPECT_DOUBLE_EQ(grid.gridLayout().rowHeight, ThumbCell::height(170, c.lines, 9.5));
        }
        // The boxes back on for the next round.
        m_prefs->setValue(QStringLiteral("thumbBoxes"), true);
    }
}

#include "GridReducedMotionTest.moc"
