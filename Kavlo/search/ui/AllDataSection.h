#pragma once

#include <QWidget>

class AllDataList;
class DisclosureButton;
class QGridLayout;

// "Todos los datos": a group, closed at first, that lists every property of the described
// photo's preview file once opened (read off the main thread each time it opens).
class AllDataSection final : public QWidget
{
    Q_OBJECT

public:
    explicit AllDataSection(QWidget *parent = nullptr);

    // The preview file of the photo described; while open, a new file is read at once and the
    // former rows stay until its rows arrive.
    void setPath(const QString &path);
    AllDataList &list() const { return *m_list; }
    DisclosureButton *toggle() const { return m_toggle; }

private:
    void showRows();

    AllDataList *m_list = nullptr;
    DisclosureButton *m_toggle = nullptr;
    QWidget *m_rowsBox = nullptr;
    QGridLayout *m_rows = nullptr;
};
