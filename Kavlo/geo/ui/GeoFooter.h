#pragma once

#include <QWidget>

class AppState;
class ElidedLabel;
class GeoSheet;
class QLabel;
class QProgressBar;
class QPushButton;

// The map sheet's last row: the running operation, the last result or a hint; the undo button
// while there are steps; "Seleccionar en Kavlo" and "Cerrar".
class GeoFooter : public QWidget
{
    Q_OBJECT

public:
    explicit GeoFooter(GeoSheet &sheet, QWidget *parent = nullptr);

    QPushButton *undoButton() const { return m_undo; }
    QPushButton *selectButton() const { return m_select; }
    QPushButton *closeButton() const { return m_close; }
    QString statusText() const;
    // The symbol beside the result: a check when all was written, a warning when not.
    QString iconSymbol() const { return m_iconSymbol; }

private:
    void refresh();

    GeoSheet &m_sheet;
    QProgressBar *m_progress = nullptr;
    QLabel *m_icon = nullptr;
    QString m_iconSymbol;
    ElidedLabel *m_status = nullptr;
    QPushButton *m_undo = nullptr;
    QPushButton *m_select = nullptr;
    QPushButton *m_close = nullptr;
};
