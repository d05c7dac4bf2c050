#include "search/ui/SearchRuleRow.h"

#include "model/Appearance.h"
#include "model/CoreState.h"
#include "model/SearchQuery.h"
#include "search/SearchState.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/PlainText.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kColorLabels = 9;

// One colour label's button: a disc in the label's colour ("Sin color" a faint disc with a
// slash), with a white ring while it is the rule's choice (checked).
class ColorSwatch final : public QAbstractButton
{
public:
    ColorSwatch(int label, QWidget *parent)
        : QAbstractButton(parent)
        , m_label(label)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override { return { 20, 20 }; }

protected:
    // The ring follows the rule's choice alone: a press does not toggle it, so pressing the
    // chosen colour again keeps its ring.
    void nextCheckState() override { }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(0.5, 0.5, 19, 19);
        painter.setPen(Qt::NoPen);
        if (m_label == 0) {
            painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.12f));
            painter.drawEllipse(disc);
            // The slash at 12 points, centred on the disc.
            const int px = SymbolDrawing::pixels(12);
            const int inset = (20 - px) / 2;
            painter.drawPixmap(inset, inset,
                Symbol::pixmap(
                    QStringLiteral("slash.circle"), secondaryTextColor(), px, devicePixelRatioF()));
        } else {
            painter.setBrush(Appearance::shared().labelColor(m_label));
            painter.drawEllipse(disc);
        }
        if (isChecked()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Qt::white, 2));
            painter.drawEllipse(QRectF(1, 1, 18, 18));
        }
    }

private:
    int m_label;
};

// The stored date moved to another day at the same time of day.
QDateTime onDay(const QDateTime &stored, QDate day)
{
    if (!stored.isValid())
        return day.startOfDay();
    const QDateTime moved(day, stored.toLocalTime().time());
    return moved.isValid() ? moved : day.startOfDay();
}

QDateEdit *makeDatePicker(QWidget *parent)
{
    auto *picker = new QDateEdit(parent);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return picker;
}

QLineEdit *makeField(QWidget *parent, int width)
{
    auto *field = new QLineEdit(parent);
    field->setClearButtonEnabled(false);
    if (width > 0)
        field->setFixedWidth(width);
    return field;
}

// Sets a line edit's text only when it differs, so that typing keeps the cursor where it is.
void showText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

QString daysSuffix(int days)
{
    return days == 1 ? QStringLiteral(" día") : QStringLiteral(" días");
}

} // namespace

SearchRuleRow::SearchRuleRow(CoreState &state, const QUuid &ruleId, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_ruleId(ruleId)
{
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);

    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(32, 32);
    m_symbol->setAlignment(Qt::AlignCenter);
    m_symbol->setStyleSheet(QStringLiteral("background: %1; border-radius: 16px;")
                                .arg(withOpacity(accentColor(), 0.14).name(QColor::HexArgb)));
    row->addWidget(m_symbol);

    m_fieldButton = new QPushButton(this);
    m_fieldButton->setFlat(true);
    m_fieldButton->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none;"
                                                " padding: 2px 4px; }"));
    QFont fieldFont = m_fieldButton->font();
    fieldFont.setPointSizeF(13);
    fieldFont.setWeight(QFont::DemiBold);
    m_fieldButton->setFont(fieldFont);
    // 180 points, or the longest field name where the desktop's font is wider: every row the
    // same, no name cut.
    const QFontMetrics metrics(fieldFont);
    int widest = 0;
    for (const SearchField field : SearchFields::allCases())
        widest = std::max(widest, metrics.horizontalAdvance(SearchFields::title(field)));
    m_fieldButton->setFixedWidth(std::max(180, widest + 34));
    auto *fieldMenu = new QMenu(m_fieldButton);
    fillFieldMenu(fieldMenu,
        [this](SearchField field) { edit([field](SearchRule &rule) { rule.setField(field); }); });
    m_fieldButton->setMenu(fieldMenu);
    row->addWidget(m_fieldButton);

    m_operator = new QComboBox(this);
    m_operator->setFixedWidth(210);
    connect(m_operator, &QComboBox::activated, this, [this](int index) {
        const QVariant raw = m_operator->itemData(index);
        if (const std::optional<SearchOp> op = SearchOps::fromRaw(raw.toString()))
            edit([op](SearchRule &rule) { rule.op = *op; });
    });
    row->addWidget(m_operator);

    m_valueLayout = new QHBoxLayout;
    m_valueLayout->setSpacing(6);
    m_text = makeField(this, 0);
    connect(m_text, &QLineEdit::textEdited, this,
        [this](const QString &text) { edit([&text](SearchRule &rule) { rule.text = text; }); });
    m_number = makeField(this, 100);
    connect(m_number, &QLineEdit::textEdited, this,
        [this](const QString &text) { edit([&text](SearchRule &rule) { rule.text = text; }); });
    m_numberAnd = new QLabel(QStringLiteral("y"), this);
    m_number2 = makeField(this, 100);
    connect(m_number2, &QLineEdit::textEdited, this,
        [this](const QString &text) { edit([&text](SearchRule &rule) { rule.text2 = text; }); });
    m_unit = new QLabel(this);
    QPalette secondary = m_unit->palette();
    secondary.setColor(QPalette::WindowText, secondaryTextColor());
    m_unit->setPalette(secondary);

    m_date = makeDatePicker(this);
    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate day) {
        edit([day](SearchRule &rule) { rule.date = onDay(rule.date.toDateTime(), day); });
    });
    m_dateAnd = new QLabel(QStringLiteral("y"), this);
    m_date2 = makeDatePicker(this);
    connect(m_date2, &QDateEdit::dateChanged, this, [this](QDate day) {
        edit([day](SearchRule &rule) { rule.date2 = onDay(rule.date2.toDateTime(), day); });
    });

    m_days = new QSpinBox(this);
    m_days->setRange(1, 3650);
    m_days->setSingleStep(1);
    connect(m_days, &QSpinBox::valueChanged, this, [this](int days) {
        m_days->setSuffix(daysSuffix(days));
        edit([days](SearchRule &rule) { rule.days = days; });
    });

    for (QWidget *editor : { static_cast<QWidget *>(m_text), static_cast<QWidget *>(m_number),
             static_cast<QWidget *>(m_numberAnd), static_cast<QWidget *>(m_number2),
             static_cast<QWidget *>(m_unit), static_cast<QWidget *>(m_date),
             static_cast<QWidget *>(m_dateAnd), static_cast<QWidget *>(m_date2),
             static_cast<QWidget *>(m_days) }) {
        m_valueLayout->addWidget(editor, editor == m_text ? 1 : 0);
    }
    for (int label = 0; label < kColorLabels; ++label) {
        auto *swatch = new ColorSwatch(label, this);
        connect(swatch, &QAbstractButton::clicked, this, [this, label] {
            edit([label](SearchRule &rule) { rule.choice = QString::number(label); });
        });
        m_colors.append(swatch);
        m_valueLayout->addWidget(swatch);
    }
    m_choice = new QComboBox(this);
    m_choice->setFixedWidth(240);
    connect(m_choice, &QComboBox::activated, this, [this](int index) {
        const QString id = m_choice->itemData(index).toString();
        edit([&id](SearchRule &rule) { rule.choice = id; });
    });
    m_valueLayout->addWidget(m_choice);
    m_valueLayout->addStretch(1);
    row->addLayout(m_valueLayout, 1);

    m_remove = new QToolButton(this);
    m_remove->setAutoRaise(true);
    m_remove->setIconSize(QSize(SymbolDrawing::pixels(15), SymbolDrawing::pixels(15)));
    m_remove->setToolTip(QStringLiteral("Quitar esta condición"));
    m_remove->setCursor(Qt::PointingHandCursor);
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (m_canRemove)
            Q_EMIT removeRequested(m_ruleId);
    });
    row->addWidget(m_remove);

    connect(&m_state.search(), &SearchState::advancedDraftChanged, this, &SearchRuleRow::refresh);
    connect(&Appearance::shared(), &Appearance::labelsChanged, this, [this] {
        for (int label = 1; label < kColorLabels; ++label)
            m_colors.at(label)->setToolTip(
                PlainText::toolTip(Appearance::shared().labelName(label)));
        update();
    });
    m_colors.first()->setToolTip(QStringLiteral("Sin color"));
    for (int label = 1; label < kColorLabels; ++label)
        m_colors.at(label)->setToolTip(PlainText::toolTip(Appearance::shared().labelName(label)));
    refresh();
    refreshRemoveIcon();
}

void SearchRuleRow::fillFieldMenu(QMenu *menu, const std::function<void(SearchField)> &chosen)
{
    for (const SearchFieldGroup &group : SearchFieldGroup::all()) {
        menu->addSection(group.title);
        for (const SearchField field : group.fields) {
            QAction *action = menu->addAction(SearchFields::title(field));
            QObject::connect(action, &QAction::triggered, menu, [chosen, field] { chosen(field); });
        }
    }
}

std::optional<SearchRule> SearchRuleRow::rule() const
{
    for (const SearchRule &rule : m_state.search().advancedDraft().rules) {
        if (rule.id == m_ruleId)
            return rule;
    }
    return std::nullopt;
}

void SearchRuleRow::setCanRemove(bool canRemove)
{
    if (m_canRemove == canRemove)
        return;
    m_canRemove = canRemove;
    m_remove->setEnabled(canRemove);
    refreshRemoveIcon();
}

double SearchRuleRow::removeOpacity() const
{
    return (m_hover ? 1.0 : 0.6) * (m_canRemove ? 1.0 : 0.3);
}

QAbstractButton *SearchRuleRow::colorButton(int label) const
{
    return label >= 0 && label < m_colors.size() ? m_colors.at(label) : nullptr;
}

void SearchRuleRow::edit(const std::function<void(SearchRule &)> &change)
{
    SearchQuery draft = m_state.search().advancedDraft();
    for (SearchRule &rule : draft.rules) {
        if (rule.id == m_ruleId) {
            change(rule);
            m_state.search().setAdvancedDraft(draft);
            return;
        }
    }
}

void SearchRuleRow::refresh()
{
    const std::optional<SearchRule> current = rule();
    if (!current)
        return;
    const SearchRule &rule = *current;
    if (m_shownField != rule.field) {
        m_shownField = rule.field;
        m_symbol->setPixmap(Symbol::pixmap(SearchFields::icon(rule.field), accentColor(),
            SymbolDrawing::pixels(14), devicePixelRatioF()));
        m_fieldButton->setText(SearchFields::title(rule.field));
        const QSignalBlocker blocker(m_operator);
        m_operator->clear();
        for (const SearchOp op : SearchFields::ops(rule.field))
            m_operator->addItem(SearchOps::title(op, rule.field), SearchOps::rawValue(op));
        const QString placeholder = SearchFields::placeholder(rule.field);
        m_text->setPlaceholderText(placeholder);
        m_number->setPlaceholderText(placeholder);
        m_number2->setPlaceholderText(placeholder);
        m_unit->setText(SearchFields::unit(rule.field).trimmed());
    }
    {
        const QSignalBlocker blocker(m_operator);
        m_operator->setCurrentIndex(m_operator->findData(SearchOps::rawValue(rule.op)));
    }
    showText(m_text, rule.text);
    showText(m_number, rule.text);
    showText(m_number2, rule.text2);
    {
        const QSignalBlocker first(m_date);
        const QSignalBlocker second(m_date2);
        m_date->setDate(rule.date.toDateTime().date());
        m_date2->setDate(rule.date2.toDateTime().date());
    }
    {
        const QSignalBlocker blocker(m_days);
        // A stored number out of range shows at its bound and stays stored until changed here.
        m_days->setValue(int(std::clamp<qint64>(rule.days, 1, 3650)));
        m_days->setSuffix(daysSuffix(m_days->value()));
    }
    for (int label = 0; label < kColorLabels; ++label)
        m_colors.at(label)->setChecked(rule.choice == QString::number(label));

    // The choice items follow the field's choices (the known people change).
    const QList<SearchChoice> choices = SearchFields::choices(rule.field);
    bool same = m_choice->count() == choices.size();
    for (qsizetype i = 0; same && i < choices.size(); ++i) {
        same = m_choice->itemData(int(i)).toString() == choices.at(i).id
            && m_choice->itemText(int(i)) == choices.at(i).title;
    }
    {
        const QSignalBlocker blocker(m_choice);
        if (!same) {
            m_choice->clear();
            for (const SearchChoice &choice : choices)
                m_choice->addItem(choice.title, choice.id);
        }
        // A choice that is not among them selects nothing and stays stored.
        m_choice->setCurrentIndex(m_choice->findData(rule.choice));
    }

    showEditors(rule);
    const bool complete = rule.isComplete();
    if (complete != m_complete) {
        m_complete = complete;
        update();
    }
}

void SearchRuleRow::showEditors(const SearchRule &rule)
{
    const SearchFieldKind kind = SearchFields::kind(rule.field);
    const bool text = kind == SearchFieldKind::text && rule.op != SearchOp::isEmpty
        && rule.op != SearchOp::isNotEmpty;
    const bool number = kind == SearchFieldKind::number;
    const bool between = number && rule.op == SearchOp::between;
    const bool date = kind == SearchFieldKind::date && rule.op != SearchOp::lastDays;
    const bool dateBetween = date && rule.op == SearchOp::dateBetween;
    const bool days = kind == SearchFieldKind::date && rule.op == SearchOp::lastDays;
    const bool colors = kind == SearchFieldKind::choice && rule.field == SearchField::color;
    const bool choice = kind == SearchFieldKind::choice && !colors;
    m_text->setVisible(text);
    m_number->setVisible(number);
    m_numberAnd->setVisible(between);
    m_number2->setVisible(between);
    m_unit->setVisible(number && !m_unit->text().isEmpty());
    m_date->setVisible(date);
    m_dateAnd->setVisible(dateBetween);
    m_date2->setVisible(dateBetween);
    m_days->setVisible(days);
    for (QAbstractButton *swatch : std::as_const(m_colors))
        swatch->setVisible(colors);
    m_choice->setVisible(choice);
    // The text field takes the free width; any other editor stands at the leading edge.
    m_valueLayout->setStretch(m_valueLayout->count() - 1, text ? 0 : 1);
}

void SearchRuleRow::refreshRemoveIcon()
{
    const QPixmap symbol = Symbol::pixmap(QStringLiteral("xmark.circle.fill"),
        withOpacity(secondaryTextColor(), removeOpacity()), SymbolDrawing::pixels(15),
        devicePixelRatioF());
    QIcon icon;
    icon.addPixmap(symbol, QIcon::Normal);
    icon.addPixmap(symbol, QIcon::Disabled);
    m_remove->setIcon(icon);
}

void SearchRuleRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 12, 12);
    painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, m_hover ? 0.06f : 0.04f));
    painter.setPen(
        QPen(m_complete ? withOpacity(accentColor(), 0.25) : QColor::fromRgbF(1, 1, 1, 0.06f), 1));
    painter.drawPath(shape);
}

void SearchRuleRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hover = true;
    refreshRemoveIcon();
    update();
}

void SearchRuleRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hover = false;
    refreshRemoveIcon();
    update();
}
