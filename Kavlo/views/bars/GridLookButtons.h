#pragma once

#include <QAbstractButton>
#include <QWidget>

class Preferences;

// The two toggles of the grid's look in the top bar: "thumbBoxes" (each cell in its box) and
// "thumbOnlyImage" (the image alone, without name and caption lines). A click flips the stored
// setting and the toggle fades to its new state; both follow changes made elsewhere at once.
class GridLookButtons final : public QWidget
{
    Q_OBJECT

public:
    explicit GridLookButtons(Preferences &preferences, QWidget *parent = nullptr);

    QAbstractButton *boxesButton() const { return m_boxes; }
    QAbstractButton *onlyImageButton() const { return m_onlyImage; }

    // The help texts of a button for its setting's state.
    static QString boxesHelp(bool on);
    static QString onlyImageHelp(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    Preferences &m_preferences;
    QAbstractButton *m_boxes = nullptr;
    QAbstractButton *m_onlyImage = nullptr;
};
