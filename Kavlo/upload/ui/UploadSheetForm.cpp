/*
 * Builds the editing form for one server, addressed by its position in the store's list, as three
 * cards. Edits go from the widgets to the model, and when the store reports a change, refresh()
 * writes the record back into the widgets. That path does not loop for text fields, check boxes
 * and combo boxes, because their handlers use Qt signals that follow the user's actions and not
 * the setters. The password and the keychain note are not part of the record and follow signals of
 * the model. The colour lists must be filled before refresh() can select a row in them.
 */
#include "upload/ui/UploadSheetForm.h"

#include "export/ExportPreset.h"
#include "export/ui/ExportSheetWidgets.h"
#include "iptc/ui/IPTCCard.h"
#include "marks/ColorClass.h"
#include "model/Appearance.h"
#include "model/CoreState.h"
#include "model/CullingKeys.h"
#include "platform/prefs/Preferences.h"
#include "upload/UploadPasswords.h"
#include "upload/UploadSheetModel.h"
#include "upload/UploadStore.h"
#include "views/common/PortField.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/SmallControl.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QCheckBox>
#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace ExportSheetWidgets;

constexpr int labelWidth = 140;
constexpr int labelGap = 10;
// Left margin of the rows without a label: 140 + 10 = 150, the x at which formRow() starts its
// control. It holds only while formRow() uses labelGap as its spacing.
constexpr int indent = labelWidth + labelGap;
// Point size shared by the test result's text and its symbol, so the two match.
constexpr double resultPoints = 12;

// The baseline of the one line of text a field, picker or button draws centred in its height,
// from its top.
int textBaseline(const QWidget &control)
{
    // The free height is halved and rounded up by the + 1, then the ascent leads from the top of
    // the text to its baseline. For a control 28 high and a font 17 high with an ascent of 13: (28
    // - 17 + 1) / 2 = 6, and 6 + 13 = 19.
    const QFontMetrics metrics = control.fontMetrics();
    return (control.height() - metrics.height() + 1) / 2 + metrics.ascent();
}

// Box layouts align tops: this keeps a row's label, at the top of the row, lowered onto the text
// baseline of its control whenever the control is laid out again.
class BaselineFollower final : public QObject
{
public:
    // The label is the parent, so the follower is deleted with it, and Qt then removes the event
    // filter from the control.
    BaselineFollower(QLabel *label, QWidget *control)
        : QObject(label)
        , m_label(label)
        , m_control(control)
    {
        control->installEventFilter(this);
    }

    // Qt sends Resize and Move after the geometry has been set, so follow() measures the new
    // height and position. The base class returns false, which lets the control handle the event
    // as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            follow();
        return QObject::eventFilter(watched, event);
    }

private:
    // mapTo() requires the label's parent to be an ancestor of the control. formRow() meets this
    // by placing both inside the same row before any event is followed.
    void follow()
    {
        const int baseline
            = m_control->mapTo(m_label->parentWidget(), QPoint(0, textBaseline(*m_control))).y();
        // The top margin is the distance that brings the label's own baseline down to the
        // control's. With the control's baseline at 19, the label at y = 0 and a label ascent of
        // 12, the margin is 7. A control whose text stands higher than the label's gives 0, never
        // a negative margin.
        const int top = std::max(0, baseline - m_label->y() - m_label->fontMetrics().ascent());
        // A new margin makes the row lay itself out again, which can resize the control and lead
        // back here. Leaving an equal margin alone ends that round.
        if (m_label->contentsMargins().top() != top)
            m_label->setContentsMargins(0, top, 0, 0);
    }

    QLabel *m_label;
    QWidget *m_control;
};

// A row of a card: the label right-aligned in its column, then the control; the label stands on
// the first line of text of the control, `text` inside it (the control itself when not given).
QWidget *formRow(const QString &label, QWidget *control, QWidget *parent, QWidget *text = nullptr)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(labelGap);
    QLabel *title = secondaryLabel(label, row, 12);
    title->setFixedWidth(labelWidth);
    title->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Aligned to the top, the label keeps its own height instead of being stretched to the row's,
    // so tall controls with captions under them do not pull it down.
    layout->addWidget(title, 0, Qt::AlignTop);
    control->setParent(row);
    layout->addWidget(control, 1);
    // No pointer is kept because the label owns the follower. `text` must be `control` or a widget
    // inside it, as its baseline is measured in the row's coordinates. It matters when the control
    // is a plain box holding the real field.
    new BaselineFollower(title, text ? text : control);
    return row;
}

// A row without a label, lined up with the controls of the labelled rows.
QWidget *indentedRow(QWidget *parent, QHBoxLayout **content)
{
    // The row's layout is handed back through `content` for the caller to fill. It belongs to the
    // row, and callers may replace its spacing, but the left margin has to stay for the columns to
    // line up.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(indent, 0, 0, 0);
    layout->setSpacing(labelGap);
    *content = layout;
    return row;
}

QLineEdit *lineEdit(const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    return field;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    QLabel *label = secondaryLabel(text, parent, 0);
    label->setFont(captionFont(label->font()));
    // Wrapping lets a long caption grow downwards instead of forcing the form to be wider.
    label->setWordWrap(true);
    return label;
}

// Sets the text unless it is already shown, so the cursor of a field being typed in stays.
void showText(QLineEdit *field, const QString &text)
{
    // QLineEdit::setText() moves the cursor to the end and clears the undo history. A keystroke
    // that comes back from the store as the same text is therefore dropped here.
    if (field->text() != text)
        field->setText(text);
}

void showChecked(QCheckBox *box, bool checked)
{
    // setChecked() emits toggled but not clicked. The form's check boxes are connected to clicked,
    // so showing a stored value does not write it again.
    if (box->isChecked() != checked)
        box->setChecked(checked);
}

const QString warningSymbol = QStringLiteral("exclamationmark.triangle.fill");

} // namespace

// Keeps a position and not a copy of the record, so each edit and each refresh looks the server up
// anew. The model and the state are held by reference and must outlive the form.
UploadSheetForm::UploadSheetForm(
    UploadSheetModel &model, CoreState &state, int index, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
    , m_index(index)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    layout->addWidget(makeServerCard());
    layout->addWidget(makeSendCard());
    layout->addWidget(makeRulesCard());
    layout->addStretch(1);

    // Connected after the cards are built, since these slots touch widgets the cards create.
    connect(&m_model.store(), &UploadStore::serversChanged, this, &UploadSheetForm::refresh);
    connect(&m_model, &UploadSheetModel::passwordChanged, this,
        [this] { showText(m_password, m_model.password()); });
    connect(&m_model, &UploadSheetModel::keychainProblemChanged, this,
        &UploadSheetForm::refreshKeychainNote);
    connect(&m_model, &UploadSheetModel::testingChanged, this, &UploadSheetForm::refreshTest);
    connect(&m_model, &UploadSheetModel::testResultChanged, this, &UploadSheetForm::refreshTest);
    // Refilling the colour lists loses their selection, so refresh() has to run after
    // refreshColors() to select the stored colours again.
    connect(&Appearance::shared(), &Appearance::labelsChanged, this, [this] {
        refreshColors();
        refresh();
    });
    // Export presets are saved by the export sheet, also while the settings window shows this
    // form: their choices follow the stored list.
    connect(
        &m_state.preferences(), &Preferences::valueChanged, this, &UploadSheetForm::refreshPresets);
    // The signals report only later changes, so the first state is read here. Colours come first
    // because refresh() looks its rows up in them; the password and the keychain note need their
    // own calls because refresh() does not cover them.
    refreshColors();
    refresh();
    showText(m_password, m_model.password());
    refreshKeychainNote();
}

QStringList UploadSheetForm::cardTitles() const
{
    QStringList titles;
    // The cast is unchecked and relies on the three card builders appending nothing but IPTCCard
    // objects to m_cards.
    for (QWidget *card : m_cards)
        titles.append(static_cast<IPTCCard *>(card)->title());
    return titles;
}

QString UploadSheetForm::folderCaptionText(bool sftp)
{
    QString text = QStringLiteral(
        "Se crea si no existe. Admite variables: {fecha}, {año}, {mes}, {dia}, {evento}…");
    if (sftp)
        text += QStringLiteral(" En SFTP, «~/imágenes» es dentro de tu carpeta personal.");
    return text;
}

QString UploadSheetForm::keychainNoteText(KeychainStatus problem)
{
    // The problem's text has to read as the start of a sentence, because the colon and the
    // consequence are joined straight onto it.
    return UploadPasswords::problemText(problem)
        + QStringLiteral(": la contraseña se guarda solo hasta que cierres Kavlo.");
}

QString UploadSheetForm::passwordPlaceholder(bool keychain)
{
    return keychain ? QStringLiteral("Se guarda en el llavero del ordenador")
                    : QStringLiteral("Se pide en cada sesión: no hay llavero del sistema");
}

QString UploadSheetForm::presetCaptionText(bool hasPreset)
{
    if (!hasPreset) {
        return QStringLiteral("Se envía el JPG de la cámara con sus datos IPTC. Si solo hay RAW "
                              "o la imagen está girada, se prepara un JPG a tamaño completo.");
    }
    // The shortcut is put in through %1 as CullingKeys writes it, so the caption follows that
    // mapping instead of spelling out the keys itself.
    const QString keys = CullingKeys::keyText(CullingKeys::menuSequence(QStringLiteral("⇧⌘e")));
    return QStringLiteral("Se prepara con ese ajuste de exportación (tamaño, calidad, marca de "
                          "agua, nombre) e incluye los datos IPTC. Los ajustes se crean en "
                          "Exportar (%1).")
        .arg(keys);
}

QWidget *UploadSheetForm::makeServerCard()
{
    // Widgets are created here without the server's values, which refresh() fills in afterwards.
    // Every widget refresh() uses must therefore exist before its first call.
    auto *card = new IPTCCard(QStringLiteral("Servidor"), QStringLiteral("server.rack"), this);
    m_cards.append(card);
    QVBoxLayout *body = card->content();

    m_name = lineEdit(QStringLiteral("p. ej. Agencia Gráfica del Norte"), card);
    // The member pointer tells the model which field of the record at m_index to write, so text,
    // numbers and check boxes all go through the same setter.
    connect(m_name, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_model.setFieldValue(m_index, &UploadServer::name, text); });
    body->addWidget(formRow(QStringLiteral("Nombre"), m_name, card));

    QList<SegmentedPicker::Choice> protocols;
    // A protocol travels through the picker as a number and comes back as a position in
    // allCases(). Each enum value must therefore equal its place in that list: the third case has
    // to be 2, or a click would store another protocol.
    for (const UploadProto proto : UploadProtos::allCases())
        protocols.append({ UploadProtos::label(proto), double(int(proto)) });
    m_protocol = new SegmentedPicker(protocols, card);
    connect(m_protocol, &SegmentedPicker::chosen, this, [this](double value) {
        m_model.setProtocol(UploadProtos::allCases().at(int(value)), m_index);
    });
    // The box and its stretch keep the picker at its own width at the left of the row. The box
    // draws no text, so the first segment is what the label is aligned to.
    auto *protocolBox = new QWidget(card);
    auto *protocolLayout = new QHBoxLayout(protocolBox);
    protocolLayout->setContentsMargins(0, 0, 0, 0);
    protocolLayout->addWidget(m_protocol);
    protocolLayout->addStretch(1);
    body->addWidget(formRow(QStringLiteral("Tipo"), protocolBox, card, m_protocol->segment(0)));

    QHBoxLayout *warningLayout = nullptr;
    m_warning = indentedRow(card, &warningLayout);
    warningLayout->setSpacing(6);
    // The symbols beside the captions stand at the caption's size.
    const int captionSymbol = SymbolDrawing::pixels(captionFont(font()).pointSizeF());
    QLabel *warningMark = symbolLabel(warningSymbol, orange(), captionSymbol, m_warning);
    warningMark->setObjectName(QStringLiteral("warningSymbol"));
    warningLayout->addWidget(warningMark, 0, Qt::AlignTop);
    m_warningText = caption(QString(), m_warning);
    setTextColor(m_warningText, orange());
    warningLayout->addWidget(m_warningText, 1);
    // refresh() shows or hides the whole row, and a hidden widget takes no room in the layout.
    body->addWidget(m_warning);

    auto *address = new QWidget(card);
    auto *addressLayout = new QHBoxLayout(address);
    addressLayout->setContentsMargins(0, 0, 0, 0);
    addressLayout->setSpacing(8);
    m_host = lineEdit(QStringLiteral("ftp.ejemplo.com"), address);
    connect(m_host, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_model.setFieldValue(m_index, &UploadServer::host, text); });
    addressLayout->addWidget(m_host, 1);
    addressLayout->addWidget(secondaryLabel(QStringLiteral("Puerto"), address, 0));
    m_port = new PortField(address);
    connect(m_port, &PortField::portEdited, this,
        [this](qint64 port) { m_model.setFieldValue(m_index, &UploadServer::port, port); });
    addressLayout->addWidget(m_port);
    body->addWidget(formRow(QStringLiteral("Dirección"), address, card, m_host));
    // Under the row, lined up with the controls; hidden, it takes no room.
    m_port->messageLabel()->setContentsMargins(indent, 0, 0, 0);
    // Placed in the card's layout, the message can use the width of the card rather than that of
    // the port field.
    body->addWidget(m_port->messageLabel());

    m_user = lineEdit(QString(), card);
    connect(m_user, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_model.setFieldValue(m_index, &UploadServer::user, text); });
    body->addWidget(formRow(QStringLiteral("Usuario"), m_user, card));

    auto *password = new QWidget(card);
    auto *passwordLayout = new QVBoxLayout(password);
    passwordLayout->setContentsMargins(0, 0, 0, 0);
    passwordLayout->setSpacing(4);
    UploadPasswords &passwords = UploadPasswords::shared();
    // Any way of keeping passwords other than thisRun gets the keychain wording.
    m_password = lineEdit(
        passwordPlaceholder(passwords.keeping() != UploadPasswords::Keeping::thisRun), password);
    // The field is the context of the connection, so Qt drops it when the field is destroyed and
    // the lambda cannot run on a deleted widget.
    connect(&passwords, &UploadPasswords::keepingChanged, m_password, [this, &passwords] {
        m_password->setPlaceholderText(
            passwordPlaceholder(passwords.keeping() != UploadPasswords::Keeping::thisRun));
    });
    m_password->setEchoMode(QLineEdit::Password);
    // Passwords take two steps. Each keystroke hands the text to the model, and commitPassword
    // runs on editingFinished, which Qt emits on Return or when the field loses focus.
    connect(m_password, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_model.storePassword(text, m_index); });
    connect(m_password, &QLineEdit::editingFinished, &m_model, &UploadSheetModel::commitPassword);
    passwordLayout->addWidget(m_password);
    // Mark and text share one container, so refreshKeychainNote() can show or hide them together.
    m_keychainNote = new QWidget(password);
    auto *noteLayout = new QHBoxLayout(m_keychainNote);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    noteLayout->setSpacing(6);
    QLabel *noteMark = symbolLabel(warningSymbol, orange(), captionSymbol, m_keychainNote);
    noteMark->setObjectName(QStringLiteral("keychainNoteSymbol"));
    noteLayout->addWidget(noteMark, 0, Qt::AlignTop);
    m_keychainNoteText = caption(QString(), m_keychainNote);
    setTextColor(m_keychainNoteText, orange());
    noteLayout->addWidget(m_keychainNoteText, 1);
    passwordLayout->addWidget(m_keychainNote);
    body->addWidget(formRow(QStringLiteral("Contraseña"), password, card, m_password));

    auto *folder = new QWidget(card);
    auto *folderLayout = new QVBoxLayout(folder);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(4);
    m_folder = lineEdit(QStringLiteral("/imágenes/{fecha}"), folder);
    connect(m_folder, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_model.setFieldValue(m_index, &UploadServer::folder, text);
    });
    folderLayout->addWidget(m_folder);
    m_folderCaption = caption(QString(), folder);
    folderLayout->addWidget(m_folderCaption);
    body->addWidget(formRow(QStringLiteral("Carpeta"), folder, card, m_folder));

    QHBoxLayout *toggles = nullptr;
    QWidget *toggleRow = indentedRow(card, &toggles);
    toggles->setSpacing(18);
    // Makes one check box bound to one bool of the record. The inner lambda copies `field`,
    // because the argument is gone by the time the box is clicked.
    const auto toggle = [this, toggleRow, toggles](
                            const QString &text, bool UploadServer::*field, const QString &tip) {
        auto *box = new QCheckBox(text, toggleRow);
        box->setToolTip(tip);
        connect(box, &QCheckBox::clicked, this,
            [this, field](bool checked) { m_model.setFieldValue(m_index, field, checked); });
        toggles->addWidget(box);
        return box;
    };
    m_passive = toggle(QStringLiteral("Modo pasivo"), &UploadServer::passive,
        QStringLiteral("Déjalo activado salvo que el servidor diga lo contrario"));
    m_verify = toggle(QStringLiteral("Comprobar el certificado"), &UploadServer::verifyCert, {});
    m_tempRename = toggle(QStringLiteral("Subir con nombre temporal"), &UploadServer::tempRename,
        QStringLiteral("Se renombra al terminar: el destino nunca ve un archivo a medias"));
    // Keeps the boxes together at the left when refresh() hides some of them.
    toggles->addStretch(1);
    body->addWidget(toggleRow);

    QHBoxLayout *testLayout = nullptr;
    QWidget *testRow = indentedRow(card, &testLayout);
    // The text is left empty because refreshTest() sets it according to whether a test is running.
    m_test = button(QString(), testRow);
    m_test->setIcon(Symbol::icon(QStringLiteral("bolt.horizontal.circle"), Qt::white, 16));
    // m_state.current() is read at the moment of the click, so the test gets what is current then
    // and not when the form was built.
    connect(m_test, &QPushButton::clicked, this,
        [this] { m_model.startTest(m_index, m_state.current()); });
    testLayout->addWidget(m_test);
    m_result = new QWidget(testRow);
    auto *resultLayout = new QHBoxLayout(m_result);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->setSpacing(6);
    m_resultIcon = new QLabel(m_result);
    m_resultIcon->setObjectName(QStringLiteral("testResultSymbol"));
    resultLayout->addWidget(m_resultIcon);
    m_resultText = plainLabel(QString(), m_result, resultPoints);
    m_resultText->setWordWrap(true);
    resultLayout->addWidget(m_resultText, 1);
    // While a result is shown, its factor of 1 wins over the 0 of the stretch and the text gets
    // the spare width. While it is hidden, the stretch takes that width and the button keeps its
    // size at the left.
    testLayout->addWidget(m_result, 1);
    testLayout->addStretch(0);
    body->addWidget(testRow);
    return card;
}

QWidget *UploadSheetForm::makeSendCard()
{
    auto *card
        = new IPTCCard(QStringLiteral("Qué se envía"), QStringLiteral("photo.on.rectangle"), this);
    m_cards.append(card);
    m_preset = new QComboBox(card);
    // Row 0 carries an empty id, which is stored as no preset. Any other row that can be chosen
    // carries the text of a preset's id, turned back into a QUuid here.
    connect(m_preset, &QComboBox::activated, this, [this](int choice) {
        const QString id = m_preset->itemData(choice).toString();
        m_model.setFieldValue(m_index, &UploadServer::presetID,
            id.isEmpty() ? std::nullopt : std::optional<QUuid>(QUuid(id)));
    });
    auto *pickerBox = new QWidget(card);
    auto *pickerLayout = new QHBoxLayout(pickerBox);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->addWidget(m_preset);
    pickerLayout->addStretch(1);
    card->content()->addWidget(formRow(QStringLiteral("Archivo"), pickerBox, card, m_preset));
    QHBoxLayout *captionLayout = nullptr;
    QWidget *captionRow = indentedRow(card, &captionLayout);
    m_presetCaption = caption(QString(), captionRow);
    captionLayout->addWidget(m_presetCaption, 1);
    card->content()->addWidget(captionRow);
    return card;
}

QComboBox *UploadSheetForm::makeColorPicker(const QString &title)
{
    auto *picker = new QComboBox(this);
    picker->setFixedWidth(220);
    // The title is kept as a property because refreshColors() empties the list and needs it again
    // for the first row.
    picker->setProperty("title", title);
    return picker;
}

QWidget *UploadSheetForm::makeRulesCard()
{
    auto *card = new IPTCCard(QStringLiteral("Reglas"), QStringLiteral("wand.and.stars"), this);
    m_cards.append(card);
    QVBoxLayout *body = card->content();

    m_colorAfter = makeColorPicker(QStringLiteral("No marcar"));
    // The row's data is the colour's number, with 0 for the title row, so choosing "No marcar"
    // stores 0. The row's position plays no part.
    connect(m_colorAfter, &QComboBox::activated, this, [this](int choice) {
        m_model.setFieldValue(
            m_index, &UploadServer::colorAfter, m_colorAfter->itemData(choice).toLongLong());
    });
    auto *afterBox = new QWidget(card);
    auto *afterLayout = new QHBoxLayout(afterBox);
    afterLayout->setContentsMargins(0, 0, 0, 0);
    afterLayout->addWidget(m_colorAfter);
    afterLayout->addStretch(1);
    body->addWidget(formRow(QStringLiteral("Al enviarse"), afterBox, card, m_colorAfter));

    auto *autoBox = new QWidget(card);
    auto *autoLayout = new QVBoxLayout(autoBox);
    autoLayout->setContentsMargins(0, 0, 0, 0);
    autoLayout->setSpacing(4);
    m_autoColor = makeColorPicker(QStringLiteral("Desactivado"));
    connect(m_autoColor, &QComboBox::activated, this, [this](int choice) {
        m_model.setFieldValue(
            m_index, &UploadServer::autoColor, m_autoColor->itemData(choice).toLongLong());
    });
    autoLayout->addWidget(m_autoColor, 0, Qt::AlignLeft);
    autoLayout->addWidget(caption(QStringLiteral("Cada imagen que marques con ese color se envía "
                                                 "sola a este servidor, sin abrir esta ventana."),
        autoBox));
    body->addWidget(formRow(QStringLiteral("Envío automático"), autoBox, card, m_autoColor));

    QHBoxLayout *skipLayout = nullptr;
    QWidget *skipRow = indentedRow(card, &skipLayout);
    m_skipSent = new QCheckBox(QStringLiteral("No volver a enviar las ya enviadas"), skipRow);
    connect(m_skipSent, &QCheckBox::clicked, this,
        [this](bool checked) { m_model.setFieldValue(m_index, &UploadServer::skipSent, checked); });
    skipLayout->addWidget(m_skipSent);
    skipLayout->addStretch(1);
    m_forget = button(QStringLiteral("Olvidar las enviadas"), skipRow);
    // A small button: the row's toggle is what the rule is about.
    SmallControl::apply(*m_forget);
    m_forget->setToolTip(QStringLiteral("Para volver a mandarlas todas a este servidor"));
    // The store is given the server's id, read at the moment of the click, and not its position in
    // the list.
    connect(m_forget, &QPushButton::clicked, this,
        [this] { m_model.store().forgetSent(m_model.fieldValue(m_index, &UploadServer::id)); });
    skipLayout->addWidget(m_forget);
    body->addWidget(skipRow);
    return card;
}

void UploadSheetForm::refreshColors()
{
    for (QComboBox *picker : { m_colorAfter, m_autoColor }) {
        // Emptying and refilling the list changes the current index several times, and the blocker
        // keeps those steps from being announced. Afterwards the picker stands on its first row,
        // so a refresh() must follow.
        const QSignalBlocker blocker(picker);
        picker->clear();
        picker->addItem(picker->property("title").toString(), qint64(0));
        for (const ColorClass color : ColorClasses::allColors()) {
            const int value = ColorClasses::rawValue(color);
            // The number and the name go into one arg() call, which replaces both places in a
            // single pass. With two chained calls, a label name containing a % marker could be
            // altered by the second.
            picker->addItem(Symbol::icon(QStringLiteral("circle.fill"),
                                Appearance::shared().labelColor(value), 14),
                QStringLiteral("%1 · %2").arg(
                    QString::number(value), Appearance::shared().labelName(value)),
                qint64(value));
        }
    }
}

void UploadSheetForm::refreshPresets()
{
    // Runs from refresh() and on every preference change, whichever preference it was. That is why
    // the wanted rows are gathered first and compared with those shown.
    QList<std::pair<QString, QString>> choices;
    QList<ExportPreset> presets = ExportPreset::builtIns();
    presets.append(ExportPreset::loadAll(m_state.preferences()));
    // Ids are written without braces here and in the findData() call below. They are matched as
    // text, so both must use the same form.
    for (const ExportPreset &preset : std::as_const(presets)) {
        choices.append({ QStringLiteral("Preparado: ") + preset.name,
            preset.id.toString(QUuid::WithoutBraces) });
    }
    // Rebuilt only when the choices changed, so that an open list stays open.
    bool same = m_preset->count() == choices.size() + 2;
    // Rows 0 and 1 are the plain JPG and the separator, so choice i stands in row i + 2; three
    // presets make five rows. The loop stops at the first difference, and a renamed preset counts
    // as one.
    for (qsizetype i = 0; same && i < choices.size(); ++i) {
        same = m_preset->itemText(int(i) + 2) == choices.at(i).first
            && m_preset->itemData(int(i) + 2).toString() == choices.at(i).second;
    }
    const QSignalBlocker blocker(m_preset);
    if (!same) {
        m_preset->clear();
        m_preset->addItem(QStringLiteral("El JPG tal cual (lo más rápido)"), QString());
        // The separator takes up a row of its own, which the offset of 2 above counts on.
        m_preset->insertSeparator(1);
        for (const auto &[text, id] : std::as_const(choices))
            m_preset->addItem(text, id);
    }
    // Selected again even when the rows are unchanged, since the record's preset may have changed
    // on its own.
    const std::optional<QUuid> presetID = m_model.fieldValue(m_index, &UploadServer::presetID);
    m_preset->setCurrentIndex(
        presetID ? m_preset->findData(presetID->toString(QUuid::WithoutBraces)) : 0);
}

void UploadSheetForm::refresh()
{
    // Out of the list, a new record's values.
    const QList<UploadServer> &servers = m_model.store().servers();
    // The list can become shorter than the form's position: with two servers left, index 2 is past
    // the end. A default record then fills the widgets instead of a read out of range.
    const UploadServer server
        = m_index >= 0 && m_index < servers.size() ? servers.at(m_index) : UploadServer();
    showText(m_name, server.name);
    m_protocol->setValue(double(int(server.proto)));
    const bool ftps
        = server.proto == UploadProto::ftpsExplicit || server.proto == UploadProto::ftpsImplicit;
    if (server.proto == UploadProto::ftp) {
        m_warningText->setText(QStringLiteral(
            "FTP sin cifrar: la contraseña y las imágenes viajan a la vista de cualquiera en la "
            "misma red (wifi de un hotel, de un estadio…). Usa FTPS o SFTP si el servidor lo "
            "admite."));
    } else if (ftps && !server.verifyCert) {
        m_warningText->setText(QStringLiteral(
            "Sin comprobar el certificado, otro equipo podría hacerse pasar por el servidor. "
            "Úsalo solo con un servidor propio de confianza."));
    }
    // Must cover the same cases as the branches above, which set the text only when there is a
    // warning. Explicit or implicit FTPS with the check turned off shows the second text; SFTP
    // hides the row and leaves the old text in it unseen.
    m_warning->setVisible(server.proto == UploadProto::ftp || (ftps && !server.verifyCert));
    showText(m_host, server.host);
    // While the user is in the port field, its content stays, so a half-typed number is not
    // replaced by the stored one.
    if (!m_port->hasFocus())
        m_port->setPort(server.port);
    showText(m_user, server.user);
    showText(m_folder, server.folder);
    m_folderCaption->setText(folderCaptionText(server.proto == UploadProto::sftp));
    showChecked(m_passive, server.passive);
    showChecked(m_verify, server.verifyCert);
    showChecked(m_tempRename, server.tempRename);
    // Passive mode is offered for FTP and both kinds of FTPS, the certificate check for FTPS
    // alone. Hiding a box does not change the value stored for it.
    m_passive->setVisible(server.proto != UploadProto::sftp);
    m_verify->setVisible(ftps);

    refreshPresets();
    m_presetCaption->setText(presetCaptionText(server.presetID.has_value()));
    // findData() returns -1 for a number that is not in the list, and max() turns that into row 0,
    // the title row.
    m_colorAfter->setCurrentIndex(std::max(0, m_colorAfter->findData(server.colorAfter)));
    m_autoColor->setCurrentIndex(std::max(0, m_autoColor->findData(server.autoColor)));
    showChecked(m_skipSent, server.skipSent);
    // Asks the model again whether a test can start, so an edit to the record can enable or
    // disable the button.
    refreshTest();
}

void UploadSheetForm::refreshKeychainNote()
{
    const std::optional<KeychainStatus> &problem = m_model.keychainProblem();
    // The text is replaced only when there is a problem; without one the note is hidden and its
    // old text does not matter.
    m_keychainNote->setVisible(problem.has_value());
    if (problem)
        m_keychainNoteText->setText(keychainNoteText(*problem));
}

void UploadSheetForm::refreshTest()
{
    const bool testing = m_model.isTesting();
    m_test->setText(testing ? QStringLiteral("Probando…") : QStringLiteral("Probar la conexión"));
    m_test->setEnabled(m_model.canTest(m_index));
    const std::optional<UploadTestResult> &result = m_model.testResult();
    m_result->setVisible(result.has_value());
    // Nothing below may run without a result, because the rest reads through the optional. The row
    // has already been hidden at this point.
    if (!result)
        return;
    const QColor color = result->ok ? green() : orange();
    // Drawn for the pixel ratio of the form's screen, so the symbol stays sharp on high-density
    // displays.
    m_resultIcon->setPixmap(
        Symbol::pixmap(result->ok ? QStringLiteral("checkmark.circle.fill") : warningSymbol, color,
            SymbolDrawing::pixels(resultPoints), devicePixelRatioF()));
    m_resultText->setText(result->text);
    setTextColor(m_resultText, color);
}
