/*
 * Keeps one yes or no on reduced motion, fed by the desktop portal over D-Bus. ask() subscribes to
 * changes and requests the current settings; the reply and each later change go through take(),
 * which stores what each setting says, and then update(), which combines them and emits only when
 * the result differs. Everything is asynchronous, so reduceMotion() is false until a first answer
 * says otherwise.
 */
#include "platform/workspace/MotionPreference.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kReducedMotion = QStringLiteral("reduced-motion");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kEnableAnimations = QStringLiteral("enable-animations");

} // namespace

MotionPreference &MotionPreference::shared()
{
    static MotionPreference preference;
    return preference;
}

MotionPreference::MotionPreference()
{
    ask();
}

std::optional<bool> MotionPreference::reduceMotionFrom(
    const QString &settingNamespace, const QString &key, const QVariant &value)
{
    if (settingNamespace == kAppearance && key == kReducedMotion) {
        // Unknown values mean no preference.
        if (value.typeId() != QMetaType::UInt)
            return std::nullopt;
        // Only 1 asks for less. Other numbers give false, which is still an answer and outranks
        // the GNOME setting in update().
        return value.toUInt() == 1;
    }
    if (settingNamespace == kGnomeInterface && key == kEnableAnimations) {
        if (value.typeId() != QMetaType::Bool)
            return std::nullopt;
        // The sense is reversed: animations enabled means that less motion is not asked for.
        return !value.toBool();
    }
    return std::nullopt;
}

QDBusConnection MotionPreference::bus() const
{
    return m_connectionName.isEmpty() ? QDBusConnection::sessionBus()
                                      : QDBusConnection(m_connectionName);
}

void MotionPreference::setBusConnectionForTesting(const QString &connectionName)
{
    // This must come before m_connectionName changes, because bus() picks the connection by that
    // name and the old subscription would otherwise stay.
    bus().disconnect(kPortalService, kPortalPath, kSettingsInterface,
        QStringLiteral("SettingChanged"), this,
        SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    m_connectionName = connectionName;
    ask();
}

void MotionPreference::ask()
{
    QDBusConnection bus = this->bus();
    // Returns without touching the stored answers, so what was known stands.
    if (!bus.isConnected())
        return;
    // Subscribing before asking leaves no gap in which a change could go unnoticed.
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"),
        this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("ReadAll"));
    call << QStringList { kAppearance, kGnomeInterface };
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    const QString asked = m_connectionName;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, asked](QDBusPendingCallWatcher *finished) {
            // The watcher is still emitting its signal here, so its deletion waits for the event
            // loop.
            finished->deleteLater();
            // An answer from a bus the tests have left since.
            if (asked != m_connectionName)
                return;
            // A full answer replaces the earlier ones: a setting it lacks becomes unset instead of
            // keeping an old value.
            m_fromAppearance.reset();
            m_fromGnome.reset();
            const QDBusMessage reply = finished->reply();
            // An error reply becomes an invalid value, whose empty signature fails the check
            // below.
            const QVariant answer
                = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                ? reply.arguments().constFirst()
                : QVariant();
            // The expected shape is a map from namespace to a map of keys and values. It is
            // checked first because the reading below assumes it.
            const auto settings = answer.value<QDBusArgument>();
            // No portal, or one that answers something else: nothing asks for less.
            if (settings.currentSignature() != QLatin1String("a{sa{sv}}")) {
                update();
                return;
            }
            settings.beginMap();
            while (!settings.atEnd()) {
                QString settingNamespace;
                QVariantMap values;
                settings.beginMapEntry();
                settings >> settingNamespace >> values;
                settings.endMapEntry();
                for (auto it = values.cbegin(); it != values.cend(); ++it)
                    take(settingNamespace, it.key(), it.value());
            }
            settings.endMap();
            // Called once after all settings are taken, so one reply causes at most one signal.
            update();
        });
}

void MotionPreference::onSettingChanged(
    const QString &settingNamespace, const QString &key, const QDBusVariant &value)
{
    take(settingNamespace, key, value.variant());
    update();
}

void MotionPreference::take(
    const QString &settingNamespace, const QString &key, const QVariant &value)
{
    // A value of the wrong type gives nothing and clears what that setting said before; other
    // settings leave both fields alone.
    const std::optional<bool> reduce = reduceMotionFrom(settingNamespace, key, value);
    if (settingNamespace == kAppearance && key == kReducedMotion)
        m_fromAppearance = reduce;
    else if (settingNamespace == kGnomeInterface && key == kEnableAnimations)
        m_fromGnome = reduce;
}

void MotionPreference::update()
{
    // If the standard setting says false and GNOME's says true, the result is false; if only
    // GNOME's is set, it decides; with neither, it is false.
    const bool reduce = m_fromAppearance.value_or(m_fromGnome.value_or(false));
    if (reduce == m_reduce)
        return;
    // Stored before the signal, so a slot that calls reduceMotion() sees the new value.
    m_reduce = reduce;
    Q_EMIT reduceMotionChanged(reduce);
}
