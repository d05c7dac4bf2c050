#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

// The rows of "Todos los datos": every property of a photo's preview file as (key path, value
// text), read off the main thread each time the list is opened. A read is keyed by the open
// state and the file; its rows are taken only while that key is still the current one, so the
// read of a photo no longer described never lands over the rows of the one that is.
class AllDataList final : public QObject
{
    Q_OBJECT

public:
    using Row = QPair<QString, QString>;
    // Reads one file's rows; runs on a worker thread.
    using Reader = std::function<QList<Row>(const QString &path)>;

    explicit AllDataList(QObject *parent = nullptr);
    // The same, with another way of reading a file (tests hold a read back with it).
    AllDataList(Reader reader, QObject *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    const QString &path() const { return m_path; }
    // The rows of the last read that was current when it finished; kept while closed and
    // while the next read runs.
    const QList<Row> &rows() const { return m_rows; }

    // Opens or closes the list; opening reads the file again.
    void setExpanded(bool expanded);
    // The file described (the photo's preview file); while open, a new file is read at once.
    void setPath(const QString &path);

    // The properties of a file flattened into rows: plain keys first, then each group's entries
    // named "Group › Key"; nothing for a file that cannot be read. Any thread.
    static QList<Row> readFile(const QString &path);

Q_SIGNALS:
    void rowsChanged();
    // Every read that finished, taken or dropped, with the key it was started under.
    void readFinished(const QString &key, bool taken);

private:
    QString key() const;
    void load();

    Reader m_reader;
    bool m_expanded = false;
    QString m_path;
    QList<Row> m_rows;
};
