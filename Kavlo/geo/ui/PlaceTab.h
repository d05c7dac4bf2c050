#pragma once

#include "geo/GeoCoordinate.h"

#include <QWidget>

class CoreState;
class GeoSheet;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Situar": the drag explanation, the chosen point with its place button and the entry that
// saves it as a place, and the switch that also fills the place names.
class PlaceTab final : public QWidget
{
    Q_OBJECT

public:
    PlaceTab(GeoSheet &sheet, CoreState &state, QWidget *parent = nullptr);

    static QString placeButtonText(qsizetype movable);
    // Empty without locked photos.
    static QString lockedText(qsizetype locked);
    static QString coordinateText(GeoCoordinate coordinate);

    QPushButton *pickButton() const { return m_pick; }
    QPushButton *takeButton() const { return m_take; }
    QWidget *pointBox() const { return m_point; }
    QLabel *pointName() const { return m_name; }
    QLabel *pointCoordinate() const { return m_coordinate; }
    QPushButton *placeButton() const { return m_place; }
    QPushButton *nameButton() const { return m_startNaming; }
    QLabel *lockedLine() const { return m_locked; }
    QWidget *namingRow() const { return m_naming; }
    QLineEdit *nameField() const { return m_nameField; }
    QPushButton *saveButton() const { return m_save; }
    QCheckBox *fillSwitch() const { return m_fill; }

    void refresh();

private:
    GeoSheet &m_sheet;
    CoreState &m_state;
    QPushButton *m_pick = nullptr;
    QPushButton *m_take = nullptr;
    QWidget *m_point = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_coordinate = nullptr;
    QPushButton *m_startNaming = nullptr;
    QPushButton *m_place = nullptr;
    QLabel *m_locked = nullptr;
    QWidget *m_naming = nullptr;
    QLineEdit *m_nameField = nullptr;
    QPushButton *m_save = nullptr;
    QCheckBox *m_fill = nullptr;
};
