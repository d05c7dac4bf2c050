#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>

#include <memory>
#include <vector>

// Listens to every signal an object's own classes declare (not QObject's) and tells which fired
// since the last clear(), so that a test can check that a setter emitted exactly its own signal
// and nothing else.
class SignalRecorder
{
public:
    explicit SignalRecorder(const QObject *object)
    {
        const QMetaObject *meta = object->metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            m_names.append(QString::fromLatin1(method.name()));
            m_spies.push_back(std::make_unique<QSignalSpy>(object, method));
        }
    }

    // The names of the signals that fired, once per emission, in declaration order.
    QStringList fired() const
    {
        QStringList names;
        for (size_t i = 0; i < m_spies.size(); ++i) {
            for (qsizetype n = 0; n < m_spies[i]->count(); ++n)
                names.append(m_names.at(qsizetype(i)));
        }
        return names;
    }

    bool has(const QString &name) const { return m_names.contains(name); }

    void clear()
    {
        for (const auto &spy : m_spies)
            spy->clear();
    }

private:
    QStringList m_names;
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};
