#include "fileops/ui/RenameSheet.h"

#include "model/CoreState.h"
#include "naming/ui/NamePatternEditor.h"
#include "platform/colors/SystemColors.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/DialogButtons.h"
#include "views/common/ElidedLabel.h"
#include "views/common/FadeOverlay.h"
#include "views/common/HelpButton.h"
#include "views/common/LabelLook.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/SpacedLabel.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"
#include "views/common/ValueText.h"
#include "views/common/FocusScreen.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <limits>

namespace {

QFont monoFont(double points, QFont::Weight weight = QFont::Normal)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

QLabel *textLabel(
    const QString &text, double points, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(SymbolDrawing::uiFont(points, weight));
    setTextColor(label, color);
    return label;
}

// A line of white at 15 %, drawn at `opacity` of that: the lines between the sheet's areas at
// 60 %, the one within the templates list at 40 %.
QFrame *divider(QWidget *parent, QFrame::Shape shape, double opacity = 0.6)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    setTextColor(line, SymbolDrawing::white(opacity * 0.15));
    return line;
}

// A panel on a rounded rectangle, its outline inside its edge.
class RoundedBox final : public QWidget
{
public:
    RoundedBox(qreal radius, QColor fill, QColor outline, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
        , m_fill(std::move(fill))
        , m_outline(std::move(outline))
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, m_fill);
        painter.setPen(QPen(m_outline, 1));
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5, m_radius - 0.5);
    }

private:
    qreal m_radius;
    QColor m_fill;
    QColor m_outline;
};

// The start number of the simple mode: it takes any whole number typed into it, while its
// arrows and keys step only within 0 to 999999.
class StartField final : public QSpinBox
{
public:
    static constexpr int stepMinimum = 0;
    static constexpr int stepMaximum = 999999;

    StartField(const QFont &font, QWidget *parent)
        : QSpinBox(parent)
    {
        setFont(font);
        // As wide as the numbers of its steps.
        setRange(stepMinimum, stepMaximum);
        const int width = sizeHint().width();
        setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        setMinimumWidth(std::max(width, 80));
        setMaximumWidth(std::max(width, 80));
    }

    void stepBy(int steps) override
    {
        setValue(int(std::clamp<qint64>(qint64(value()) + steps, stepMinimum, stepMaximum)));
    }

protected:
    StepEnabled stepEnabled() const override
    {
        StepEnabled enabled = StepNone;
        if (value() > stepMinimum)
            enabled |= StepDownEnabled;
        if (value() < stepMaximum)
            enabled |= StepUpEnabled;
        return enabled;
    }
};

// The simple mode's name field on its own rounded box: white at 6 %, outlined in the accent
// colour while the field has the keyboard, in a faint white line otherwise.
class NameFieldBox final : public QWidget
{
public:
    NameFieldBox(QLineEdit *field, QWidget *parent)
        : QWidget(parent)
        , m_field(field)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 0, 12, 0);
        layout->addWidget(field);
        field->setFrame(false);
        field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr qreal radius = 8;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(path, SymbolDrawing::white(0.06));
        const bool focused = m_field->hasFocus();
        const qreal line = focused ? 1.5 : 1;
        painter.setPen(QPen(focused ? accentColor() : SymbolDrawing::white(0.12), line));
        const qreal inset = line / 2;
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }

private:
    QLineEdit *m_field;
};

// A widget filled with one colour (the columns' backgrounds).
class FilledWidget final : public QWidget
{
public:
    FilledWidget(QColor fill, QWidget *parent)
        : QWidget(parent)
        , m_fill(std::move(fill))
    { }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_fill); }

private:
    QColor m_fill;
};

// A row of the templates column: its title and an example name; the chosen one on a light
// fill with an accent marker at its leading edge.
class TemplateRow final : public QAbstractButton
{
public:
    TemplateRow(const QString &title, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(title);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setExample(const QString &example)
    {
        if (example == m_example)
            return;
        m_example = example;
        update();
    }
    const QString &example() const { return m_example; }

    // The title takes the lines it needs (measured in its chosen, semibold look, so that choosing
    // a row never changes its height); the example keeps to one line.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QFontMetrics example(monoFont(11));
        return 8 + titleHeight(width) + 3 + example.height() + 8;
    }
    QSize sizeHint() const override { return QSize(200, heightForWidth(200)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool chosen = isChecked();
        // The row is drawn one point in from the widget's leading edge, so that the marker,
        // which stands one point out of the row, is drawn whole.
        const QRectF row = QRectF(rect()).adjusted(1, 0, 0, 0);
        if (chosen) {
            QPainterPath path;
            path.addRoundedRect(row, 7, 7);
            painter.fillPath(path, SymbolDrawing::white(0.09));
            QPainterPath marker;
            marker.addRoundedRect(QRectF(row.left() - 1, (height() - 22) / 2.0, 3, 22), 1.5, 1.5);
            painter.fillPath(marker, accentColor());
        }
        const QFont titleFont = SymbolDrawing::uiFont(13, chosen ? QFont::DemiBold : QFont::Normal);
        painter.setFont(titleFont);
        painter.setPen(chosen ? QColor(Qt::white) : SymbolDrawing::white(0.85));
        const int left = int(row.left()) + 10;
        const int width = int(row.width()) - 20;
        const int titleLines = titleHeight(this->width());
        painter.drawText(QRect(left, 8, width, titleLines),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
        const QFont exampleFont = monoFont(11);
        const QFontMetrics exampleMetrics(exampleFont);
        painter.setFont(exampleFont);
        painter.setPen(tertiaryTextColor());
        painter.drawText(QRect(left, 8 + titleLines + 3, width, exampleMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, ElidedText::atEnd(m_example, exampleMetrics, width));
    }

private:
    // The title's height in a row `rowWidth` wide: the row is drawn one point in, with 10 points
    // of padding on each side.
    int titleHeight(int rowWidth) const
    {
        const QFontMetrics title(SymbolDrawing::uiFont(13, QFont::DemiBold));
        const int width = std::max(rowWidth - 1 - 20, 1);
        return title.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text()).height();
    }

    QString m_example;
};

// The title of an option row: it asks for its whole frame, however short its text, so that the
// row's layout gives it the frame while the row has the room. It needs at least the lines it
// takes at its narrowest: the row is as tall as its control otherwise, and a second line of the
// title would be cut off.
class OptionTitle final : public QLabel
{
public:
    static constexpr int frame = 150;
    static constexpr int narrowest = 100;

    OptionTitle(const QString &text, QWidget *parent)
        : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setFont(SymbolDrawing::uiFont(13));
        setTextColor(this, secondaryTextColor());
    }

    QSize sizeHint() const override { return QSize(frame, heightForWidth(frame)); }
    QSize minimumSizeHint() const override { return QSize(narrowest, heightForWidth(narrowest)); }
};

// An option row: its label in a 150-point frame, then the control.
QWidget *optionRow(const QString &label, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto *title = new OptionTitle(label, row);
    // 150 points when the column has the room, narrower before the controls must scroll; a
    // title too long for its frame takes a second line.
    title->setWordWrap(true);
    title->setMinimumWidth(OptionTitle::narrowest);
    title->setMaximumWidth(OptionTitle::frame);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(title);
    control->setParent(row);
    layout->addWidget(control);
    layout->addStretch(1);
    return row;
}

SegmentedPicker *casePicker(bool forExtensions, QWidget *parent)
{
    QList<SegmentedPicker::Choice> choices;
    for (const NameCase nameCase : { NameCase::keep, NameCase::lower, NameCase::upper }) {
        choices.append({ forExtensions ? RenameOptions::extCaseLabel(nameCase)
                                       : RenameOptions::nameCaseLabel(nameCase),
            double(int(nameCase)) });
    }
    return new SegmentedPicker(choices, parent);
}

} // namespace

// ---- The preview's rows -----------------------------------------------------------------------

QString RenameRowDelegate::beforeText(const RenameRow &row)
{
    return row.changed
        ? QStringLiteral("antes: ") + RenameRows::displayName(row.oldName, row.oldExts)
        : QStringLiteral("sin cambios");
}

void RenameRowDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const RenameRow row = index.data(RenameSheetModel::RowRole).value<RenameRow>();
    painter->save();
    const QRect box = option.rect.adjusted(20, 8, -20, -8);
    const QFont first = monoFont(13, row.changed ? QFont::Medium : QFont::Normal);
    const QFontMetrics firstMetrics(first);
    painter->setFont(first);
    painter->setPen(row.problem ? SystemColors::orange()
            : row.changed       ? QColor(Qt::white)
                                : secondaryTextColor());
    painter->drawText(QRect(box.left(), box.top(), box.width(), firstMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        ElidedText::inMiddle(
            RenameRows::displayName(row.newName, row.newExts), firstMetrics, box.width()));

    const QFont second = SymbolDrawing::uiFont(11.5);
    const QFontMetrics secondMetrics(second);
    painter->setFont(second);
    const int top = box.top() + firstMetrics.height() + 3;
    QString problem;
    if (row.problem)
        problem = QStringLiteral("· ") + *row.problem;
    const int problemWidth = problem.isEmpty() ? 0 : secondMetrics.horizontalAdvance(problem) + 6;
    const int beforeWidth = std::max(0, box.width() - problemWidth);
    const QString before = ElidedText::inMiddle(beforeText(row), secondMetrics, beforeWidth);
    painter->setPen(tertiaryTextColor());
    painter->drawText(QRect(box.left(), top, beforeWidth, secondMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, before);
    if (!problem.isEmpty()) {
        painter->setPen(SystemColors::orange());
        const int left = box.left() + secondMetrics.horizontalAdvance(before) + 6;
        painter->drawText(QRect(left, top, box.right() - left, secondMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, problem);
    }
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(SymbolDrawing::white(0.35 * 0.15));
        painter->drawLine(option.rect.left() + 20, option.rect.bottom(), option.rect.right(),
            option.rect.bottom());
    }
    painter->restore();
}

QSize RenameRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The two lines, 3 points apart, with 8 points above and below them.
    const int lines = QFontMetrics(monoFont(13, QFont::Medium)).height() + 3
        + QFontMetrics(SymbolDrawing::uiFont(11.5)).height();
    return QSize(300, 8 + lines + 8);
}

// ---- The sheet ----------------------------------------------------------------------------------

RenameSheet::RenameSheet(CoreState &state, QDialog &dialog)
    : QWidget(&dialog)
    , m_dialog(dialog)
    , m_model(state)
{
    setObjectName(QStringLiteral("renameSheet"));
    const QSize size = initialSize(dialog.parentWidget());
    openAtSize(*this, size, &dialog);
    dialog.installEventFilter(this);
    QCoreApplication::instance()->installEventFilter(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(28, 16, 28, 16);
    header->setSpacing(12);
    m_title = textLabel(m_model.title(), 18, QFont::DemiBold, Qt::white, this);
    m_title->setObjectName(QStringLiteral("renameTitle"));
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(
        new HelpButton(QStringLiteral("renombrar"), QStringLiteral("Ayuda de esta ventana"), this));
    column->addLayout(header);
    column->addWidget(divider(this, QFrame::HLine));

    m_stack = new QStackedWidget(this);
    m_editing = new QWidget(m_stack);
    auto *editing = new QVBoxLayout(m_editing);
    editing->setContentsMargins(0, 0, 0, 0);
    editing->setSpacing(0);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(0);
    columns->addWidget(makeTemplatesColumn());
    columns->addWidget(divider(m_editing, QFrame::VLine));
    columns->addWidget(makeOptionsColumn(), 1);
    columns->addWidget(divider(m_editing, QFrame::VLine));
    QWidget *preview = makePreviewColumn();
    preview->setFixedWidth(std::max(int(0.3 * size.width()), 340));
    columns->addWidget(preview);
    editing->addLayout(columns, 1);
    editing->addWidget(divider(m_editing, QFrame::HLine));
    editing->addWidget(makeFooter());
    m_stack->addWidget(m_editing);
    m_stack->addWidget(makePhaseView());
    column->addWidget(m_stack, 1);
    m_phaseFade = new FadeOverlay(*m_stack);

    connect(&m_model, &RenameSheetModel::phaseAboutToChange, this, [this] {
        if (isVisible())
            m_beforePhase = m_phaseFade->pictureOfArea();
    });
    connect(&m_model, &RenameSheetModel::optionsChanged, this, &RenameSheet::showOptions);
    connect(&m_model, &RenameSheetModel::rowsChanged, this, &RenameSheet::showRows);
    connect(&m_model, &RenameSheetModel::phaseChanged, this, &RenameSheet::showPhase);
    connect(&m_model, &RenameSheetModel::progressChanged, this, &RenameSheet::showProgress);
    connect(&m_model, &RenameSheetModel::nameFocusRequested, this, [this] {
        // On the next turn, once the simple options are shown.
        QTimer::singleShot(0, m_nameField, qOverload<>(&QWidget::setFocus));
    });
    showOptions();
    showRows();
    showPhase();
    if (!m_model.isCustom())
        Q_EMIT m_model.nameFocusRequested();
}

RenameSheet::~RenameSheet() = default;

QSize RenameSheet::initialSize(const QWidget *mainWindow)
{
    const QScreen *screen = mainWindow && mainWindow->screen() ? mainWindow->screen()
                                                               : QGuiApplication::primaryScreen();
    return RenameOptions::initialSize(
        screen ? std::optional<QSize>(screen->availableGeometry().size()) : std::nullopt);
}

QAbstractButton *RenameSheet::templateButton(const QString &id) const
{
    for (QAbstractButton *row : m_templateRows) {
        if (row->objectName() == id)
            return row;
    }
    return nullptr;
}

bool RenameSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Quitting waits for the run: the request is kept and made again once the run has ended.
    if (watched == QCoreApplication::instance()) {
        if (event->type() == QEvent::Quit && m_model.phase() == RenameSheetModel::Phase::running) {
            m_quitAfterRun = true;
            return true;
        }
        return false;
    }
    if (watched != &m_dialog || m_model.phase() == RenameSheetModel::Phase::editing)
        return QWidget::eventFilter(watched, event);
    const bool running = m_model.phase() == RenameSheetModel::Phase::running;
    // While a run goes on there is no way out: neither a key nor the window's close button.
    if (event->type() == QEvent::Close && running) {
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // After a run Escape is "Volver" when it is offered, and nothing otherwise.
        if (key->key() == Qt::Key_Escape) {
            if (!running && m_backButton->isVisible())
                m_backButton->click();
            event->accept();
            return true;
        }
        if (running && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *RenameSheet::makeTemplatesColumn()
{
    auto *column = new FilledWidget(QColor::fromRgbF(0, 0, 0, 0.12f), m_editing);
    column->setFixedWidth(236);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *headingRow = new QHBoxLayout;
    headingRow->setContentsMargins(20, 22, 20, 10);
    headingRow->addWidget(
        textLabel(QStringLiteral("Plantillas"), 12, QFont::Medium, secondaryTextColor(), column));
    layout->addLayout(headingRow);
    auto *scroll = new QScrollArea(column);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(10, 0, 10, 10);
    rows->setSpacing(2);
    for (const RenameTemplate &shown : RenameOptions::templates()) {
        auto *row = new TemplateRow(shown.title, list);
        row->setObjectName(shown.id);
        connect(row, &QAbstractButton::clicked, this, [this, shown] {
            m_model.applyTemplate(shown);
            showOptions();
        });
        rows->addWidget(row);
        m_templateRows.append(row);
    }
    // The line stands 10 points in from the rows on each side.
    auto *line = divider(list, QFrame::HLine, 0.4);
    auto *lineRow = new QHBoxLayout;
    lineRow->setContentsMargins(10, 0, 10, 0);
    lineRow->addWidget(line);
    rows->addSpacing(8);
    rows->addLayout(lineRow);
    rows->addSpacing(8);
    auto *custom = new TemplateRow(QStringLiteral("Personalizado"), list);
    custom->setObjectName(QStringLiteral("custom"));
    custom->setExample(QStringLiteral("Con bloques: texto, fecha, hora…"));
    connect(custom, &QAbstractButton::clicked, this, [this] {
        m_model.chooseCustom();
        showOptions();
    });
    rows->addWidget(custom);
    m_templateRows.append(custom);
    rows->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    return column;
}

QWidget *RenameSheet::makeOptionsColumn()
{
    auto *scroll = new QScrollArea(m_editing);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(36, 30, 36, 30);
    layout->setSpacing(28);

    // The simple mode.
    m_simpleOptions = new QWidget(content);
    auto *simple = new QVBoxLayout(m_simpleOptions);
    simple->setContentsMargins(0, 0, 0, 0);
    simple->setSpacing(18);
    m_nameField = new QLineEdit;
    m_nameField->setObjectName(QStringLiteral("renameNameField"));
    m_nameField->setPlaceholderText(QStringLiteral("Boda_Laura_y_Pablo"));
    m_nameField->setFont(SymbolDrawing::uiFont(15));
    m_nameField->setText(m_model.simpleName());
    connect(m_nameField, &QLineEdit::textEdited, &m_model, &RenameSheetModel::setSimpleName);
    auto *nameBox = new NameFieldBox(m_nameField, m_simpleOptions);
    nameBox->setFixedHeight(36);
    nameBox->setMaximumWidth(420);
    nameBox->setMinimumWidth(200);
    simple->addWidget(optionRow(QStringLiteral("Nombre"), nameBox, m_simpleOptions));

    QList<SegmentedPicker::Choice> separators;
    for (qsizetype i = 0; i < RenameOptions::separators().size(); ++i)
        separators.append({ RenameOptions::separators().at(i).label, double(i) });
    m_separator = new SegmentedPicker(separators);
    connect(m_separator, &SegmentedPicker::chosen, this, [this](double index) {
        m_model.setSeparator(RenameOptions::separators().at(int(index)).value);
    });
    simple->addWidget(optionRow(QStringLiteral("Separador"), m_separator, m_simpleOptions));

    // The start number and, on a row of its own below it, the number of digits, both at 13
    // points: side by side they are wider than the column at the sheet's least size.
    m_start = new StartField(SymbolDrawing::uiFont(13), m_simpleOptions);
    m_start->setObjectName(QStringLiteral("renameStart"));
    m_start->setAlignment(Qt::AlignRight);
    connect(m_start, &QSpinBox::valueChanged, this, [this](int value) {
        if (value != RenameOptions::start(m_model.store()))
            m_model.setStart(value);
    });
    simple->addWidget(optionRow(QStringLiteral("Inicio de numeración"), m_start, m_simpleOptions));
    QList<SegmentedPicker::Choice> digits;
    for (int n = 1; n <= 6; ++n)
        digits.append({ QString(n - 1, QLatin1Char('0')) + QLatin1Char('1'), double(n) });
    m_digits = new SegmentedPicker(digits, m_simpleOptions);
    m_digits->setToolTip(QStringLiteral("Cifras del número"));
    // The picker's style sheet keeps its segments from taking the picker's font, so each
    // segment is given it too.
    m_digits->setFont(SymbolDrawing::uiFont(13));
    for (int i = 0; i < m_digits->count(); ++i)
        m_digits->segment(i)->setFont(m_digits->font());
    connect(m_digits, &SegmentedPicker::chosen, this,
        [this](double value) { m_model.setDigits(qint64(value)); });
    simple->addWidget(optionRow(QStringLiteral("Cifras"), m_digits, m_simpleOptions));
    layout->addWidget(m_simpleOptions);

    // The custom mode: the block editor, without its templates and without the warning about
    // repeated names (the rows mark them, and the run refuses them).
    m_editor = new NamePatternEditor(content);
    m_editor->setKinds(RenameOptions::offeredKinds());
    m_editor->setMonochrome(true);
    m_editor->setShowPresets(false);
    m_editor->setShowWarning(false);
    m_editor->setExample(std::nullopt);
    connect(m_editor, &NamePatternEditor::patternChanged, &m_model, &RenameSheetModel::setPattern);
    connect(m_editor, &NamePatternEditor::startNumberChanged, this, [this](qint64 start) {
        if (start != RenameOptions::start(m_model.store()))
            m_model.setStart(start);
    });
    connect(m_editor, &NamePatternEditor::digitsChanged, this, [this](qint64 digits) {
        if (digits != RenameOptions::digits(m_model.store()))
            m_model.setDigits(digits);
    });
    layout->addWidget(m_editor);

    // The result box.
    m_resultBox
        = new RoundedBox(10, SymbolDrawing::white(0.04), SymbolDrawing::white(0.08), content);
    auto *result = new QVBoxLayout(m_resultBox);
    result->setContentsMargins(18, 18, 18, 18);
    result->setSpacing(8);
    result->addWidget(textLabel(
        QStringLiteral("Resultado"), 12, QFont::Medium, secondaryTextColor(), m_resultBox));
    m_resultFirst = new ElidedLabel(m_resultBox, ElidedText::inMiddle);
    m_resultFirst->setObjectName(QStringLiteral("renameResultFirst"));
    m_resultFirst->setFont(monoFont(20, QFont::DemiBold));
    m_resultFirst->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result->addWidget(m_resultFirst);
    m_resultRange = new QWidget(m_resultBox);
    auto *range = new QHBoxLayout(m_resultRange);
    range->setContentsMargins(0, 0, 0, 0);
    range->setSpacing(6);
    range->addWidget(
        textLabel(QStringLiteral("hasta"), 13, QFont::Normal, secondaryTextColor(), m_resultRange));
    m_resultLast = new ElidedLabel(m_resultRange, ElidedText::inMiddle);
    m_resultLast->setObjectName(QStringLiteral("renameResultLast"));
    m_resultLast->setFont(monoFont(13));
    setTextColor(m_resultLast, secondaryTextColor());
    range->addWidget(m_resultLast, 1);
    result->addWidget(m_resultRange);
    layout->addWidget(m_resultBox);

    // The case change.
    auto *cases = new QWidget(content);
    auto *casesColumn = new QVBoxLayout(cases);
    casesColumn->setContentsMargins(0, 0, 0, 0);
    casesColumn->setSpacing(14);
    m_caseOn = new QCheckBox(QStringLiteral("Cambiar mayúsculas y minúsculas"), cases);
    m_caseOn->setFont(SymbolDrawing::uiFont(13));
    connect(m_caseOn, &QCheckBox::toggled, &m_model, &RenameSheetModel::setCaseOn);
    casesColumn->addWidget(m_caseOn);
    m_casePickers = new QWidget(cases);
    auto *pickers = new QVBoxLayout(m_casePickers);
    pickers->setContentsMargins(22, 0, 0, 0);
    pickers->setSpacing(14);
    m_nameCase = casePicker(false, nullptr);
    connect(m_nameCase, &SegmentedPicker::chosen, this,
        [this](double value) { m_model.setNameCase(NameCase(int(value))); });
    pickers->addWidget(optionRow(QStringLiteral("Nombre"), m_nameCase, m_casePickers));
    m_extCase = casePicker(true, nullptr);
    connect(m_extCase, &SegmentedPicker::chosen, this,
        [this](double value) { m_model.setExtCase(NameCase(int(value))); });
    pickers->addWidget(optionRow(QStringLiteral("Extensión"), m_extCase, m_casePickers));
    casesColumn->addWidget(m_casePickers);
    // The switch's change is eased out: its label brightens or dims and the pickers fade in or
    // out (gone from the layout once faded out).
    m_caseOpacity = new QGraphicsOpacityEffect(m_casePickers);
    m_casePickers->setGraphicsEffect(m_caseOpacity);
    m_caseMotion = new QVariantAnimation(this);
    m_caseMotion->setDuration(kCaseFade);
    m_caseMotion->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_caseMotion, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setCaseShown(value.toDouble()); });
    setCaseShown(0);
    layout->addWidget(cases);
    layout->addStretch(1);

    scroll->setWidget(content);
    return scroll;
}

QWidget *RenameSheet::makePreviewColumn()
{
    auto *column = new FilledWidget(QColor::fromRgbF(0, 0, 0, 0.16f), m_editing);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 22, 20, 10);
    header->setSpacing(8);
    header->addWidget(
        textLabel(QStringLiteral("Vista previa"), 12, QFont::Medium, secondaryTextColor(), column));
    m_conflicts = textLabel(QString(), 12, QFont::Medium, SystemColors::orange(), column);
    m_conflicts->setObjectName(QStringLiteral("renameConflicts"));
    header->addWidget(m_conflicts);
    header->addStretch(1);
    layout->addLayout(header);

    m_previewList = new QListView(column);
    m_previewList->setObjectName(QStringLiteral("renamePreview"));
    m_previewList->setFrameShape(QFrame::NoFrame);
    m_previewList->setUniformItemSizes(true);
    m_previewList->setSelectionMode(QAbstractItemView::NoSelection);
    m_previewList->setFocusPolicy(Qt::NoFocus);
    m_previewList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_previewList->viewport()->setAutoFillBackground(false);
    m_previewList->setItemDelegate(new RenameRowDelegate(m_previewList));
    m_previewList->setModel(&m_model.preview());
    layout->addWidget(m_previewList, 1);

    QLabel *note = textLabel(
        QStringLiteral(
            "También se renombran la pareja RAW/JPG y el .xmp. Las marcas se conservan."),
        11.5, QFont::Normal, tertiaryTextColor(), column);
    note->setWordWrap(true);
    note->setContentsMargins(20, 12, 20, 12);
    layout->addWidget(note);
    return column;
}

QWidget *RenameSheet::makeFooter()
{
    auto *footer = new QWidget(m_editing);
    // The buttons' titles at 13 points too, and the buttons large, as in the other sheets'
    // footers.
    footer->setFont(SymbolDrawing::uiFont(13));
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(28, 14, 28, 14);
    layout->setSpacing(12);
    m_footer = textLabel(QString(), 13, QFont::Normal, secondaryTextColor(), footer);
    m_footer->setObjectName(QStringLiteral("renameFooter"));
    layout->addWidget(m_footer);
    layout->addStretch(1);
    m_cancelButton = new QPushButton(QStringLiteral("Cancelar"), footer);
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->setMinimumHeight(32);
    connect(m_cancelButton, &QPushButton::clicked, &m_dialog, &QDialog::reject);
    layout->addWidget(m_cancelButton);
    m_renameButton = new QPushButton(footer);
    m_renameButton->setObjectName(QStringLiteral("renameButton"));
    m_renameButton->setMinimumHeight(32);
    DialogButtons::takesReturn(*m_renameButton);
    connect(m_renameButton, &QPushButton::clicked, &m_model, &RenameSheetModel::start);
    layout->addWidget(m_renameButton);
    return footer;
}

QWidget *RenameSheet::makePhaseView()
{
    m_phaseView = new QWidget(m_stack);
    auto *stack = new QVBoxLayout(m_phaseView);
    stack->setContentsMargins(40, 40, 40, 40);

    // Progress.
    m_progressView = new QWidget(m_phaseView);
    auto *progress = new QVBoxLayout(m_progressView);
    progress->setSpacing(18);
    progress->setAlignment(Qt::AlignCenter);
    m_runningTitle = textLabel(QString(), 18, QFont::DemiBold, Qt::white, m_progressView);
    m_runningTitle->setAlignment(Qt::AlignCenter);
    progress->addWidget(m_runningTitle, 0, Qt::AlignHCenter);
    m_progress = new QProgressBar(m_progressView);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(380);
    progress->addWidget(m_progress, 0, Qt::AlignHCenter);
    QLabel *keepOpen = textLabel(QStringLiteral("No cierres esta ventana hasta que termine."), 12.5,
        QFont::Normal, secondaryTextColor(), m_progressView);
    progress->addWidget(keepOpen, 0, Qt::AlignHCenter);
    stack->addWidget(m_progressView, 1);

    // Result.
    m_resultView = new QWidget(m_phaseView);
    auto *result = new QVBoxLayout(m_resultView);
    result->setSpacing(0);
    result->setAlignment(Qt::AlignCenter);
    m_symbol = new QLabel(m_resultView);
    m_symbol->setFixedSize(72, 72);
    m_symbol->setAlignment(Qt::AlignCenter);
    result->addWidget(m_symbol, 0, Qt::AlignHCenter);
    result->addSpacing(20);
    m_phaseTitle = textLabel(QString(), 22, QFont::Bold, Qt::white, m_resultView);
    m_phaseTitle->setObjectName(QStringLiteral("renameResultTitle"));
    result->addWidget(m_phaseTitle, 0, Qt::AlignHCenter);
    result->addSpacing(10);
    m_phaseSummary = new SpacedLabel(kSummaryLineSpacing, m_resultView);
    m_phaseSummary->setFont(SymbolDrawing::uiFont(14));
    setTextColor(m_phaseSummary, secondaryTextColor());
    m_phaseSummary->setObjectName(QStringLiteral("renameSummary"));
    // Its width is fixed and its height follows the text, as a centred box layout gives a
    // wrapping label neither.
    m_phaseSummary->setFixedWidth(520);
    result->addWidget(m_phaseSummary, 0, Qt::AlignHCenter);
    // The problem list with the room above it, both there only when the list has lines.
    m_problemList = new QWidget(m_resultView);
    auto *listRoom = new QVBoxLayout(m_problemList);
    listRoom->setContentsMargins(0, 20, 0, 0);
    // The rounded box stays whole while the lines scroll inside it, within its outline and
    // clear of its round corners; the lines keep their 14 points from its edges.
    auto *box
        = new RoundedBox(10, SymbolDrawing::white(0.04), SymbolDrawing::white(0.08), m_problemList);
    box->setObjectName(QStringLiteral("renameProblemList"));
    box->setFixedWidth(560);
    auto *inBox = new QVBoxLayout(box);
    inBox->setContentsMargins(1, kProblemListInset, 1, kProblemListInset);
    m_problems = new QScrollArea(box);
    m_problems->setObjectName(QStringLiteral("renameProblems"));
    // As tall as its lines up to its limit (showPhase), past which they scroll: it takes no
    // more room, so the space above and below it stays as set.
    m_problems->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_problems->setFixedWidth(558);
    m_problems->setWidgetResizable(true);
    m_problems->setFrameShape(QFrame::NoFrame);
    m_problems->viewport()->setAutoFillBackground(false);
    auto *lines = new QWidget(m_problems);
    m_problemLines = new QVBoxLayout(lines);
    m_problemLines->setContentsMargins(13, 14 - kProblemListInset, 13, 14 - kProblemListInset);
    m_problemLines->setSpacing(6);
    m_problems->setWidget(lines);
    lines->setAutoFillBackground(false);
    inBox->addWidget(m_problems);
    listRoom->addWidget(box);
    result->addWidget(m_problemList, 0, Qt::AlignHCenter);
    result->addSpacing(28);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    // The buttons are large, as in the footer.
    m_backButton = new QPushButton(QStringLiteral("Volver"), m_resultView);
    m_backButton->setMinimumHeight(32);
    m_backButton->setAutoDefault(false);
    connect(m_backButton, &QPushButton::clicked, &m_model, &RenameSheetModel::back);
    buttons->addWidget(m_backButton);
    m_closeButton = new QPushButton(QStringLiteral("Cerrar"), m_resultView);
    m_closeButton->setMinimumHeight(32);
    connect(m_closeButton, &QPushButton::clicked, &m_dialog, &QDialog::accept);
    buttons->addWidget(m_closeButton);
    m_doneButton = new QPushButton(QStringLiteral("Listo"), m_resultView);
    m_doneButton->setMinimumHeight(32);
    connect(m_doneButton, &QPushButton::clicked, &m_dialog, &QDialog::accept);
    buttons->addWidget(m_doneButton);
    buttons->addStretch(1);
    result->addLayout(buttons);
    stack->addWidget(m_resultView, 1);
    return m_phaseView;
}

void RenameSheet::showOptions()
{
    const Preferences &store = m_model.store();
    const bool custom = m_model.isCustom();
    const QString chosen = m_model.selectedTemplateID();
    for (QAbstractButton *row : std::as_const(m_templateRows))
        row->setChecked(row->objectName() == chosen);
    m_simpleOptions->setVisible(!custom);
    m_editor->setVisible(custom);
    if (m_nameField->text() != m_model.simpleName())
        m_nameField->setText(m_model.simpleName());
    const QString separator = RenameOptions::separator(store);
    std::optional<double> separatorIndex;
    for (qsizetype i = 0; i < RenameOptions::separators().size(); ++i) {
        if (RenameOptions::separators().at(i).value == separator)
            separatorIndex = double(i);
    }
    m_separator->setValue(separatorIndex);
    const qint64 start = RenameOptions::start(store);
    const qint64 digits = RenameOptions::digits(store);
    if (m_start->value() != start)
        m_start->setValue(int(std::clamp<qint64>(
            start, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    m_digits->setValue(double(digits));
    if (custom) {
        m_editor->setSample(m_model.sampleValues());
        m_editor->setStartNumber(start);
        m_editor->setDigits(digits);
        m_editor->setPattern(m_model.pattern());
    }
    const bool caseOn = RenameOptions::caseOn(store);
    m_caseOn->setChecked(caseOn);
    showCaseOptions(caseOn);
    m_nameCase->setValue(double(int(RenameOptions::chosenNameCase(store))));
    m_extCase->setValue(double(int(RenameOptions::chosenExtCase(store))));
}

void RenameSheet::showCaseOptions(bool on)
{
    const double target = on ? 1.0 : 0.0;
    const bool moving = m_caseMotion->state() == QAbstractAnimation::Running;
    if (moving ? m_caseMotion->endValue().toDouble() == target : m_caseShown == target)
        return;
    m_caseMotion->stop();
    // Before the sheet is on screen the options simply take their state.
    if (!isVisible()) {
        setCaseShown(target);
        return;
    }
    m_caseMotion->setStartValue(m_caseShown);
    m_caseMotion->setEndValue(target);
    m_caseMotion->start();
}

void RenameSheet::setCaseShown(double shown)
{
    m_caseShown = shown;
    setTextColor(m_caseOn, withOpacity(secondaryTextColor(), 0.6 + 0.4 * shown));
    m_caseOpacity->setOpacity(shown);
    // The effect only while the pickers fade: once fully shown they draw as plain widgets, since
    // a widget under an effect is not drawn again where the layout moves it (a change of mode
    // above it) and would leave its place empty.
    m_caseOpacity->setEnabled(shown < 1);
    m_casePickers->setVisible(shown > 0);
}

void RenameSheet::showRows()
{
    const QList<RenameRow> &rows = m_model.rows();
    m_conflicts->setText(m_model.conflictText());
    m_resultBox->setVisible(!rows.isEmpty());
    if (!rows.isEmpty()) {
        m_resultFirst->setText(
            RenameRows::displayName(rows.constFirst().newName, rows.constFirst().newExts));
        m_resultRange->setVisible(rows.size() >= 2);
        m_resultLast->setText(
            RenameRows::displayName(rows.constLast().newName, rows.constLast().newExts));
    }
    const std::optional<RenameSheetModel::FooterMessage> message = m_model.footerMessage();
    m_footer->setText(message ? message->text : QString());
    setTextColor(m_footer,
        message && message->tone == RenameSheetModel::Tone::warning ? SystemColors::orange()
                                                                    : secondaryTextColor());
    m_renameButton->setText(m_model.buttonText());
    m_renameButton->setEnabled(m_model.canRename());
    // The examples of the templates follow the first photo and the typed name.
    for (QAbstractButton *row : std::as_const(m_templateRows)) {
        for (const RenameTemplate &shown : RenameOptions::templates()) {
            if (shown.id == row->objectName())
                static_cast<TemplateRow *>(row)->setExample(m_model.templateExample(shown));
        }
    }
}

void RenameSheet::showPhase()
{
    const RenameSheetModel::Phase phase = m_model.phase();
    // Every change of phase crossfades, eased out.
    if (!m_beforePhase.isNull()) {
        m_phaseFade->fadeFrom(m_beforePhase,
            phase == RenameSheetModel::Phase::running        ? kRunningFade
                : phase == RenameSheetModel::Phase::finished ? kFinishedFade
                                                             : kEditingFade);
        m_beforePhase = QPixmap();
    }
    m_stack->setCurrentWidget(phase == RenameSheetModel::Phase::editing ? m_editing : m_phaseView);
    m_progressView->setVisible(phase == RenameSheetModel::Phase::running);
    m_resultView->setVisible(phase == RenameSheetModel::Phase::finished);
    if (phase == RenameSheetModel::Phase::editing) {
        DialogButtons::takesReturn(*m_renameButton);
        showOptions();
        showRows();
        return;
    }
    if (phase == RenameSheetModel::Phase::running) {
        m_runningTitle->setText(m_model.runningTitle());
        showProgress();
        m_phaseView->setFocus();
        return;
    }
    if (m_quitAfterRun) {
        m_quitAfterRun = false;
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }
    const RenameReport report = m_model.report().value_or(RenameReport {});
    const bool warning = report.stopped || !report.failures.isEmpty();
    const QColor color = warning ? SystemColors::orange() : accentColor();
    QPixmap disc(QSize(72, 72) * devicePixelRatioF());
    disc.setDevicePixelRatio(devicePixelRatioF());
    disc.fill(Qt::transparent);
    {
        QPainter painter(&disc);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(color, 0.13));
        painter.drawEllipse(QRectF(0, 0, 72, 72));
        SymbolDrawing::draw(painter,
            warning ? QStringLiteral("exclamationmark.triangle.fill")
                    : QStringLiteral("checkmark.circle.fill"),
            QRectF(0, 0, 72, 72), color, 30);
    }
    m_symbol->setPixmap(disc);
    m_phaseTitle->setText(RenameSheetModel::resultTitle(report));
    m_phaseSummary->setText(RenameSheetModel::summary(report, m_model.runCount()));
    m_phaseSummary->setMinimumHeight(m_phaseSummary->heightForWidth(m_phaseSummary->width()));
    QWidget *lines = m_problemLines->parentWidget();
    while (QLayoutItem *item = m_problemLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Each line wraps inside the box, within a long file name too, and can be selected.
    const auto addLine = [&](const QString &text, const QFont &font) {
        auto *line = new ValueText(text, 12, lines);
        line->setFont(font);
        // At least one line tall: its height comes from its width, and the least it would ask
        // for, its text a letter wide, would stretch the list's lines far past their text.
        line->setMinimumHeight(line->fontMetrics().height());
        m_problemLines->addWidget(line);
        return line;
    };
    for (const QString &failure : std::as_const(report.failures))
        setTextColor(addLine(failure, monoFont(12)), SystemColors::orange());
    if (!report.recovered.isEmpty()) {
        m_problemLines->addSpacing(6);
        const QString heading
            = QStringLiteral("No pudieron volver a su nombre y se han guardado como:");
        setTextColor(addLine(heading, SymbolDrawing::uiFont(12)), secondaryTextColor());
        for (const QString &name : std::as_const(report.recovered))
            addLine(name, monoFont(12));
    }
    m_problemList->setVisible(!report.failures.isEmpty() || !report.recovered.isEmpty());
    // The lines show now (a layout shows a widget added to a shown parent only later), so that
    // the list's height counts them.
    for (QWidget *line : lines->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        line->show();
    const int linesHeight = lines->hasHeightForWidth() ? lines->heightForWidth(m_problems->width())
                                                       : lines->sizeHint().height();
    m_problems->setFixedHeight(
        std::min(linesHeight, kProblemListMaxHeight - 2 * kProblemListInset));
    const bool stopped = report.stopped.has_value();
    m_backButton->setVisible(stopped);
    m_backButton->setEnabled(stopped);
    m_closeButton->setVisible(stopped);
    m_doneButton->setVisible(!stopped);
    m_renameButton->setDefault(false);
    QPushButton *finish = stopped ? m_closeButton : m_doneButton;
    DialogButtons::takesReturn(*finish);
    finish->setFocus();
}

void RenameSheet::showProgress()
{
    const int total = m_model.total();
    m_progress->setMaximum(total >= 2 ? total : 1);
    m_progress->setValue(std::min(m_model.done(), m_progress->maximum()));
}
