#pragma once

#include "marks/MarksStorage.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

class AppState;
class Appearance;
class Preferences;
class QLabel;
class QLineEdit;

// A label's colour well: a swatch of the colour; a click opens the colour picker.
class LabelColorWell final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit LabelColorWell(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

// The pane "Etiquetas" of the settings window: the colour and the name of the eight labels
// (kept by Appearance), the texts written as the XMP label of the labels 1 to 5 ("adobeLabels")
// with three ready-made sets, where marks are stored ("marksStorage"), and the export of the
// open folder's marks to XMP sidecars. Every control writes at once; nothing is written until
// the user changes something.
class LabelSettings final : public QWidget
{
    Q_OBJECT

public:
    LabelSettings(AppState &state, Appearance &appearance, QWidget *parent = nullptr);

    // The controls of label 1 to 8; the text field only for 1 to 5 (else nullptr).
    LabelColorWell *colorWell(int label) const;
    QLineEdit *nameField(int label) const;
    QLineEdit *adobeField(int label) const;

    // The buttons of the ready-made label texts, in the order of adobeLabelPresets().
    QAbstractButton *presetButton(int index) const;
    QAbstractButton *resetButton() const { return m_reset; }
    QAbstractButton *storageChoice(MarksStorage storage) const;
    QLabel *storageHint() const { return m_storageHint; }
    QAbstractButton *exportButton() const { return m_export; }

    // The texts for the labels 1 to 5 the pane holds.
    QStringList adobeTexts() const { return m_adobe; }

private:
    QWidget *makeColours();
    QWidget *makeCompatibility();
    QWidget *makeStorage();
    void pickColor(int label);
    void storeAdobe();
    void showAdobe();
    void showLabels();
    void showStorage(MarksStorage storage);
    void exportMarks();

    AppState &m_state;
    Appearance &m_appearance;
    Preferences &m_preferences;
    QStringList m_adobe;
    QList<LabelColorWell *> m_wells;
    QList<QLineEdit *> m_names;
    QList<QLineEdit *> m_adobeFields;
    QList<QAbstractButton *> m_presets;
    QAbstractButton *m_reset = nullptr;
    QAbstractButton *m_folderFile = nullptr;
    QAbstractButton *m_xmp = nullptr;
    QLabel *m_storageHint = nullptr;
    QAbstractButton *m_export = nullptr;
};
