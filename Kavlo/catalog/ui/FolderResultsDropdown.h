#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

class AppState;
class BusySpinner;
class FolderHitRow;
class FolderSearchCenter;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class FolderResultsShadow;

// The floating panel under the quick search field: a header with the number of folders found and
// a spinner while the search runs, then a scrolling list of compact rows of the first hits. A
// click on a row ends the search and opens that folder. It keeps no state beyond its rows and
// whether the pointer is over it, which the host reads to keep it open.
class FolderResultsDropdown final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)

public:
    static constexpr int kWidth = 460;
    static constexpr int kListHeight = 380;
    static constexpr int kRowLimit = 60;
    static constexpr int kRadius = 12;

    FolderResultsDropdown(AppState &state, FolderSearchCenter &center, QWidget *parent = nullptr);

    bool isHovering() const { return m_hovering; }
    QLabel *titleLabel() const { return m_title; }
    BusySpinner *spinner() const { return m_spinner; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The rows shown, in the center's order.
    QList<FolderHitRow *> rows() const;

    // The whole panel, shadow included, drawn at this opacity (for the host's fade).
    qreal opacity() const;
    void setOpacity(qreal opacity);

Q_SIGNALS:
    void hoveringChanged(bool hovering);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshHeader();
    void rebuildRows();
    void retire(FolderHitRow *row);
    void open(QString path);
    void setHovering(bool hovering);

    AppState &m_state;
    FolderSearchCenter &m_center;
    bool m_hovering = false;
    QLabel *m_title = nullptr;
    BusySpinner *m_spinner = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<FolderHitRow *> m_shown;
    FolderResultsShadow *m_shadow = nullptr;
};
