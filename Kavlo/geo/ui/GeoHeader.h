#pragma once

#include <QWidget>

class BusySpinner;
class GeoSheet;
class CoreState;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class SegmentedPicker;

// The map sheet's top row: icon, title and count line, the place search box, the map style
// picker, "Ver todas" and the help button. The suggestion list hangs below the search box over
// the rest of the sheet (`overlayParent`), open exactly while the completer has results; the
// field says "Sin conexión" while the suggestion service cannot be reached.
class GeoHeader final : public QWidget
{
    Q_OBJECT

public:
    GeoHeader(GeoSheet &sheet, CoreState &state, QWidget *overlayParent, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QWidget *suggestionList() const { return m_list; }
    QToolButton *clearButton() const { return m_clear; }
    BusySpinner *spinner() const { return m_spinner; }
    // "Sin conexión" in the field, while the suggestion service cannot be reached.
    QLabel *unreachableNote() const { return m_unreachable; }
    QString countLine() const;
    // The suggestion rows, in order (each a button).
    QList<QWidget *> suggestionRows() const;

    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeSearchBox();
    void rebuildSuggestions();
    void placeList();

    GeoSheet &m_sheet;
    CoreState &m_state;
    QLabel *m_subtitle = nullptr;
    QWidget *m_box = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_unreachable = nullptr;
    BusySpinner *m_spinner = nullptr;
    QToolButton *m_clear = nullptr;
    SegmentedPicker *m_styles = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
