/*
 * Declares a panel that is a view over a sheet it does not own: user actions go to the sheet, and
 * refresh() brings the result back. The static functions make texts and choices from their
 * arguments alone, so they work without a widget. The accessors hand out the tab's own child
 * widgets, which Qt's parent ownership deletes with it.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class BusySpinner;
class CoreState;
class GeoSheet;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RouteTimeline;

// "Ruta GPS": loading track files, the photo route, the camera clock (with the timeline) and
// what to place, with the apply button.
class RouteTab final : public QWidget
{
    Q_OBJECT

public:
    // Leaves the tab filled and connected to the sheet, so the caller need not call refresh()
    // first.
    RouteTab(GeoSheet &sheet, CoreState &state, QWidget *parent = nullptr);

    // Asks for the files to load (tests answer without a dialog).
    using FileChooser = std::function<QStringList(QWidget *parent)>;
    // Replaces the file dialog. The function must not be empty, as calling an empty std::function
    // throws; an empty list from it means that nothing was chosen.
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    // Empty unless both ends are known.
    static QString trackTimeRange(
        const std::optional<QDateTime> &start, const std::optional<QDateTime> &end);
    static QString photoRouteText(qsizetype photos);
    static QString countText(qsizetype matches, qsizetype candidates);
    static QString applyText(qsizetype matches);
    static const QList<qint64> &gapChoices();
    // The open panel's filter: track files and XML files.
    static QString trackFileFilter();

    // These pointers are set in the constructor and stay the same for the tab's life. Callers must
    // not delete them.
    QPushButton *loadButton() const { return m_load; }
    BusySpinner *spinner() const { return m_spinner; }
    // The rows from top to bottom, one for each track. The pointers last only until the rows are
    // next rebuilt, so they should not be kept.
    QList<QWidget *> trackRows() const;
    QCheckBox *photoRouteSwitch() const { return m_photoRoute; }
    // This section and the next are hidden while the sheet has no route.
    QWidget *clockSection() const { return m_clock; }
    QWidget *whatSection() const { return m_what; }
    RouteTimeline *timeline() const { return m_timeline; }
    QComboBox *zonePicker() const { return m_zone; }
    QLabel *shiftLabel() const { return m_shift; }
    QPushButton *minusHour() const { return m_minusHour; }
    QPushButton *plusHour() const { return m_plusHour; }
    QPushButton *minutesDown() const { return m_minDown; }
    QPushButton *minutesUp() const { return m_minUp; }
    QPushButton *secondsDown() const { return m_secDown; }
    QPushButton *secondsUp() const { return m_secUp; }
    QPushButton *resetButton() const { return m_reset; }
    QPushButton *syncButton() const { return m_sync; }
    QComboBox *imagesPicker() const { return m_images; }
    QComboBox *gapPicker() const { return m_gap; }
    QCheckBox *keepSwitch() const { return m_keep; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *applyButton() const { return m_apply; }

    // Runs on each change of the sheet; calling it again without a change does no harm.
    void refresh();

private:
    void chooseTrackFiles();
    void rebuildTracks();

    // Both are borrowed and must outlive the tab.
    GeoSheet &m_sheet;
    CoreState &m_state;
    FileChooser m_chooser;
    QPushButton *m_load = nullptr;
    BusySpinner *m_spinner = nullptr;
    QVBoxLayout *m_tracksBox = nullptr;
    // The ids of the tracks that have rows, in row order. refresh() compares them with the sheet's
    // to decide whether to rebuild.
    QList<QUuid> m_shownTracks;
    QCheckBox *m_photoRoute = nullptr;
    QWidget *m_clock = nullptr;
    RouteTimeline *m_timeline = nullptr;
    QComboBox *m_zone = nullptr;
    QLabel *m_shift = nullptr;
    QPushButton *m_minusHour = nullptr;
    QPushButton *m_plusHour = nullptr;
    QPushButton *m_minDown = nullptr;
    QPushButton *m_minUp = nullptr;
    QPushButton *m_secDown = nullptr;
    QPushButton *m_secUp = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_sync = nullptr;
    QWidget *m_what = nullptr;
    QComboBox *m_images = nullptr;
    QComboBox *m_gap = nullptr;
    QCheckBox *m_keep = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_apply = nullptr;
};
