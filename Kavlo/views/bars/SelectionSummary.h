#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class ColorBreakdown;
class Photo;
class QLabel;

// What the action bar's tools act on: for one photo its name and file kinds; for any other
// number a check mark, "N seleccionadas" and the colour breakdown.
class SelectionSummary final : public QWidget
{
    Q_OBJECT

public:
    using PhotoList = QList<std::shared_ptr<Photo>>;

    explicit SelectionSummary(QWidget *parent = nullptr);

    void setTargets(const PhotoList &targets);
    // The texts shown, left to right.
    QStringList texts() const;
    ColorBreakdown *breakdown() const { return m_breakdown; }

private:
    void refresh();

    PhotoList m_targets;
    QMetaObject::Connection m_nameConnection;
    QWidget *m_one = nullptr;
    QWidget *m_many = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_badge = nullptr;
    QLabel *m_count = nullptr;
    ColorBreakdown *m_breakdown = nullptr;
};
