#pragma once

#include <QAbstractButton>

#include <optional>

class CoreState;
class BusySpinner;
class FocusFilterPanel;
class QFrame;
struct PhotoFilter;

// The last control of the filter bar: a capsule that names the focus, burst and new-photo
// filters in force ("Enfoque" when none) and opens the panel that sets them under itself. Its
// symbol turns into a spinner while the sharpness of the folder is being measured.
class FocusFilterButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit FocusFilterButton(CoreState &state, QWidget *parent = nullptr);
    ~FocusFilterButton() override;

    // The names of the active focus filters joined with " · "; nothing when none is active.
    static std::optional<QString> summary(const PhotoFilter &filter);

    // Whether the panel is open, and opening or closing it.
    bool isOpen() const;
    void setOpen(bool open);
    FocusFilterPanel *panel() const { return m_panel; }
    BusySpinner *spinner() const { return m_spinner; }

    // The compact form leaves the label out: the symbol, the chevron and the capsule's colours
    // still tell whether a filter is in force, and the tooltip says what the button is.
    bool isCompact() const { return m_compact; }
    void setCompact(bool compact);
    // The button's width in either form, for the label of now.
    int widthFor(bool compact) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    QString label() const;

    CoreState &m_state;
    BusySpinner *m_spinner = nullptr;
    QFrame *m_popover = nullptr;
    FocusFilterPanel *m_panel = nullptr;
    bool m_compact = false;
};
