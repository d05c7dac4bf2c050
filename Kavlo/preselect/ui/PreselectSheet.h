#pragma once

#include <QWidget>

class CoreState;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QRadioButton;
class QSpinBox;

// The preselection window, 620 x 680: which photos take part (the visible ones or the
// selection), how repeats are grouped and how many of each group are kept, what is set aside and
// the colour labels of the outcome. Every option but the choice of photos is a stored setting
// "pre.*" written as soon as it changes; "Preseleccionar" starts the run, which closes the sheet.
class PreselectSheet final : public QWidget
{
    Q_OBJECT

public:
    PreselectSheet(CoreState &state, QDialog &dialog);

    static constexpr QSize windowSize { 620, 680 };

    // Whether the run will take the selection: proposed when the window comes on screen with two
    // or more photos selected.
    bool onlySelection() const;
    // "Elegir la mejor de cada grupo", "Elegir las 2 mejores de cada grupo"…
    static QString perGroupLabel(qint64 perGroup);
    // Starts the run as "Preseleccionar" does.
    void start();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeForm();
    QWidget *makeFooter();
    QComboBox *colorPicker(const QString &key, qint64 fallback, QWidget *parent);
    QCheckBox *toggle(const QString &text, const QString &key, bool fallback, QWidget *parent);
    void refreshCounts();
    void refreshLabelNames();
    void refreshShowChosen();

    CoreState &m_state;
    QDialog &m_dialog;
    bool m_proposed = false;
    QLabel *m_imagesLabel = nullptr;
    QRadioButton *m_visibleChoice = nullptr;
    QRadioButton *m_selectionChoice = nullptr;
    QComboBox *m_sensitivity = nullptr;
    QSpinBox *m_perGroup = nullptr;
    QLabel *m_perGroupLabel = nullptr;
    QComboBox *m_chosenColor = nullptr;
    QList<QComboBox *> m_colorPickers;
    QCheckBox *m_showChosen = nullptr;
    QAbstractButton *m_start = nullptr;
};
