#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class SerialQueue;
class QTimer;

// The application's stored settings: typed values under string keys, kept in one JSON file
// ($XDG_CONFIG_HOME/kavlo/preferences.json) and written atomically shortly after each change.
//
// A key that was never set is absent: there are no registered defaults, each reader supplies its
// own. A stored value of another kind than the getter asks for reads as absent, so a hand-edited
// "cellSize": "big" never reaches code that expects a number. Keys this version does not know
// are kept as they are. A file that does not decode is kept aside, never lost (damage()).
//
// Values: bool, integer, double, string, string list, bytes (QByteArray), date (QDateTime), and
// nested maps (QVariantMap) and lists (QVariantList) of those. Bytes and dates are stored as
// {"$data": base64} and {"$date": ISO 8601 UTC}.
class Preferences final : public QObject
{
    Q_OBJECT

public:
    // The store of the running application, on the standard file.
    static Preferences &shared();

    explicit Preferences(const QString &filePath, QObject *parent = nullptr);
    ~Preferences() override;

    QString filePath() const;

    // What became of a file that did not decode when the store was opened: the store starts
    // empty, and the file is copied aside (DamagedFile) before anything replaces it. When the
    // copy fails, the file is never written (as after stopWriting()).
    struct Damage
    {
        // The copy's path; empty when it could not be made.
        QString copy;
        // Why the copy could not be made, in the system's words.
        QString error;
    };
    // Set when the file was damaged.
    std::optional<Damage> damage() const;

    bool contains(const QString &key) const;
    QStringList keys() const;

    // The value as a QVariant of the kinds above; invalid when absent.
    QVariant value(const QString &key) const;
    // The stored JSON form, undefined when absent.
    QJsonValue jsonValue(const QString &key) const;

    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> string(const QString &key) const;
    std::optional<QStringList> stringList(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;
    std::optional<QDateTime> date(const QString &key) const;
    std::optional<QVariantMap> map(const QString &key) const;
    std::optional<QVariantList> list(const QString &key) const;

    // Stores the value; an invalid QVariant removes the key. A value that has no stored form
    // (a non-finite number, an unknown type) is refused and false returned.
    bool setValue(const QString &key, const QVariant &value);
    // Stores a value given in its JSON form (tagged objects for bytes and dates).
    void setJsonValue(const QString &key, const QJsonValue &value);
    void remove(const QString &key);

    // Writes pending changes now and waits until they are on disk.
    void flush();

    // Every stored value, in the kinds value() gives.
    QVariantMap values() const;
    // Replaces the whole store with `values` in one step and writes it out at once; nothing
    // changes when one of the values has no stored form.
    bool replaceAll(const QVariantMap &values);
    // From now on changes stay in memory and the file is never written again: the file holds
    // settings that this process must not overwrite on its way out.
    void stopWriting();

    // The JSON form of a value and back, as the file stores them.
    static std::optional<QJsonValue> toJson(const QVariant &value);
    static QVariant fromJson(const QJsonValue &value);

    // What the user is told when the file cannot be written: "No se pudieron guardar los
    // ajustes: " and the system's reason.
    static QString writeFailureText(int error);

Q_SIGNALS:
    // Once per change of a key's stored value.
    void valueChanged(const QString &key);
    // On the thread the store belongs to, each time a write of the file fails; the changes stay
    // in memory and are written with the next change or flush(). `text` is worded for the user
    // (writeFailureText()).
    void writeFailed(const QString &text);

private:
    void load();
    void store(const QString &key, const QJsonValue &value);
    void scheduleWrite();
    void writeNow();

    struct Private;
    std::unique_ptr<Private> d;
};
