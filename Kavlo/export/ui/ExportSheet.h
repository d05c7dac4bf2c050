#pragma once

#include "export/ExportSettings.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>

class AppState;
class ExportSheetModel;
class NamePatternEditor;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ExportPreviewBox;
class SegmentedPicker;

// The export sheet: the header, then either the editing area (the presets column, the seven
// setting cards, the live preview with the file list, and the footer with the export button)
// or, once a run has started, the run view (progress, then the result). It draws what its
// ExportSheetModel holds and writes every edit straight into the model's settings.
// Return presses the default button (the export button, then "Cerrar"); Escape is "Cancelar":
// it closes the sheet, except while a run works, when it only asks the run to stop.
class ExportSheet final : public QWidget
{
    Q_OBJECT

public:
    ExportSheet(AppState &state, QDialog &dialog);
    ~ExportSheet() override;

    // The size from the visible frame of the focus window's screen (ExportSheetModel::sheetSize).
    static QSize defaultSize();

    ExportSheetModel &model() const { return *m_model; }
    // The area shown: 0 editing, 1 run.
    int areaIndex() const;

    // What the sheet shows, for its tests.
    QPushButton *exportButton() const { return m_export; }
    QPushButton *closeButton() const { return m_close; }
    QWidget *settingsColumn() const { return m_settingsColumn; }
    QLabel *footerLabel() const { return m_footerText; }
    QLabel *resultTitleLabel() const { return m_resultTitle; }
    QLabel *resultSummaryLabel() const { return m_resultSummary; }
    // The texts of the "Archivos" list.
    QStringList fileRows() const;
    // The titles of the presets column's cards and headers, in order.
    QStringList presetsColumnTexts() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct SizeRow
    {
        QUuid id;
        QWidget *row = nullptr;
        QCheckBox *enabled = nullptr;
        QLineEdit *name = nullptr;
        QComboBox *mode = nullptr;
        QSpinBox *value = nullptr;
        QLabel *unit = nullptr;
        QToolButton *remove = nullptr;
    };

    QWidget *makeHeader();
    QWidget *makeEditingArea();
    QWidget *makePresetsColumn();
    QWidget *makeSettingsColumn();
    QWidget *makeSizesBody();
    QWidget *makeFormatBody();
    QWidget *makeNamingBody();
    QWidget *makeWatermarkBody();
    QWidget *makeMetadataBody();
    QWidget *makeDestinationBody();
    QWidget *makeAfterBody();
    QWidget *makePreviewColumn();
    QWidget *makeFooter();
    QWidget *makeRunArea();

    void edit(const std::function<void(ExportSettings &)> &change);
    void editSize(const QUuid &id, const std::function<void(ExportSize &)> &change);
    void removeSize(const QUuid &id);
    void chooseLogo();
    void chooseFolder();

    void refresh();
    void refreshPresets();
    void refreshSizes();
    void refreshCards();
    void refreshPreview();
    void refreshRun();
    void refreshMarkColors();

    AppState &m_state;
    QDialog &m_dialog;
    ExportSheetModel *m_model = nullptr;

    QLabel *m_title = nullptr;
    QStackedWidget *m_areas = nullptr;
    QWidget *m_settingsColumn = nullptr;

    QVBoxLayout *m_presetRows = nullptr;
    QLineEdit *m_presetName = nullptr;
    QPushButton *m_savePreset = nullptr;

    QVBoxLayout *m_sizeRowsLayout = nullptr;
    QList<SizeRow> m_sizeRows;
    QCheckBox *m_noUpscale = nullptr;

    SegmentedPicker *m_format = nullptr;
    QWidget *m_qualityRow = nullptr;
    QSlider *m_quality = nullptr;
    QLabel *m_qualityText = nullptr;
    QWidget *m_limitRow = nullptr;
    QCheckBox *m_limit = nullptr;
    QSpinBox *m_maxKB = nullptr;
    QComboBox *m_color = nullptr;
    SegmentedPicker *m_sharpen = nullptr;
    SegmentedPicker *m_rawMode = nullptr;

    QCheckBox *m_rename = nullptr;
    NamePatternEditor *m_editor = nullptr;
    QLabel *m_keepName = nullptr;
    QCheckBox *m_sizeSuffix = nullptr;

    SegmentedPicker *m_wmKind = nullptr;
    QWidget *m_wmTextRow = nullptr;
    QLineEdit *m_wmText = nullptr;
    QCheckBox *m_wmDark = nullptr;
    QWidget *m_logoRow = nullptr;
    QLabel *m_logoName = nullptr;
    QList<QWidget *> m_wmRows;
    QSlider *m_wmSize = nullptr;
    QSlider *m_wmOpacity = nullptr;
    QSlider *m_wmMargin = nullptr;
    QLabel *m_wmSizeText = nullptr;
    QLabel *m_wmOpacityText = nullptr;
    QLabel *m_wmMarginText = nullptr;
    QList<QPushButton *> m_positions;

    QLabel *m_webpNote = nullptr;
    SegmentedPicker *m_metadata = nullptr;
    QCheckBox *m_removeGPS = nullptr;
    QWidget *m_authorRow = nullptr;
    QWidget *m_copyrightRow = nullptr;
    QLineEdit *m_author = nullptr;
    QLineEdit *m_copyright = nullptr;

    SegmentedPicker *m_destKind = nullptr;
    QWidget *m_folderRow = nullptr;
    QLabel *m_folderPath = nullptr;
    QLineEdit *m_subfolder = nullptr;
    QCheckBox *m_perSize = nullptr;
    QComboBox *m_conflict = nullptr;

    QCheckBox *m_reveal = nullptr;
    QComboBox *m_markColor = nullptr;

    ExportPreviewBox *m_previewBox = nullptr;
    QLabel *m_previewInfo = nullptr;
    QVBoxLayout *m_fileRows = nullptr;
    QList<QLabel *> m_fileLabels;

    QLabel *m_footerIcon = nullptr;
    QLabel *m_footerText = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_export = nullptr;

    QStackedWidget *m_runPages = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_progressCount = nullptr;
    QLabel *m_currentName = nullptr;
    QLabel *m_resultIcon = nullptr;
    QLabel *m_resultTitle = nullptr;
    QLabel *m_resultSummary = nullptr;
    QPlainTextEdit *m_errors = nullptr;
    QPushButton *m_revealButton = nullptr;
    QPushButton *m_close = nullptr;
};
