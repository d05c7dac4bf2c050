#pragma once

#include "naming/NamePattern.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class FlowLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TokenChip;

// A palette button of the name-pattern editor: "+", the kind's symbol and name on a capsule.
class PaletteKindButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PaletteKindButton(NameToken::Kind kind, QWidget *parent = nullptr);

    NameToken::Kind kind() const { return m_kind; }
    // Shows the kind as present in the pattern (disabled, faded) or not, in colour or not.
    void setLook(bool present, bool monochrome);
    // What the button is drawn with now: the opacity of its content, its fill and outline.
    qreal contentOpacity() const { return m_present ? 0.45 : 1.0; }
    QColor fillColor() const;
    QColor outlineColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NameToken::Kind m_kind;
    bool m_present = false;
    bool m_monochrome = false;
};

// The editor of a file-name pattern embedded by the import, export and rename sheets: a box of
// block chips with the separator between them, the first file's name, a palette of block kinds,
// the separator and counter settings and a warning when names may repeat.
//
// The editor owns no data: the caller gives it its pattern, counter start and digits and takes
// each change back from the ...Changed signals, which carry the whole new value at every edit
// (every keystroke in a text block). A setter with an equal value emits nothing. Chips live as
// long as their blocks: an edit creates or removes only the chips of blocks added or removed
// and reorders the rest, so a text block's field keeps its focus and cursor while typing.
class NamePatternEditor final : public QWidget
{
    Q_OBJECT

public:
    explicit NamePatternEditor(QWidget *parent = nullptr);
    ~NamePatternEditor() override;

    NamePattern pattern() const { return m_pattern; }
    void setPattern(const NamePattern &pattern);
    qint64 startNumber() const { return m_startNumber; }
    void setStartNumber(qint64 start);
    qint64 digits() const { return m_digits; }
    // Held to 1..6, the stepper's range.
    void setDigits(qint64 digits);

    // The values the chips' examples are rendered with.
    void setSample(const NameValues &sample);
    // The caller's first file's whole name; none hides the preview row.
    void setExample(const std::optional<QString> &example);
    // The kinds the palette offers, in its order; they also limit the templates.
    void setKinds(const QList<NameToken::Kind> &kinds);
    // Draws chips and palette without the kind colours.
    void setMonochrome(bool monochrome);
    void setShowPresets(bool show);
    // Whether the warning that names may repeat can show (on by default). A caller that refuses
    // repeated names itself, rather than numbering them, turns it off.
    void setShowWarning(bool show);

    // The block whose text field has the keyboard focus, if any.
    std::optional<QUuid> focusedBlock() const { return m_focused; }

    // The edits, as the controls make them.
    void add(NameToken::Kind kind);
    void remove(const QUuid &id);
    void move(const QUuid &id, int offset);
    bool dropOnBlock(const QStringList &texts, const QUuid &target);
    bool dropAtEnd(const QStringList &texts);
    void clear();
    // Applies the template of that title among those offered; false when none has it.
    bool applyPreset(const QString &title);

    // What the editor shows, for its owner's tests and for accessibility checks.
    TokenChip *chip(const QUuid &id) const;
    QList<TokenChip *> chipsInOrder() const;
    QStringList separatorGlyphs() const;
    PaletteKindButton *paletteButton(NameToken::Kind kind) const;
    QStringList presetTitles() const;
    bool isPresetsMenuShown() const;
    bool isClearEnabled() const;
    bool isHintShown() const;
    bool isWarningShown() const;
    bool areCounterControlsShown() const;
    bool isPreviewShown() const;
    QComboBox *separatorPicker() const { return m_separator; }
    QLineEdit *startField() const { return m_startField; }
    QSpinBox *digitsStepper() const { return m_digitsStepper; }
    // The first file's name in the preview row.
    QLabel *previewName() const { return m_previewName; }
    // The blocks box: drops outside every chip land here.
    QWidget *blocksBox() const { return m_box; }
    // The row of the separator and counter controls.
    QWidget *settingsRow() const { return m_settings; }
    QWidget *counterControls() const { return m_counter; }

Q_SIGNALS:
    void patternChanged(const NamePattern &pattern);
    void startNumberChanged(qint64 start);
    void digitsChanged(qint64 digits);

private:
    void edit(const std::function<void(NamePattern &)> &change);
    void setFocusedBlock(const std::optional<QUuid> &id);
    void syncBlocks();
    void syncControls();
    void rebuildPalette();
    TokenChip *makeChip(const QUuid &id);

    NamePattern m_pattern;
    qint64 m_startNumber = 1;
    qint64 m_digits = 4;
    NameValues m_sample;
    std::optional<QString> m_example;
    QList<NameToken::Kind> m_kinds;
    bool m_monochrome = false;
    bool m_showPresets = true;
    bool m_showWarning = true;
    std::optional<QUuid> m_focused;

    QHash<QUuid, TokenChip *> m_chips;
    QList<QLabel *> m_glyphs;
    QList<PaletteKindButton *> m_paletteButtons;

    QToolButton *m_presets = nullptr;
    QPushButton *m_clear = nullptr;
    QWidget *m_box = nullptr;
    FlowLayout *m_blocks = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_preview = nullptr;
    QLabel *m_previewName = nullptr;
    QWidget *m_palette = nullptr;
    FlowLayout *m_paletteFlow = nullptr;
    QWidget *m_settings = nullptr;
    QComboBox *m_separator = nullptr;
    QWidget *m_counter = nullptr;
    QLineEdit *m_startField = nullptr;
    QSpinBox *m_digitsStepper = nullptr;
    QWidget *m_warning = nullptr;
};
