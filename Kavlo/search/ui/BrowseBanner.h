#pragma once

#include <QWidget>

class AppState;
class ElidedLabel;
class QFrame;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

// The strip above the grid that says it shows more than one folder (a folder with its
// subfolders, search results) or an advanced search applied to the folder, with the buttons that
// leave that state or edit the search. Takes no room when there is nothing to tell. When the
// title and the buttons do not fit side by side, the buttons go on a line of their own under the
// texts, so that the title is read whole.
class BrowseBanner final : public QWidget
{
    Q_OBJECT

public:
    explicit BrowseBanner(AppState &state, QWidget *parent = nullptr);

    bool isShown() const;
    QString title() const;
    QString subtitle() const;
    // One line each: the title shortened in its middle, the subtitle at its end, when their room
    // is too narrow.
    ElidedLabel *titleLabel() const { return m_title; }
    ElidedLabel *subtitleLabel() const { return m_subtitle; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *onlyFolderButton() const { return m_onlyFolder; }
    QPushButton *closeButton() const { return m_close; }
    QProgressBar *progressBar() const { return m_progress; }
    // The mode's symbol, before the texts.
    QLabel *symbolLabel() const { return m_symbol; }

    // Whether the buttons are on their own line under the texts.
    bool buttonsBelow() const { return m_buttonsBelow; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    // Puts the buttons beside the texts when the whole title fits with them, else under them.
    void placeButtons();

    AppState &m_state;
    QFrame *m_strip = nullptr;
    QLabel *m_symbol = nullptr;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_subtitle = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_onlyFolder = nullptr;
    QPushButton *m_close = nullptr;
    QHBoxLayout *m_row = nullptr;
    QHBoxLayout *m_below = nullptr;
    bool m_buttonsBelow = false;
};
