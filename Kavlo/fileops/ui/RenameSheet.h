#pragma once

#include "fileops/RenameSheetModel.h"

#include <QPixmap>
#include <QStyledItemDelegate>
#include <QWidget>

#include <optional>

class FadeOverlay;
class NamePatternEditor;
class QAbstractButton;
class QCheckBox;
class QDialog;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;
class SegmentedPicker;

// A row of the rename preview: the new name with its extensions, then "antes: " and the old one
// (or "sin cambios") and the row's problem, in two lines of fixed height.
class RenameRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The second line's text, without its problem.
    static QString beforeText(const RenameRow &row);
};

// The rename sheet: templates, options and the live preview of the selected photos' new names,
// then the run's progress and its result. It shows a RenameSheetModel made when it opens; the
// run belongs to FileOpsState, and while it goes on the sheet cannot be closed.
class RenameSheet final : public QWidget
{
    Q_OBJECT

public:
    RenameSheet(CoreState &state, QDialog &dialog);
    ~RenameSheet() override;

    RenameSheetModel &model() { return m_model; }

    // The size for the main window's screen, fixed while the sheet is open.
    static QSize initialSize(const QWidget *mainWindow);

    // What the sheet shows, for tests.
    QLabel *titleLabel() const { return m_title; }
    QLabel *footerLabel() const { return m_footer; }
    QPushButton *renameButton() const { return m_renameButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QLineEdit *nameField() const { return m_nameField; }
    SegmentedPicker *digitsPicker() const { return m_digits; }
    NamePatternEditor *patternEditor() const { return m_editor; }
    QListView *previewList() const { return m_previewList; }
    QLabel *conflictLabel() const { return m_conflicts; }
    QAbstractButton *templateButton(const QString &id) const;
    QWidget *casePickers() const { return m_casePickers; }
    QCheckBox *caseSwitch() const { return m_caseOn; }
    // How far the case pickers are in: 0 gone, 1 fully shown; between while they fade.
    double caseShown() const { return m_caseShown; }
    QLabel *resultFirst() const { return m_resultFirst; }
    QLabel *resultLast() const { return m_resultLast; }
    QLabel *phaseTitle() const { return m_phaseTitle; }
    QLabel *phaseSummary() const { return m_phaseSummary; }
    QProgressBar *progressBar() const { return m_progress; }
    // The result's buttons ("Volver", "Cerrar", "Listo"); hidden ones too.
    QPushButton *backButton() const { return m_backButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    QPushButton *doneButton() const { return m_doneButton; }
    QWidget *editingArea() const { return m_editing; }
    // The crossfade between the phases, over the area below the header.
    FadeOverlay *phaseFade() const { return m_phaseFade; }

    // How long the case switch's change lasts, in milliseconds.
    static constexpr int kCaseFade = 180;
    // How long the crossfade into each phase lasts, in milliseconds: the start of a run, its
    // result, and the way back to the options.
    static constexpr int kRunningFade = 200;
    static constexpr int kFinishedFade = 250;
    static constexpr int kEditingFade = 200;
    // The problem list of a result grows with its lines up to this height (its box's), then
    // they scroll.
    static constexpr int kProblemListMaxHeight = 200;
    // How far above and below the lines scroll within the list's box: clear of its corners.
    static constexpr int kProblemListInset = 10;
    // The points added between the lines of a result's summary.
    static constexpr double kSummaryLineSpacing = 2.5;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeTemplatesColumn();
    QWidget *makeOptionsColumn();
    QWidget *makePreviewColumn();
    QWidget *makeFooter();
    QWidget *makePhaseView();
    void showOptions();
    void showCaseOptions(bool on);
    void setCaseShown(double shown);
    void showRows();
    void showPhase();
    void showProgress();

    QDialog &m_dialog;
    RenameSheetModel m_model;

    QLabel *m_title = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_editing = nullptr;
    QList<QAbstractButton *> m_templateRows;
    QWidget *m_simpleOptions = nullptr;
    QLineEdit *m_nameField = nullptr;
    SegmentedPicker *m_separator = nullptr;
    QSpinBox *m_start = nullptr;
    SegmentedPicker *m_digits = nullptr;
    NamePatternEditor *m_editor = nullptr;
    QWidget *m_resultBox = nullptr;
    QLabel *m_resultFirst = nullptr;
    QWidget *m_resultRange = nullptr;
    QLabel *m_resultLast = nullptr;
    QCheckBox *m_caseOn = nullptr;
    QWidget *m_casePickers = nullptr;
    QGraphicsOpacityEffect *m_caseOpacity = nullptr;
    QVariantAnimation *m_caseMotion = nullptr;
    double m_caseShown = 0;
    SegmentedPicker *m_nameCase = nullptr;
    SegmentedPicker *m_extCase = nullptr;
    QLabel *m_conflicts = nullptr;
    QListView *m_previewList = nullptr;
    QLabel *m_footer = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_renameButton = nullptr;

    QWidget *m_phaseView = nullptr;
    QWidget *m_progressView = nullptr;
    QLabel *m_runningTitle = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_resultView = nullptr;
    QLabel *m_symbol = nullptr;
    QLabel *m_phaseTitle = nullptr;
    QLabel *m_phaseSummary = nullptr;
    QWidget *m_problemList = nullptr;
    QScrollArea *m_problems = nullptr;
    QVBoxLayout *m_problemLines = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_doneButton = nullptr;
    FadeOverlay *m_phaseFade = nullptr;
    // The area below the header as the phase before showed it, until its crossfade starts.
    QPixmap m_beforePhase;
    // The application was asked to quit while the run went on.
    bool m_quitAfterRun = false;
};
