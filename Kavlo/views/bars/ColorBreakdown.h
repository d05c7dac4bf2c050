#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

#include <memory>

class Photo;
class QHBoxLayout;

// For each colour label among some photos, in label order, a small dot of its colour and how
// many of the photos carry it. Photos without a label are not shown. It follows the photos'
// labels and the label colours. Given less width than it asks for, it shows nothing.
class ColorBreakdown final : public QWidget
{
    Q_OBJECT

public:
    using PhotoList = QList<std::shared_ptr<Photo>>;

    explicit ColorBreakdown(QWidget *parent = nullptr);

    void setPhotos(const PhotoList &photos);
    // The entries shown: (label 1 to 8, count), in label order.
    QList<QPair<int, int>> entries() const { return m_entries; }
    // The counts of a list, label by label (1 to 8), leaving out labels no photo has.
    static QList<QPair<int, int>> countColors(const PhotoList &photos);
    // Whether it has the room for all its entries, and so shows them.
    bool isShownWhole() const;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void showIfWhole();

    PhotoList m_photos;
    QList<QMetaObject::Connection> m_connections;
    QList<QPair<int, int>> m_entries;
    QHBoxLayout *m_row = nullptr;
};
