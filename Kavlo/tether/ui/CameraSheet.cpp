/*
 * Builds the camera reception window and keeps its widgets in step with the hub. The section
 * builders create the widgets once and wire the user's actions to the hub, the preferences or the
 * application state. In the other direction, sync() copies the hub's values, the address list and
 * the open folder into the widgets, and it is the slot for the hub's change signals. Both sync()
 * and fillServers() touch widgets from several sections, so the constructor must build all the
 * sections before calling them or connecting them to signals.
 */
#include "tether/ui/CameraSheet.h"

#include "model/AppState.h"
#include "model/Prefs.h"
#include "platform/colors/SystemColors.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"
#include "settings/Palette.h"
#include "tether/CameraAddresses.h"
#include "tether/CameraHub.h"
#include "upload/UploadStore.h"
#include "views/common/DialogButtons.h"
#include "views/common/Divider.h"
#include "views/common/FocusScreen.h"
#include "views/common/HelpButton.h"
#include "views/common/Hint.h"
#include "views/common/LabelLook.h"
#include "views/common/PortField.h"
#include "views/common/SSection.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QColor orange()
{
    return SystemColors::orange();
}

QLabel *secondaryLabel(const QString &text, QWidget *parent, qreal points = 0)
{
    QLabel *label = plainLabel(text, parent, points);
    setTextColor(label, secondaryTextColor(label));
    return label;
}

// Text the user copies from: selectable with the mouse and the keyboard.
QLabel *selectableLabel(QWidget *parent)
{
    QLabel *label = plainLabel(QString(), parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// The picture is drawn once, at the pixel ratio the parent has at this moment, so the parent has
// to exist first.
QLabel *symbolLabel(const QString &name, const QColor &color, int px, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbol::pixmap(name, color, px, parent->devicePixelRatioF()));
    return label;
}

QFormLayout *formLayout(QWidget *widget)
{
    auto *form = new QFormLayout(widget);
    form->setContentsMargins(0, 0, 0, 0);
    // Qt's default growth policy and label alignment depend on the desktop style; setting both
    // gives the sections the same form layout under each style.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft);
    return form;
}

// A row of widgets 8 points apart, left-aligned.
QWidget *row(QWidget *parent, const QList<QWidget *> &items)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget *item : items) {
        // The items arrive as children of the section's widget; from here on the box is their
        // parent and deletes them with itself.
        item->setParent(box);
        layout->addWidget(item);
    }
    layout->addStretch(1);
    return box;
}

// Two absent folders do not count as the same. The comparison is of text only: "/fotos/boda/"
// equals "/fotos/boda" once cleaned, but a symbolic link to that folder is a different path.
bool sameFolder(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a && b && QDir::cleanPath(*a) == QDir::cleanPath(*b);
}

} // namespace

// Only references are kept, so a hub or store passed in must outlive the sheet; null selects the
// shared one.
CameraSheet::CameraSheet(AppState &state, QDialog &dialog, CameraHub *hub, UploadStore *store)
    : QWidget(&dialog)
    , m_state(state)
    , m_dialog(dialog)
    , m_hub(hub ? *hub : CameraHub::shared())
    , m_store(store ? *store : UploadStore::shared())
{
    setObjectName(QStringLiteral("cameraSheet"));
    // No taller or wider than the screen: a laptop's is 768 pixels high.
    openAtSize(*this, boundedByFocusScreen(sheetSize), &dialog);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(faintDivider(this));

    // The header and the footer stay outside the scroll area, so the counter and the close button
    // remain in view when the sections are taller than the window. With a resizable inner widget
    // and no horizontal bar, the sections follow the window's width.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget(scroll);
    auto *sections = new QVBoxLayout(form);
    sections->setContentsMargins(20, 16, 20, 16);
    sections->setSpacing(16);
    sections->addWidget(makeFolderSection());
    sections->addWidget(makeUsbSection());
    sections->addWidget(makeWifiSection());
    sections->addWidget(makeArrivalSection());
    // Takes the spare height, so the sections stay together at the top instead of spreading out.
    sections->addStretch(1);
    scroll->setWidget(form);
    layout->addWidget(scroll, 1);
    layout->addWidget(faintDivider(this));
    layout->addWidget(makeFooter());

    // On appearing: this computer's addresses, and while nothing is received, the open folder
    // proposed as the destination.
    m_addresses = CameraAddresses::localAddresses();
    // An open folder takes precedence over an earlier destination: with /b stored and /a open, the
    // destination becomes /a. With no folder open, /b stays. While either reception is on, the
    // destination is left as it is, because images may be arriving there.
    if (!m_hub.usbOn() && !m_hub.wifiOn() && (!m_hub.destination() || m_state.folder()))
        m_hub.setDestination(m_state.folder() ? m_state.folder() : m_hub.destination());

    // One slot is enough for all of these because sync() rereads everything rather than relying on
    // which value changed. They are connected after the folder proposal above, whose result the
    // sync() at the end of the constructor shows.
    for (const auto signal : { &CameraHub::usbOnChanged, &CameraHub::usbStatusChanged,
             &CameraHub::wifiOnChanged, &CameraHub::wifiStatusChanged, &CameraHub::portChanged,
             &CameraHub::passwordChanged, &CameraHub::passwordRenewedChanged,
             &CameraHub::destinationChanged, &CameraHub::receivedChanged,
             &CameraHub::lastNameChanged, &CameraHub::autoServerChanged })
        connect(&m_hub, signal, this, &CameraSheet::sync);
    connect(&m_state, &AppState::folderChanged, this, &CameraSheet::sync);
    connect(&m_store, &UploadStore::serversChanged, this, &CameraSheet::fillServers);
    // Not on first display: only a change of the choice saves it.
    connect(&m_hub, &CameraHub::autoServerChanged, this, [this] { m_hub.saveSettings(); });
    fillServers();
    sync();
}

CameraSheet::~CameraSheet() = default;

QWidget *CameraSheet::makeHeader()
{
    auto *header = new QWidget(this);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setSpacing(12);
    QLabel *mark = symbolLabel(
        QStringLiteral("camera.fill"), Palette::accent(), SymbolDrawing::pixels(22), header);
    mark->setObjectName(QStringLiteral("headerSymbol"));
    layout->addWidget(mark, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(plainLabel(QStringLiteral("Cámara conectada"), header, 17, QFont::DemiBold));
    titles->addWidget(secondaryLabel(
        QStringLiteral("Las imágenes aparecen en Kavlo mientras disparas, por cable o por wifi."),
        header));
    layout->addLayout(titles);
    layout->addStretch(1);

    // Groups the count and the last name, so that sync() can hide both with one call while nothing
    // has been received.
    m_counterBox = new QWidget(header);
    auto *counter = new QVBoxLayout(m_counterBox);
    counter->setContentsMargins(0, 0, 0, 0);
    counter->setSpacing(1);
    m_counter = plainLabel(QString(), m_counterBox, 13, QFont::DemiBold);
    m_counter->setObjectName(QStringLiteral("cameraCounter"));
    m_counter->setAlignment(Qt::AlignRight);
    counter->addWidget(m_counter);
    m_lastName = secondaryLabel(QString(), m_counterBox);
    m_lastName->setFont(captionFont(m_lastName->font()));
    m_lastName->setAlignment(Qt::AlignRight);
    counter->addWidget(m_lastName);
    layout->addWidget(m_counterBox);
    layout->addWidget(
        new HelpButton(QStringLiteral("camara"), QStringLiteral("Ayuda de esta ventana"), header));
    return header;
}

QWidget *CameraSheet::makeFolderSection()
{
    auto *content = new QWidget(this);
    QFormLayout *form = formLayout(content);
    m_folderName = plainLabel(QString(), content);
    m_choose = new QPushButton(QStringLiteral("Elegir…"), content);
    connect(m_choose, &QPushButton::clicked, this, &CameraSheet::chooseFolder);
    form->addRow(QStringLiteral("Carpeta"), row(content, { m_folderName, m_choose }));
    m_openFolder
        = new QPushButton(QStringLiteral("Abrir esa carpeta en Kavlo para verlas llegar"), content);
    connect(m_openFolder, &QPushButton::clicked, this, [this] {
        // sync() hides this button when there is no destination; the test remains necessary before
        // the optional is dereferenced.
        if (m_hub.destination())
            m_state.goToFolder(*m_hub.destination(), false, false);
    });
    form->addRow(row(content, { m_openFolder }));
    return new SSection(
        QStringLiteral("Dónde se guardan"), QStringLiteral("folder"), content, this);
}

QWidget *CameraSheet::makeUsbSection()
{
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_usbSwitch = new QCheckBox(QStringLiteral("Recibir por cable"), content);
    // clicked comes only from the user, not from the setChecked() in sync(). The click has already
    // changed the tick, so sync() runs even if the hub emits nothing: should usbOn() still be
    // false, the tick is taken back.
    connect(m_usbSwitch, &QCheckBox::clicked, this, [this](bool on) {
        m_hub.setUsbOn(on, &m_state);
        sync();
    });
    layout->addWidget(m_usbSwitch);
    m_usbStatus = secondaryLabel(QString(), content);
    m_usbStatus->setWordWrap(true);
    layout->addWidget(m_usbStatus);
    layout->addWidget(new Hint(
        QStringLiteral("Conecta la cámara al ordenador con el cable y enciéndela. Cada imagen que "
                       "hagas se copia a la carpeta en cuanto la cámara la guarda. Depende del "
                       "modelo: algunas Canon y Sony no dejan disparar con el cable puesto si no "
                       "están en modo «PC remoto»."),
        content));
    return new SSection(
        QStringLiteral("Por cable (USB)"), QStringLiteral("cable.connector"), content, this);
}

QWidget *CameraSheet::makeWifiSection()
{
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_wifiSwitch = new QCheckBox(QStringLiteral("Recibir por wifi"), content);
    // Works like the cable switch: the final sync() makes the tick show what the hub reports, and
    // also locks or frees the port and password controls.
    connect(m_wifiSwitch, &QCheckBox::clicked, this, [this](bool on) {
        m_hub.setWifiOn(on, &m_state);
        sync();
    });
    layout->addWidget(m_wifiSwitch);
    m_wifiStatus = secondaryLabel(QString(), content);
    m_wifiStatus->setWordWrap(true);
    layout->addWidget(m_wifiStatus);

    auto *fields = new QWidget(content);
    QFormLayout *form = formLayout(fields);
    m_server = selectableLabel(fields);
    form->addRow(QStringLiteral("Servidor"), m_server);
    m_alsoLabel = plainLabel(QStringLiteral("También"), fields);
    m_also = selectableLabel(fields);
    setTextColor(m_also, secondaryTextColor(m_also));
    form->addRow(m_alsoLabel, m_also);
    m_port = new PortField(fields);
    m_port->setObjectName(QStringLiteral("cameraPort"));
    // The edit goes straight to the hub. A sync() that follows does not write the number back
    // while the field has the focus, so the cursor and the text stay as the user left them.
    connect(m_port, &PortField::portEdited, this, [this](qint64 port) { m_hub.setPort(port); });
    form->addRow(QStringLiteral("Puerto"), row(fields, { m_port, m_port->messageLabel() }));
    m_user = selectableLabel(fields);
    // The user name comes from a static function and is set once here; sync() does not refresh it.
    m_user->setText(CameraHub::user());
    form->addRow(QStringLiteral("Usuario"), m_user);
    m_password = selectableLabel(fields);
    m_password->setObjectName(QStringLiteral("cameraPassword"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed-width font brings its own size, so the label's size is copied to match
    // the neighbouring rows. This relies on a font measured in points, since pointSizeF() returns
    // -1 for one set in pixels.
    mono.setPointSizeF(m_password->font().pointSizeF());
    m_password->setFont(mono);
    m_otherPassword = new QPushButton(QStringLiteral("Otra"), fields);
    connect(m_otherPassword, &QPushButton::clicked, this, [this] { m_hub.newPassword(); });
    form->addRow(QStringLiteral("Contraseña"), row(fields, { m_password, m_otherPassword }));
    m_renewed = new QWidget(fields);
    auto *renewed = new QHBoxLayout(m_renewed);
    renewed->setContentsMargins(0, 0, 0, 0);
    renewed->setSpacing(6);
    renewed->addWidget(
        symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), orange(), 14, m_renewed), 0,
        Qt::AlignTop);
    QLabel *warning = plainLabel(QStringLiteral("Por seguridad, la contraseña es nueva y más "
                                                "larga: ponla otra vez en el menú FTP de la "
                                                "cámara."),
        m_renewed);
    warning->setWordWrap(true);
    setTextColor(warning, orange());
    renewed->addWidget(warning, 1);
    // Added without a label, the warning spans both columns. sync() shows it only while the hub
    // reports a renewed password.
    form->addRow(m_renewed);
    form->addRow(QStringLiteral("Modo pasivo"),
        plainLabel(QStringLiteral("Sí (también funciona sin él)"), fields));
    layout->addWidget(fields);
    // No system dialog asks here whether the application may accept connections: a firewall,
    // when there is one, is opened by the user.
    layout->addWidget(new Hint(
        QStringLiteral("Pon estos datos en el menú FTP de la cámara (Red › FTP), con la cámara y "
                       "el ordenador en la misma wifi. Si el ordenador tiene un cortafuegos, deja "
                       "pasar ese puerto. Por seguridad, Kavlo solo atiende a equipos de tu red, "
                       "bloquea a quien falle la contraseña y nunca borra ni sustituye nada: si "
                       "llega un nombre que ya existe, lo guarda como «nombre-2»."),
        content));
    return new SSection(
        QStringLiteral("Por wifi (FTP de la cámara)"), QStringLiteral("wifi"), content, this);
}

QWidget *CameraSheet::makeArrivalSection()
{
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *fields = new QWidget(content);
    QFormLayout *form = formLayout(fields);
    m_picker = new QComboBox(fields);
    m_picker->setObjectName(QStringLiteral("cameraAutoServer"));
    // activated is emitted for a choice by the user, not when sync() sets the index, so showing
    // the hub's server does not write it back. The entry "No enviar" carries no data: its invalid
    // variant becomes an empty optional, while the other entries yield their server's id.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_picker->itemData(index);
        m_hub.setAutoServer(id.isValid() ? std::optional<QUuid>(id.toUuid()) : std::nullopt);
    });
    form->addRow(QStringLiteral("Enviar solas por FTP a"), m_picker);
    layout->addWidget(fields);
    m_follow = new QCheckBox(QStringLiteral("Mostrar en grande la última que llega"), content);
    // Set before the connection below, so that loading the stored value does not write it again.
    // This option lives in the preferences, not in the hub, and sync() does not refresh it.
    m_follow->setChecked(Prefs::followNew(m_state.preferences()));
    connect(m_follow, &QCheckBox::toggled, this,
        [this](bool on) { m_state.preferences().setValue(QStringLiteral("followNew"), on); });
    layout->addWidget(m_follow);
    layout->addWidget(new Hint(
        QStringLiteral("El envío usa lo que tenga configurado ese servidor (JPG tal cual o ajuste "
                       "de exportación) y no repite las ya enviadas."),
        content));
    return new SSection(QStringLiteral("Al llegar"), QStringLiteral("paperplane"), content, this);
}

QWidget *CameraSheet::makeFooter()
{
    auto *footer = new QWidget(this);
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(14, 14, 14, 14);
    m_footer = secondaryLabel(QString(), footer);
    layout->addWidget(m_footer);
    layout->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Cerrar"), footer);
    DialogButtons::takesReturn(*m_close);
    // Accepting hides the dialog and this widget with it, which leads to hideEvent() and its save.
    // Nothing on this path turns reception off.
    connect(m_close, &QPushButton::clicked, &m_dialog, &QDialog::accept);
    layout->addWidget(m_close);
    return footer;
}

// Replaces the list read on construction. The order matters: sync() shows the first address as the
// server and the rest as alternatives.
void CameraSheet::setAddresses(const QStringList &addresses)
{
    m_addresses = addresses;
    sync();
}

void CameraSheet::chooseFolder()
{
    // While a panel is on screen, another request does nothing, so two panels cannot compete for
    // the destination.
    if (m_panel && m_panel->isVisible())
        return;
    m_panel = new QFileDialog(this,
        QStringLiteral("Carpeta donde se guardan las imágenes que "
                       "llegan de la cámara"));
    // finished is emitted on cancelling too, so each panel is disposed of however it closes. The
    // deletion waits for the event loop, which lets the other handlers of the same closing still
    // use the panel.
    connect(m_panel, &QDialog::finished, m_panel, &QObject::deleteLater);
    m_panel->setFileMode(QFileDialog::Directory);
    m_panel->setOption(QFileDialog::ShowDirsOnly, true);
    m_panel->setLabelText(QFileDialog::Accept, QStringLiteral("Elegir"));
    if (m_hub.destination())
        m_panel->setDirectory(*m_hub.destination());
    connect(m_panel, &QFileDialog::fileSelected, this, [this](const QString &folder) {
        if (folder.isEmpty())
            return;
        // The main window moves to the chosen folder as well. Once the destination and the open
        // folder agree, sync() has no reason to offer the button that opens it.
        m_hub.setDestination(folder);
        m_state.goToFolder(folder, false, false);
    });
    // open() returns at once, without waiting for an answer; the choice arrives later through
    // fileSelected, so the connections have to be made before it.
    m_panel->open();
}

void CameraSheet::fillServers()
{
    // Clearing and refilling move the current index, and these steps should not be announced as
    // choices. The blocker in sync() is nested in this one and, when it ends, restores the blocked
    // state it found.
    const QSignalBlocker blocker(m_picker);
    m_picker->clear();
    // Must stay at index 0, which sync() selects when no automatic server is set.
    m_picker->addItem(QStringLiteral("No enviar"));
    for (const UploadServer &server : m_store.servers())
        m_picker->addItem(server.name, server.id);
    // clear() lost the selection; sync() takes it again from the hub.
    sync();
}

// Calls no setter of the hub, which is why it can serve as the slot for the hub's signals without
// starting a loop. It may run at any time after construction of the sections, and repeating it
// does no more than write the same values again.
void CameraSheet::sync()
{
    const bool usb = m_hub.usbOn();
    const bool wifi = m_hub.wifiOn();
    m_counterBox->setVisible(m_hub.received() > 0);
    m_counter->setText(QString::number(m_hub.received()) + QStringLiteral(" recibidas"));
    m_lastName->setVisible(m_hub.lastName().has_value());
    m_lastName->setText(m_hub.lastName().value_or(QString()));

    const std::optional<QString> &destination = m_hub.destination();
    if (destination) {
        m_folderName->setText(Workspace::displayName(*destination));
        // The colour is set in both branches because the orange of the "Ninguna" state would
        // otherwise remain after a folder is chosen.
        setTextColor(m_folderName, palette().color(QPalette::WindowText));
    } else {
        m_folderName->setText(QStringLiteral("Ninguna"));
        setTextColor(m_folderName, orange());
    }
    // The destination can be changed here only while both receptions are off, so a running one
    // keeps its folder.
    m_choose->setEnabled(!usb && !wifi);
    // Also shown when a destination exists but no folder is open, since sameFolder() is false for
    // a missing path.
    m_openFolder->setVisible(destination && !sameFolder(destination, m_state.folder()));

    {
        // Showing the hub's state must not pass for an action of the user, so both switches stay
        // silent until the end of this block.
        const QSignalBlocker usbBlocker(m_usbSwitch);
        m_usbSwitch->setChecked(usb);
        const QSignalBlocker wifiBlocker(m_wifiSwitch);
        m_wifiSwitch->setChecked(wifi);
    }
    m_usbStatus->setText(m_hub.usbStatus());
    // A hidden label takes no room, whereas a visible empty one would leave a gap between the
    // switch and the hint.
    m_usbStatus->setVisible(!m_hub.usbStatus().isEmpty());
    m_wifiStatus->setText(m_hub.wifiStatus());
    m_wifiStatus->setVisible(!m_hub.wifiStatus().isEmpty());

    m_server->setText(m_addresses.isEmpty() ? QStringLiteral("Sin red") : m_addresses.first());
    const bool also = m_addresses.size() >= 2;
    m_alsoLabel->setVisible(also);
    m_also->setVisible(also);
    // With the addresses a, b and c, the server row shows a and this one "b · c"; with a single
    // address the whole row is hidden.
    m_also->setText(also ? m_addresses.mid(1).join(QStringLiteral(" · ")) : QString());
    // An image arriving while the user types also ends up here; without this test, its sync()
    // could replace a half-typed port with the hub's number.
    if (!m_port->hasFocus())
        m_port->setPort(m_hub.port());
    // The port and the password button are locked by Wi-Fi reception alone; with only the cable
    // on, they can still be changed.
    m_port->setEnabled(!wifi);
    m_password->setText(m_hub.password());
    m_otherPassword->setEnabled(!wifi);
    m_renewed->setVisible(m_hub.passwordRenewed());

    {
        const QSignalBlocker blocker(m_picker);
        // With servers A and B listed and B chosen, findData() gives 2, as "No enviar" occupies 0.
        // For an id that is not in the list it gives -1, and the picker shows no entry as current.
        m_picker->setCurrentIndex(m_hub.autoServer() ? m_picker->findData(*m_hub.autoServer()) : 0);
    }

    m_footer->setText(usb || wifi
            ? QStringLiteral("Puedes cerrar esta ventana: Kavlo sigue recibiendo.")
            : QStringLiteral("Activa el cable o la wifi para empezar."));
}

// Runs whichever way the window goes away, with the close button or with Escape, so the hub is
// asked to save in both cases.
void CameraSheet::hideEvent(QHideEvent *event)
{
    m_hub.saveSettings();
    QWidget::hideEvent(event);
}
