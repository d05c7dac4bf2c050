#pragma once

#include "marks/ColorClass.h"

#include <QWidget>

class AppState;
class ColorChip;
class FocusFilterButton;
class QAbstractButton;
class StarFilter;

// The filter controls of the top bar: "Todas", the chip of all colour labels, one chip per
// label, "Sin color", the star filter, a chip for a person or for metadata values while those
// filters are set, and the focus filter button. Each control changes a copy of the filter and
// hands it whole to AppState::applyFilter. The tooltips count the loaded photos each choice
// concerns, at the moment they are shown.
class FilterBar final : public QWidget
{
    Q_OBJECT

public:
    explicit FilterBar(AppState &state, QWidget *parent = nullptr);

    QAbstractButton *allChip() const { return m_all; }
    QAbstractButton *allColorsChip() const { return m_allColors; }
    ColorChip *colorChip(ColorClass color) const;
    QAbstractButton *noColorChip() const { return m_noColor; }
    QAbstractButton *personChip() const { return m_person; }
    QAbstractButton *metaChip() const { return m_meta; }
    StarFilter *starFilter() const { return m_stars; }
    FocusFilterButton *focusButton() const { return m_focus; }

    // The compact form, for a narrow window: "Todas" and "Sin color" become round chips with a
    // symbol and the focus button leaves out its label. Nothing else changes.
    void setCompact(bool compact);
    bool isCompact() const;
    // The bar's width in either form.
    int widthFor(bool compact) const;

    // The tooltip a chip shows now, with its counts over all loaded photos.
    QString toolTipOf(const QWidget *chip) const;
    // Whether the filter's colour set holds all eight labels.
    bool allColorsOn() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    int countWithColor(std::optional<ColorClass> color) const;

    AppState &m_state;
    QAbstractButton *m_all = nullptr;
    QAbstractButton *m_allColors = nullptr;
    QList<ColorChip *> m_colors;
    QAbstractButton *m_noColor = nullptr;
    StarFilter *m_stars = nullptr;
    QAbstractButton *m_person = nullptr;
    QAbstractButton *m_meta = nullptr;
    FocusFilterButton *m_focus = nullptr;
};
