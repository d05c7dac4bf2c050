#pragma once

#include "model/PhotoFilter.h"

#include <QStringList>
#include <QWidget>

class AppState;
class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The panel under the focus filter button: show only sharp, blurred or closed-eyes photos (with
// how many loaded photos are in each class), only the best of each burst, only the photos that
// arrived while the folder was open (and clear their badge), and how far the sharpness
// measurement of the folder has got. Every choice goes through AppState::applyFilter.
class FocusFilterPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit FocusFilterPanel(AppState &state, QWidget *parent = nullptr);

    // The number of loaded photos in each focus row: all, verdict 3, verdict 1, eyes closed.
    int count(SharpFilter row) const;

    QAbstractButton *row(SharpFilter sharp) const;
    // A focus row's title as drawn, line by line: whole, on as many lines as it takes.
    QStringList titleLines(SharpFilter sharp) const;
    QCheckBox *burstSwitch() const { return m_burst; }
    QLabel *burstNote() const { return m_burstNote; }
    QCheckBox *newSwitch() const { return m_new; }
    QPushButton *clearNewButton() const { return m_clearNew; }
    QLabel *statusText() const { return m_status; }
    QProgressBar *progressBar() const { return m_progress; }

private:
    void refresh();

    AppState &m_state;
    QList<QAbstractButton *> m_rows;
    QCheckBox *m_burst = nullptr;
    QLabel *m_burstNote = nullptr;
    QCheckBox *m_new = nullptr;
    QPushButton *m_clearNew = nullptr;
    QBoxLayout *m_statusRow = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
};
