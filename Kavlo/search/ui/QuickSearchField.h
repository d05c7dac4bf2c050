#pragma once

#include <QPointer>
#include <QWidget>

class BusySpinner;
class CoreState;
class FolderResultsDropdown;
class QFrame;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QToolButton;
class QVariantAnimation;
class ScaleFadeEffect;

// The search box of the top bar: every edit goes to the state's quick search, which filters the
// open folder or searches its subfolders. Beside the text: a spinner while a search runs or the
// clear button, the "Subcarpetas" toggle while the field is in use (or the toggle is on; it comes
// and goes with a scale and a fade) and the button of the advanced search. Narrow (58) until it
// is focused or holds text (170), the change eased over 0.18 s. The row stands on a capsule of
// its own, lighter while hovered or focused, ringed in the accent while the text has the focus.
// Under it, over the window's content, the folders found for the text, while the field is
// focused or the pointer is over them.
class QuickSearchField final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kActiveWidth = 170;
    static constexpr int kIdleWidth = 58;
    // How far below the field's top the folder drop-down hangs.
    static constexpr int kDropdownDrop = 38;
    // The spinner that stands in for the clear button while a search runs.
    static constexpr int kSpinnerDiameter = 12;

    explicit QuickSearchField(CoreState &state, QWidget *parent = nullptr);
    ~QuickSearchField() override;

    QLineEdit *textField() const { return m_text; }
    QToolButton *clearButton() const { return m_clear; }
    BusySpinner *spinner() const { return m_spinner; }
    QToolButton *subfolderToggle() const { return m_subfolders; }
    // How the toggle comes and goes.
    ScaleFadeEffect *subfolderToggleMotion() const { return m_subfoldersMotion; }
    QToolButton *advancedButton() const { return m_advanced; }
    FolderResultsDropdown *dropdown() const;
    // Focused, or text typed.
    bool isActive() const;
    // Whether the folders found are shown (or fading in): the field focused or the pointer over
    // them, a text, and hits or a search running.
    bool showsDropdown() const { return m_dropdownShown; }
    // The capsule's fill and border as drawn now.
    QColor fillColor() const;
    QColor borderColor() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void refreshDropdown();
    void placeDropdown();
    // Takes the text field to `width`: eased over 0.18 s while the field is on screen.
    void widenTo(int width);

    CoreState &m_state;
    QLabel *m_symbol = nullptr;
    QLineEdit *m_text = nullptr;
    BusySpinner *m_spinner = nullptr;
    QToolButton *m_clear = nullptr;
    QToolButton *m_subfolders = nullptr;
    ScaleFadeEffect *m_subfoldersMotion = nullptr;
    QFrame *m_separator = nullptr;
    QToolButton *m_advanced = nullptr;
    // Shown over the window, so owned by it; deleted with the field.
    QPointer<FolderResultsDropdown> m_dropdown;
    QPropertyAnimation *m_fade = nullptr;
    QVariantAnimation *m_widen = nullptr;
    bool m_dropdownShown = false;
    bool m_hover = false;
};
