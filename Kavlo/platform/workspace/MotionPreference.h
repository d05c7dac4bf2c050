#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

// Whether the user asked the desktop for less motion on screen. It is read from the desktop
// portal's settings (org.freedesktop.portal.Settings on the session bus): the standard
// "reduced-motion" of "org.freedesktop.appearance" (1 asks for less), else, on a portal that does
// not give it, GNOME's "enable-animations" of "org.gnome.desktop.interface" (off asks for less).
// The first answer comes a moment after the first use, and every change the portal reports
// follows; with no portal on the bus nothing asks for less. Main thread.
class MotionPreference final : public QObject
{
    Q_OBJECT

public:
    static MotionPreference &shared();

    bool reduceMotion() const { return m_reduce; }

    // What one portal setting says of motion: true or false for the two settings above, nothing
    // for any other setting or a value of the wrong kind.
    static std::optional<bool> reduceMotionFrom(
        const QString &settingNamespace, const QString &key, const QVariant &value);

    // Tests: asks again on this bus connection (by name, as QDBusConnection knows it), and follows
    // its changes; empty for the session bus. What was known stands until the answer comes.
    void setBusConnectionForTesting(const QString &connectionName);

Q_SIGNALS:
    void reduceMotionChanged(bool reduce);

private Q_SLOTS:
    void onSettingChanged(
        const QString &settingNamespace, const QString &key, const QDBusVariant &value);

private:
    MotionPreference();
    QDBusConnection bus() const;
    void ask();
    void take(const QString &settingNamespace, const QString &key, const QVariant &value);
    void update();

    QString m_connectionName;
    // What the portal said, each setting on its own: the standard one wins when it was given.
    std::optional<bool> m_fromAppearance;
    std::optional<bool> m_fromGnome;
    bool m_reduce = false;
};
