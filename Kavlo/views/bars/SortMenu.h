#pragma once

#include "model/SortKey.h"

#include <QWidget>

class AppState;
class BusySpinner;
class QActionGroup;
class QMenu;
class QToolButton;

// The order of the thumbnails in the top bar: a borderless pop-up button that names the sort
// key and the direction ("Orden: Nombre" and an arrow), its menu choosing either one, and a
// spinner while a re-sort runs. It changes the order only through AppState::setSort.
class SortMenu final : public QWidget
{
    Q_OBJECT

public:
    explicit SortMenu(AppState &state, QWidget *parent = nullptr);

    // The short word of a key in the button's label ("Disparo" for the capture date).
    static QString labelWord(SortKey key);

    QToolButton *button() const { return m_button; }
    QMenu *menu() const { return m_menu; }
    BusySpinner *spinner() const { return m_spinner; }

private:
    void refresh();

    AppState &m_state;
    QToolButton *m_button = nullptr;
    QMenu *m_menu = nullptr;
    QActionGroup *m_keys = nullptr;
    QActionGroup *m_directions = nullptr;
    BusySpinner *m_spinner = nullptr;
};
