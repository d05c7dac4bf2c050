// The desktop's wish for less motion, read from a settings portal standing in on a private
// session bus, and the launcher button following it.

#include "PrivateBus.h"
#include "support/Tools.h"

#include "platform/workspace/MotionPreference.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using SettingsTable = QMap<QString, QVariantMap>;
// The alias is needed because the macro takes one argument, and the comma in the bare QMap type
// would split it in two.
Q_DECLARE_METATYPE(SettingsTable)

// A settings portal that answers ReadAll from its table and reports changes as the real one does.
class FakeSettingsPortal final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Values by namespace and then by key. Tests that write here directly change what the next
    // ReadAll answers without any signal; change() does both.
    SettingsTable settings;
    // The namespaces of each ReadAll call, the newest call last.
    QList<QStringList> asked;

    // The table is updated before the signal goes out, so a client that reads again on hearing it
    // gets the new value.
    void change(QDBusConnection bus, const QString &settingNamespace, const QString &key,
        const QVariant &value)
    {
        settings[settingNamespace][key] = value;
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        // The wrapper makes the value travel as a D-Bus variant. Without it 1u would go out as a
        // plain unsigned integer and the signal would have another signature.
        signal << settingNamespace << key << QVariant::fromValue(QDBusVariant(value));
        bus.send(signal);
    }

public Q_SLOTS:
    // Namespaces the table lacks are left out of the answer and cause no error, so an empty table
    // gives an empty map.
    SettingsTable ReadAll(const QStringList &namespaces)
    {
        asked.append(namespaces);
        SettingsTable answer;
        for (const QString &name : namespaces)
            if (settings.contains(name))
                answer.insert(name, settings.value(name));
        return answer;
    }
};

namespace {

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kGnome = QStringLiteral("org.gnome.desktop.interface");

TEST(MotionPreference, ReadsTheStandardSettingAndGnomesAnimations)
{
    struct Case
    {
        QString settingNamespace;
        QString key;
        QVariant value;
        // No value means that the setting says nothing about motion, which differs from false, an
        // answer that motion is wanted.
        std::optional<bool> reduce;
    };
    // The two settings have opposite senses: reduced-motion 1 asks for less motion, while
    // enable-animations false does. The type must match too, so the string "1" and an unsigned 0
    // for the animations give no answer. Nor does a known key under the other namespace.
    const Case cases[] = {
        { kAppearance, QStringLiteral("reduced-motion"), QVariant(1u), true },
        { kAppearance, QStringLiteral("reduced-motion"), QVariant(0u), false },
        // Unknown values mean no preference.
        { kAppearance, QStringLiteral("reduced-motion"), QVariant(2u), false },
        { kAppearance, QStringLiteral("reduced-motion"), QVariant(QStringLiteral("1")),
            std::nullopt },
        { kGnome, QStringLiteral("enable-animations"), QVariant(false), true },
        { kGnome, QStringLiteral("enable-animations"), QVariant(true), false },
        { kGnome, QStringLiteral("enable-animations"), QVariant(0u), std::nullopt },
        { kAppearance, QStringLiteral("color-scheme"), QVariant(1u), std::nullopt },
        { kGnome, QStringLiteral("reduced-motion"), QVariant(1u), std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(MotionPreference::reduceMotionFrom(c.settingNamespace, c.key, c.value), c.reduce)
            << c.settingNamespace.toStdString() << " " << c.key.toStdString() << " "
            << c.value.toString().toStdString();
}

// Puts the portal and the client on one private bus as two separate connections. The preference
// under test is shared by the whole process, so what a test points it at has to be undone before
// the bus goes away.
class MotionFromPortal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!hasTool(QStringLiteral("dbus-daemon")))
            GTEST_SKIP() << "no dbus-daemon";
        ASSERT_TRUE(m_bus.isValid());
        // QtDBus can put the nested map into a reply only once its type is registered, so this
        // comes before the portal is exported.
        qDBusRegisterMetaType<SettingsTable>();
        m_service = m_bus.connect(QStringLiteral("settings-portal"));
        ASSERT_TRUE(m_service.isConnected());
        ASSERT_TRUE(m_service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
            &m_portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        // The returned object is dropped, but the connection stays open under its name, by which
        // the preference is told to use it.
        ASSERT_TRUE(m_bus.connect(QStringLiteral("motion-client")).isConnected());
    }
    void TearDown() override
    {
        // Nothing here connects under the name "none", so the shared preference no longer refers
        // to the fixture's bus. This runs after a skipped SetUp() as well.
        MotionPreference::shared().setBusConnectionForTesting(QStringLiteral("none"));
    }

    // Asks the portal afresh, as the application does when it starts, and waits for the answer to
    // turn the preference to `reduce` (each step of the tests turns it).
    bool askAndWaitFor(bool reduce)
    {
        MotionPreference::shared().setBusConnectionForTesting(QStringLiteral("motion-client"));
        // The wait has to run the event loop, because the portal answers from this same thread. It
        // returns at once if the preference already has the value, even with the answer still on
        // its way.
        return QTest::qWaitFor(
            [reduce] { return MotionPreference::shared().reduceMotion() == reduce; }, 10000);
    }

    PrivateBus m_bus;
    // An unconnected placeholder until SetUp() assigns the real connection.
    QDBusConnection m_service { QString() };
    FakeSettingsPortal m_portal;
};

TEST_F(MotionFromPortal, TheStandardSettingWinsOverGnomesAndChangesAreFollowed)
{
    MotionPreference &preference = MotionPreference::shared();

    // A portal with GNOME's setting only.
    m_portal.settings[kGnome][QStringLiteral("enable-animations")] = false;
    ASSERT_TRUE(askAndWaitFor(true));
    // Both namespaces are asked for in one call, the standard one first.
    EXPECT_EQ(m_portal.asked.constLast(), (QStringList { kAppearance, kGnome }));

    // The standard setting, when given, decides.
    m_portal.settings[kAppearance][QStringLiteral("reduced-motion")] = 0u;
    // GNOME's false is still in the table and alone would ask for less motion, so turning to false
    // proves that the standard setting is preferred, even when its value is 0.
    ASSERT_TRUE(askAndWaitFor(false));

    // The user changes it while the application runs.
    QSignalSpy changed(&preference, &MotionPreference::reduceMotionChanged);
    // Only the signal can bring this change: the portal is not asked afresh here.
    m_portal.change(m_service, kAppearance, QStringLiteral("reduced-motion"), 1u);
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_TRUE(preference.reduceMotion());
    EXPECT_EQ(changed.constLast().constFirst().toBool(), true);
    m_portal.change(m_service, kAppearance, QStringLiteral("reduced-motion"), 0u);
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_FALSE(preference.reduceMotion());
}

TEST_F(MotionFromPortal, APortalThatSaysNothingOrIsGoneMeansMotionAsUsual)
{
    m_portal.settings[kAppearance][QStringLiteral("reduced-motion")] = 1u;
    ASSERT_TRUE(askAndWaitFor(true));
    // The desktop says nothing of motion.
    m_portal.settings.clear();
    // The preference was true a moment ago, so an empty answer has to reset it and not leave the
    // last value standing.
    ASSERT_TRUE(askAndWaitFor(false));

    m_portal.settings[kGnome][QStringLiteral("enable-animations")] = false;
    // Turns the preference back to true first; otherwise the wait for false below would succeed
    // without proving anything.
    ASSERT_TRUE(askAndWaitFor(true));
    // Nobody answers for the portal.
    ASSERT_TRUE(m_service.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop")));
    EXPECT_TRUE(askAndWaitFor(false));
}

} // namespace

#include "MotionPreferenceTest.moc"
