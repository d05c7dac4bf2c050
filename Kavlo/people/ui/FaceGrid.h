#pragma once

#include "people/FaceRef.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <optional>

class PeopleSheet;
class QTimer;

// The faces of a person's page or of a group of unnamed faces: 78-point tiles in as many columns
// as the width holds, 8 points apart, painted (no widget per face). A tile shows the face's
// thumbnail (or "person.crop.square"), an accent border when the face is marked, and on a
// person's page a star badge on sample faces. A click marks or unmarks the face once it is
// clear that no second click follows; a double-click opens the face's photo instead. On a
// person's page a tile has the face menu.
class FaceGrid final : public QWidget
{
    Q_OBJECT

public:
    // `person` is the person of the page, none for a group of unnamed faces; `samples` the
    // person's sample faces among `faces`.
    FaceGrid(PeopleSheet &sheet, const QList<FaceRef> &faces, const QSet<FaceRef> &samples,
        const std::optional<QUuid> &person, int inset, QWidget *parent = nullptr);

    const QList<FaceRef> &faces() const { return m_faces; }
    bool isSample(const FaceRef &face) const { return m_samples.contains(face); }
    // The rectangle of a face's tile; the face under a point.
    QRect tileRect(int position) const;
    std::optional<int> positionAt(const QPoint &point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int tileSize = 78;
    static constexpr int spacing = 8;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int columns(int width) const;

    PeopleSheet &m_sheet;
    QList<FaceRef> m_faces;
    QSet<FaceRef> m_samples;
    std::optional<QUuid> m_person;
    int m_inset;
    // The single click waiting to see whether it is half of a double-click.
    QTimer *m_clickTimer = nullptr;
    std::optional<FaceRef> m_clicked;
};
