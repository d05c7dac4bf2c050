#pragma once

#include <QWidget>

class CoreState;
class ClusterCard;
class GeoFooter;
class GeoHeader;
class GeoSidePanel;
class GeoSheet;
class GeoThumbs;
class MapView;
class PhotoStrip;
class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class SegmentedPicker;

// The map sheet in its window-modal dialog: header, side panel and map, strip with its header,
// footer. Sized
// once from the main window and its screen; Esc leaves a mode before it closes the sheet and
// Ctrl+Z undoes the last placement. Everything late (metadata, names, thumbnails) is bound to
// the dialog and dropped when it goes.
class GeoSheetView : public QWidget
{
    Q_OBJECT

public:
    GeoSheetView(CoreState &state, QDialog &dialog);
    ~GeoSheetView() override;

    // The sheet's size for a dialog over `window` (none: no window).
    static QSize sheetSize(const QWidget *window);

    GeoSheet &sheet() const { return *m_sheet; }
    MapView *map() const { return m_map; }
    PhotoStrip *strip() const { return m_strip; }
    GeoFooter *footer() const { return m_footer; }
    ClusterCard *card() const { return m_card; }
    GeoHeader *header() const { return m_header; }
    GeoSidePanel *sidePanel() const { return m_side; }
    QString headerLine() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeStripArea();
    void refresh();

    CoreState &m_state;
    GeoSheet *m_sheet = nullptr;
    GeoThumbs *m_thumbs = nullptr;
    MapView *m_map = nullptr;
    PhotoStrip *m_strip = nullptr;
    GeoFooter *m_footer = nullptr;
    ClusterCard *m_card = nullptr;
    GeoHeader *m_header = nullptr;
    GeoSidePanel *m_side = nullptr;
    SegmentedPicker *m_filters = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_selectShown = nullptr;
    QPushButton *m_clear = nullptr;
    QStackedWidget *m_stripStack = nullptr;
    QLabel *m_empty = nullptr;
    bool m_appeared = false;
};
