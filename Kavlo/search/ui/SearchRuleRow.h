#pragma once

#include "model/SearchRule.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class CoreState;
class QAbstractButton;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;

// The editor of one condition of the advanced-search draft, in one line: the field's symbol, a
// menu of fields, the operator, an editor of the value that suits the field and the operator,
// and a button that removes the condition. Every change is written at once into the rule of
// `SearchState::advancedDraft` with the row's id, and the row follows that rule whoever changes it;
// it keeps no copy. Values are stored as typed and never cleared: a value the current editor
// does not show stays in the rule and comes back with its editor. The border tells whether the
// rule is complete.
class SearchRuleRow final : public QWidget
{
    Q_OBJECT

public:
    SearchRuleRow(CoreState &state, const QUuid &ruleId, QWidget *parent = nullptr);

    const QUuid &ruleId() const { return m_ruleId; }
    // Whether the remove button acts; off, it is drawn faint and does nothing.
    void setCanRemove(bool canRemove);
    bool canRemove() const { return m_canRemove; }

    // The fields by group, one section per group headed by its title, each field an item that
    // runs `chosen` with it. The add-condition menu is built the same way.
    static void fillFieldMenu(QMenu *menu, const std::function<void(SearchField)> &chosen);

    // The rule as the draft holds it now; nothing once it has left the draft.
    std::optional<SearchRule> rule() const;
    bool isHovered() const { return m_hover; }
    // Whether the border is drawn in the accent colour (the rule is complete).
    bool showsComplete() const { return m_complete; }
    // The remove symbol's opacity: full under the pointer, 0.6 otherwise, times 0.3 while the
    // button does not act.
    double removeOpacity() const;

    QLabel *fieldSymbol() const { return m_symbol; }
    QPushButton *fieldButton() const { return m_fieldButton; }
    QComboBox *operatorPicker() const { return m_operator; }
    QLineEdit *textField() const { return m_text; }
    QLineEdit *numberField() const { return m_number; }
    QLineEdit *secondNumberField() const { return m_number2; }
    QLabel *unitLabel() const { return m_unit; }
    QDateEdit *datePicker() const { return m_date; }
    QDateEdit *secondDatePicker() const { return m_date2; }
    QSpinBox *daysStepper() const { return m_days; }
    // The nine colour buttons, "Sin color" first; checked is the one with the ring.
    QAbstractButton *colorButton(int label) const;
    QComboBox *choicePicker() const { return m_choice; }
    QToolButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    // The remove button was pressed while it acts.
    void removeRequested(const QUuid &ruleId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // Applies `change` to the draft's rule with the row's id and stores the draft.
    void edit(const std::function<void(SearchRule &)> &change);
    // Shows the rule as the draft holds it.
    void refresh();
    void refreshRemoveIcon();
    void showEditors(const SearchRule &rule);

    CoreState &m_state;
    QUuid m_ruleId;
    bool m_canRemove = true;
    bool m_hover = false;
    bool m_complete = false;
    std::optional<SearchField> m_shownField;

    QLabel *m_symbol = nullptr;
    QPushButton *m_fieldButton = nullptr;
    QComboBox *m_operator = nullptr;
    QHBoxLayout *m_valueLayout = nullptr;
    QLineEdit *m_text = nullptr;
    QLineEdit *m_number = nullptr;
    QLabel *m_numberAnd = nullptr;
    QLineEdit *m_number2 = nullptr;
    QLabel *m_unit = nullptr;
    QDateEdit *m_date = nullptr;
    QLabel *m_dateAnd = nullptr;
    QDateEdit *m_date2 = nullptr;
    QSpinBox *m_days = nullptr;
    QList<QAbstractButton *> m_colors;
    QComboBox *m_choice = nullptr;
    QToolButton *m_remove = nullptr;
};
