#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class BottomBar;
class CoreState;
class EmptyStateView;
class QDialog;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class ToastView;

// The whole content of the main window: the top bar, the row of the folder column, the centre
// and the info panel with their drag handles, the bottom bar, and over them the recent-folders
// drawer, the function launcher and the loupe. It decides from the state which centre view is
// shown, takes folders and files dropped on the window, and presents the sheets.
class ContentView final : public QWidget
{
    Q_OBJECT

public:
    // The panels the content lays out that stand above the window's views: the application sets
    // their makers at start-up. A panel without one leaves its place empty.
    enum class Panel { sidebar, info, browseBanner, facePanel, recentsDrawer, launcher };
    using PanelMaker = std::function<QWidget *(CoreState &state, QWidget *parent)>;
    static void setPanelMaker(Panel panel, PanelMaker maker);

    explicit ContentView(CoreState &state, QWidget *parent = nullptr);

    // The dialog of the sheet on screen, if any.
    QDialog *sheetDialog() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct Overlay
    {
        QWidget *view = nullptr;
        Qt::Alignment alignment;
        bool fullWidth = false;
    };

    struct ColumnWidths
    {
        int sidebar = 0;
        int info = 0;
    };
    // The widths the side columns take in a row `rowWidth` wide, from the widths they were
    // given (0 for a column hidden): as given while the centre keeps at least half the row (at
    // most 560 px, about half the main window's least width: a wide window keeps the widths a
    // user drags), else narrower, each in proportion and not below its `least` while the other can
    // give.
    static ColumnWidths columnWidthsFor(int rowWidth, ColumnWidths given, ColumnWidths least);
    // The least width of a side column: `floor`, or more where an area in it that scrolls up
    // and down needs it so as not to scroll sideways.
    static int leastColumnWidth(const QWidget &column, int floor);

    QWidget *makePanel(Panel panel, QWidget *parent);
    QWidget *makeRow();
    QWidget *makeCentre();
    void layOutCentreStack();
    void layOutOverlays();
    void refreshColumns();
    void refreshCentre();
    void refreshToast();
    void presentSheet();

    CoreState &m_state;

    QWidget *m_sidebar = nullptr;
    QWidget *m_sidebarResizer = nullptr;
    QWidget *m_info = nullptr;
    QWidget *m_infoResizer = nullptr;
    QWidget *m_row = nullptr;
    QWidget *m_recentsDrawer = nullptr;

    QWidget *m_pathBar = nullptr;
    QWidget *m_browseBanner = nullptr;
    QWidget *m_centreStack = nullptr;
    EmptyStateView *m_emptyState = nullptr;
    QWidget *m_grid = nullptr;
    QWidget *m_previewRow = nullptr;
    QWidget *m_facePanel = nullptr;
    QWidget *m_compare = nullptr;
    BottomBar *m_bottomBar = nullptr;
    // The state's message at the foot of the centre: outside the large view, and in it when the
    // message is too long for the action bar's row.
    ToastView *m_toast = nullptr;
    QGraphicsOpacityEffect *m_toastOpacity = nullptr;
    QPropertyAnimation *m_toastFade = nullptr;

    QList<Overlay> m_overlays;
    QPointer<QDialog> m_sheet;
};
