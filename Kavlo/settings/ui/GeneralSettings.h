#pragma once

#include <QWidget>

class AppState;
class Preferences;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class SegmentedPicker;

// The pane "General" of the settings window: what happens when the application opens, how the
// marking keys behave, the watched folder, what a drag out of the application carries, the sort
// order, burst grouping and sharpness measurement, and two actions of the sharpness analysis.
// Each control writes its stored setting (or the AppState property it shows) the moment the
// user changes it; a control the user never touches writes nothing. The pane follows changes
// made elsewhere and keeps no state of its own.
class GeneralSettings final : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralSettings(AppState &state, QWidget *parent = nullptr);

    QCheckBox *reopenLastFolderSwitch() const { return m_reopenLastFolder; }
    QCheckBox *showSidebarSwitch() const { return m_showSidebar; }
    QCheckBox *showInfoSwitch() const { return m_showInfo; }
    QCheckBox *autoAdvanceSwitch() const { return m_autoAdvance; }
    QCheckBox *toggleSameKeySwitch() const { return m_toggleSameKey; }
    QCheckBox *watchFolderSwitch() const { return m_watchFolder; }
    QCheckBox *notifyNewSwitch() const { return m_notifyNew; }
    QCheckBox *followNewSwitch() const { return m_followNew; }
    QComboBox *dragFilesPicker() const { return m_dragFiles; }
    QComboBox *sortKeyPicker() const { return m_sortKey; }
    SegmentedPicker *sortDirectionPicker() const { return m_sortDirection; }
    QComboBox *burstGapPicker() const { return m_burstGap; }
    QSpinBox *burstMinStepper() const { return m_burstMin; }
    QLabel *burstMinLabel() const { return m_burstMinLabel; }
    QCheckBox *analyzeSharpnessSwitch() const { return m_analyzeSharpness; }
    QComboBox *sharpSensitivityPicker() const { return m_sharpSensitivity; }
    QPushButton *detectBurstsButton() const { return m_detectBursts; }
    QPushButton *clearSharpnessCacheButton() const { return m_clearSharpnessCache; }

Q_SIGNALS:
    // The shared sharpness cache has been emptied and its file deleted (off the main thread).
    void sharpnessCacheCleared();

private:
    QWidget *makeForm();
    void refresh();
    void clearSharpnessCache();

    AppState &m_state;
    Preferences &m_preferences;
    QCheckBox *m_reopenLastFolder = nullptr;
    QCheckBox *m_showSidebar = nullptr;
    QCheckBox *m_showInfo = nullptr;
    QCheckBox *m_autoAdvance = nullptr;
    QCheckBox *m_toggleSameKey = nullptr;
    QCheckBox *m_watchFolder = nullptr;
    QCheckBox *m_notifyNew = nullptr;
    QCheckBox *m_followNew = nullptr;
    QComboBox *m_dragFiles = nullptr;
    QComboBox *m_sortKey = nullptr;
    SegmentedPicker *m_sortDirection = nullptr;
    QComboBox *m_burstGap = nullptr;
    QSpinBox *m_burstMin = nullptr;
    QLabel *m_burstMinLabel = nullptr;
    QCheckBox *m_analyzeSharpness = nullptr;
    QComboBox *m_sharpSensitivity = nullptr;
    QPushButton *m_detectBursts = nullptr;
    QPushButton *m_clearSharpnessCache = nullptr;
};
