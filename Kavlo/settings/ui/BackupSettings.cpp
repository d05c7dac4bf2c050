/*
 * Builds the backup pane and keeps it in step with the backup centre and the preferences. The
 * checkboxes write straight to the preferences, the buttons start runs in the centre or open a
 * file dialog, and change signals from both lead back to refresh(), which repaints the pane from
 * their current state. The list of copies takes a separate path: refillCopies() reads the folder
 * on a worker thread, stores the result in m_copies and then calls refresh(). Callbacks given to
 * the centre and to the file manager hold a QPointer, because the pane may be destroyed before
 * they run.
 */
#include "settings/ui/BackupSettings.h"

#include "model/ThumbField.h"
#include "platform/colors/SystemColors.h"
#include "platform/paths/AppPaths.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"
#include "settings/BackupCenter.h"
#include "settings/Palette.h"
#include "views/common/BusySpinner.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/FormRows.h"
#include "views/common/Hint.h"
#include "views/common/LabelLook.h"
#include "views/common/PlainText.h"
#include "views/common/SSection.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

// The constructor's valueChanged handler recognises these keys by their shared "backup." prefix,
// so a key named without it would change in the store and leave the pane showing the old value.
// kLastAuto and kLastSize are read here but not written. kFolder is written by chooseFolder(),
// while the folder in use is read back through m_center.copiesFolder().
const QString kAuto = QStringLiteral("backup.auto");
const QString kPasswords = QStringLiteral("backup.passwords");
const QString kPeople = QStringLiteral("backup.people");
const QString kThumbs = QStringLiteral("backup.thumbs");
const QString kFolder = QStringLiteral("backup.folder");
const QString kLastAuto = QStringLiteral("backup.lastAuto");
const QString kLastSize = QStringLiteral("backup.lastSize");

// Plain text is forced because a QLabel otherwise guesses the format from its content, and text
// that looks like markup would be rendered as such instead of shown literally.
QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// An explanatory row: the symbol in its tint, then the title over the text.
QWidget *backupRow(const QString &icon, const QString &title, const QString &text,
    const QColor &tint, QLabel **textLabel = nullptr)
{
    // The row is created without a parent, so the caller has to put it in a layout that will own
    // it. The icon and both labels are children of the row and go with it.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(12);
    auto *symbol = new QLabel(row);
    symbol->setPixmap(
        Symbol::pixmap(icon, tint, SymbolDrawing::pixels(14), row->devicePixelRatioF()));
    // A fixed width for the icon column keeps the titles of stacked rows on the same left edge,
    // whatever the width of each symbol.
    symbol->setFixedWidth(22);
    symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setTextFormat(Qt::PlainText);
    // Starts from the label's own font, so that size and weight change while the family stays that
    // of the application.
    QFont bold = titleLabel->font();
    bold.setPointSizeF(13);
    bold.setWeight(QFont::DemiBold);
    titleLabel->setFont(bold);
    column->addWidget(titleLabel);
    auto *body = wrappedLabel(text, row);
    body->setFont(calloutFont(body->font()));
    setTextColor(body, secondaryTextColor());
    column->addWidget(body);
    layout->addLayout(column, 1);
    // Hands out the body label for rows whose text depends on a setting. The row still owns the
    // label, so the pointer is good for as long as the row exists.
    if (textLabel)
        *textLabel = body;
    return row;
}

} // namespace

// Builds the five sections from top to bottom, then connects the controls, then fills them with
// refresh(). That order matters: refresh() dereferences the labels, boxes and buttons made here
// without checking for null. The folder is not listed yet; that waits for the first showEvent().
// Both references are kept, so the centre and the preferences must outlive the pane.
BackupSettings::BackupSettings(BackupCenter &center, Preferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_center(center)
    , m_preferences(preferences)
{
    QVBoxLayout *column = scrolledColumn(this);
    QWidget *page = column->parentWidget();
    const QColor accent = Palette::accent();
    const QColor secondary = secondaryTextColor();

    // 1. What the backup is.
    QLabel *about = wrappedLabel(
        QStringLiteral(
            "Kavlo guarda en un solo archivo todo lo que has configurado. Si un día formateas el "
            "ordenador, cambias de ordenador o quieres tener lo mismo en el estudio y en el "
            "portátil, recuperas ese archivo y Kavlo queda exactamente como estaba."),
        nullptr);
    about->setObjectName(QStringLiteral("about"));
    about->setFont(calloutFont(about->font()));
    column->addWidget(new SSection(QStringLiteral("Copia de seguridad"),
        QStringLiteral("arrow.clockwise.icloud.fill"), about, page));

    // 2. What a copy holds.
    auto *holds = new QWidget;
    auto *holdsLayout = new QVBoxLayout(holds);
    holdsLayout->addWidget(backupRow(QStringLiteral("slider.horizontal.3"),
        QStringLiteral("Preferencias"),
        QStringLiteral("Todo lo de Ajustes, columnas, orden, filtros y atajos elegidos."), accent));
    holdsLayout->addWidget(backupRow(QStringLiteral("doc.text.fill"), QStringLiteral("Plantillas"),
        QStringLiteral(
            "IPTC, exportación, hoja de contactos, importación de tarjetas y búsquedas guardadas."),
        accent));
    // The servers, catalogue and people rows start with an empty body. Their label pointers are
    // kept because refresh() words them according to the password, thumbnail and people options.
    holdsLayout->addWidget(backupRow(QStringLiteral("server.rack"),
        QStringLiteral("Servidores FTP"), QString(), accent, &m_serversText));
    holdsLayout->addWidget(backupRow(QStringLiteral("externaldrive.fill"),
        QStringLiteral("Catálogo de discos"), QString(), accent, &m_catalogueText));
    holdsLayout->addWidget(backupRow(
        QStringLiteral("person.2"), QStringLiteral("Personas"), QString(), accent, &m_peopleText));
    holdsLayout->addWidget(
        backupRow(QStringLiteral("checkmark.seal.fill"), QStringLiteral("No hace falta copiar"),
            QStringLiteral(
                "Colores, estrellas, giros, recortes, IPTC y ubicación de cada imagen: van con las "
                "propias imágenes (.xmp o dentro del JPG)."),
            secondary));
    column->addWidget(new SSection(
        QStringLiteral("Qué se guarda"), QStringLiteral("shippingbox.fill"), holds, page));

    // 3. The daily copy.
    auto *automatic = new QWidget;
    auto *autoLayout = new QVBoxLayout(automatic);
    // Relies on the people row of the previous section having already set this pointer.
    m_peopleText->setObjectName(QStringLiteral("peopleText"));
    m_auto = new QCheckBox(QStringLiteral("Hacer una copia cada día"), automatic);
    autoLayout->addWidget(m_auto);
    auto *where = new QWidget;
    auto *whereLayout = new QHBoxLayout(where);
    whereLayout->setContentsMargins(0, 0, 0, 0);
    whereLayout->setSpacing(8);
    // One line, shortened in its middle so that both ends of a long folder name stay in sight.
    m_folder = new ElidedLabel(where, ElidedText::inMiddle);
    m_folder->setObjectName(QStringLiteral("folder"));
    whereLayout->addWidget(m_folder, 1);
    auto *change = new QPushButton(QStringLiteral("Cambiar…"), where);
    whereLayout->addWidget(change);
    autoLayout->addWidget(labelledRow(QStringLiteral("Dónde"), where, automatic));
    m_lastCopy = new QLabel(automatic);
    m_lastCopy->setObjectName(QStringLiteral("lastCopy"));
    setTextColor(m_lastCopy, secondaryTextColor());
    autoLayout->addWidget(labelledRow(QStringLiteral("Última copia"), m_lastCopy, automatic));
    m_kept = new QLabel(automatic);
    m_kept->setObjectName(QStringLiteral("kept"));
    setTextColor(m_kept, secondaryTextColor());
    autoLayout->addWidget(labelledRow(QStringLiteral("Guardadas"), m_kept, automatic));
    auto *buttons = new QHBoxLayout;
    m_copyNow = new QPushButton(QStringLiteral("Hacer copia ahora"), automatic);
    m_reveal = new QPushButton(QStringLiteral("Ver las copias"), automatic);
    m_copyNow->setObjectName(QStringLiteral("copyNow"));
    m_busy = new BusySpinner(16, automatic);
    m_busy->setObjectName(QStringLiteral("busy"));
    m_busy->setColor(secondaryTextColor());
    buttons->addWidget(m_copyNow);
    buttons->addWidget(m_reveal);
    buttons->addWidget(m_busy, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    autoLayout->addLayout(buttons);
    m_message = wrappedLabel(QString(), automatic);
    m_message->setObjectName(QStringLiteral("message"));
    setTextColor(m_message, secondaryTextColor());
    m_message->setFont(captionFont(m_message->font()));
    autoLayout->addWidget(m_message);
    autoLayout->addWidget(new Hint(
        QStringLiteral(
            "En una carpeta sincronizada o en otro disco la copia queda a salvo: aunque se "
            "estropee o formatees el ordenador, sigue ahí. Al abrir Kavlo por primera vez en un "
            "ordenador nuevo, si encuentra una copia te pregunta si quieres recuperarla."),
        automatic));
    column->addWidget(new SSection(QStringLiteral("Copia automática"),
        QStringLiteral("clock.arrow.circlepath"), automatic, page));

    // 4. By hand.
    auto *manual = new QWidget;
    auto *manualLayout = new QVBoxLayout(manual);
    // Save and restore sit in a widget of their own so that refresh() can disable the pair with
    // one call during a run, while the checkboxes below stay usable.
    m_manualButtons = new QWidget(manual);
    auto *manualButtons = new QHBoxLayout(m_manualButtons);
    manualButtons->setContentsMargins(0, 0, 0, 0);
    auto *save = new QPushButton(QStringLiteral("Guardar copia…"), m_manualButtons);
    auto *restore = new QPushButton(QStringLiteral("Recuperar copia…"), m_manualButtons);
    manualButtons->addWidget(save);
    manualButtons->addWidget(restore);
    manualButtons->addStretch(1);
    manualLayout->addWidget(m_manualButtons);
    m_passwords = new QCheckBox(
        QStringLiteral("Incluir las contraseñas de los servidores FTP (sin cifrar)"), manual);
    m_people = new QCheckBox(
        QStringLiteral("Incluir las personas (nombres y caras reconocidas)"), manual);
    m_thumbs = new QCheckBox(
        QStringLiteral("Incluir las miniaturas del catálogo (la copia ocupa bastante más)"),
        manual);
    m_people->setObjectName(QStringLiteral("people"));
    manualLayout->addWidget(m_passwords);
    manualLayout->addWidget(m_people);
    manualLayout->addWidget(m_thumbs);
    manualLayout->addWidget(new Hint(
        QStringLiteral(
            "Al recuperar, Kavlo guarda antes en la carpeta de las copias una copia de lo que "
            "tienes ahora (por si quieres volver atrás; sin carpeta elegida no la guarda), "
            "sustituye ajustes, plantillas y servidores y se reinicia. Si incluyes "
            "las contraseñas, van sin cifrar dentro del archivo: guárdalo solo en un sitio tuyo y "
            "nunca en una carpeta compartida. Las caras de las personas son datos biométricos: "
            "inclúyelas solo si la copia queda en un sitio tuyo."),
        manual));
    column->addWidget(new SSection(QStringLiteral("Guardar y recuperar a mano"),
        QStringLiteral("arrow.up.arrow.down.square.fill"), manual, page));

    // 5. When a copy is worth making.
    auto *when = new QWidget;
    auto *whenLayout = new QVBoxLayout(when);
    whenLayout->addWidget(backupRow(QStringLiteral("laptopcomputer.and.arrow.down"),
        QStringLiteral("Antes de formatear o cambiar de ordenador"),
        QStringLiteral("Es el caso importante: sin copia habría que volver a configurarlo todo."),
        accent));
    whenLayout->addWidget(backupRow(QStringLiteral("desktopcomputer"),
        QStringLiteral("Para tener lo mismo en dos ordenadores"),
        QStringLiteral("Guarda la copia en uno y recupérala en el otro."), accent));
    whenLayout->addWidget(backupRow(QStringLiteral("wand.and.stars"),
        QStringLiteral("Antes de cambiar muchas cosas a la vez"),
        QStringLiteral("Plantillas, servidores o ajustes: si no te convence, vuelves atrás."),
        accent));
    whenLayout->addWidget(backupRow(QStringLiteral("arrow.down.app.fill"),
        QStringLiteral("Al actualizar Kavlo no hace falta"),
        QStringLiteral("Sustituir la app no borra nada: todo se queda en el ordenador."),
        secondary));
    whenLayout->addWidget(backupRow(QStringLiteral("clock.fill"),
        QStringLiteral("Con la copia de seguridad del sistema ya estás cubierto"),
        QStringLiteral(
            "Si restauras el ordenador desde la copia de seguridad del sistema, Kavlo vuelve tal "
            "cual. La copia de Kavlo es además, y no depende de un disco."),
        secondary));
    column->addWidget(new SSection(QStringLiteral("Cuándo conviene hacer copia"),
        QStringLiteral("lightbulb.fill"), when, page));
    column->addStretch(1);

    // Ties a box to its preference key. The toggled signal fires for changes made by code as well
    // as by the user, which is why refresh() has to block signals when it sets a box.
    const auto bindToggle = [this](QCheckBox *box, const QString &key) {
        connect(box, &QCheckBox::toggled, this,
            [this, key](bool on) { m_preferences.setValue(key, on); });
    };
    bindToggle(m_auto, kAuto);
    bindToggle(m_passwords, kPasswords);
    bindToggle(m_people, kPeople);
    bindToggle(m_thumbs, kThumbs);
    connect(change, &QPushButton::clicked, this, &BackupSettings::chooseFolder);
    connect(save, &QPushButton::clicked, this, &BackupSettings::saveCopy);
    connect(restore, &QPushButton::clicked, this, &BackupSettings::restoreCopy);
    connect(m_reveal, &QPushButton::clicked, this, &BackupSettings::revealCopies);
    connect(m_copyNow, &QPushButton::clicked, this, [this] {
        // The callback may arrive after the settings window has closed, and the QPointer is null
        // by then. The result is ignored on purpose of the listing: the folder is read again after
        // a failed run as well as after a good one.
        QPointer<BackupSettings> self(this);
        m_center.makeCopy(QString(), [self](bool) {
            if (self)
                self->refillCopies();
        });
    });
    // Covers changes made outside this pane too, such as a new time or size for the last automatic
    // copy. For example, "backup.lastSize" triggers a refresh and "confirmTrash" does not.
    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key.startsWith(QLatin1String("backup.")))
            refresh();
    });
    connect(&m_center, &BackupCenter::workingChanged, this, &BackupSettings::refresh);
    connect(&m_center, &BackupCenter::lastMessageChanged, this, [this] {
        // Must come before refresh(), which would otherwise print the old file manager failure
        // beneath a message about a different run.
        m_revealFailure.clear();
        refresh();
    });
    refresh();
}

// Qt also sends a show event when a minimised window comes back, so the folder is read again then,
// and copies added or deleted in the meantime are picked up.
void BackupSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refillCopies();
}

// Starts a listing and returns at once; m_copies keeps its old content until the result arrives on
// the main thread. With no folder set the listing still runs, with an empty path, so the end of
// the job replaces m_copies and emits copiesRefilled() in that case too.
void BackupSettings::refillCopies()
{
    const std::optional<QString> folder = m_center.copiesFolder();
    // Numbers the requests so that the latest one wins. If listing 1 reads a slow disk and the
    // user picks another folder, listing 2 starts; when 1 finishes, 1 differs from m_listing,
    // which is 2, and its result is dropped. Without this the old folder's copies could overwrite
    // the new ones.
    const quint64 listing = ++m_listing;
    // As a child of the pane the watcher dies with it, so a job that ends later has nobody left to
    // call.
    auto *watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, listing] {
        // Comes before the check so that the watcher of an outdated listing is freed as well. It
        // is deferred because the watcher is still emitting its signal at this point.
        watcher->deleteLater();
        if (listing != m_listing)
            return; // a later listing is on its way
        m_copies = watcher->result();
        refresh();
        Q_EMIT copiesRefilled();
    });
    // The worker captures its own copy of the path and calls a static function, so it never
    // touches the pane from another thread. The watcher's signal was connected before setFuture(),
    // so that even a very quick job cannot finish unnoticed.
    const QString path = folder.value_or(QString());
    watcher->setFuture(QtConcurrent::run([path] { return BackupCenter::listCopies(path); }));
}

// Repaints every changing part of the pane from the preferences, the centre, m_copies and
// m_revealFailure. It writes no preference and reads no folder, so it can be called after any
// change; a different folder needs refillCopies() as well.
void BackupSettings::refresh()
{
    const auto setChecked = [](QCheckBox *box, bool on) {
        // Without the blocker, setting a box would emit toggled and store the value. On a fresh
        // installation, merely opening the pane would then write the default for people, true, as
        // if the user had chosen it.
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    };
    // The defaults for keys not yet stored are decided here: the daily copy and people are on,
    // passwords and thumbnails are off. The three local values feed both the boxes and the
    // descriptions in the second section, so the two cannot disagree.
    const bool passwords = m_preferences.boolValue(kPasswords).value_or(false);
    const bool people = m_preferences.boolValue(kPeople).value_or(true);
    const bool thumbs = m_preferences.boolValue(kThumbs).value_or(false);
    setChecked(m_auto, m_preferences.boolValue(kAuto).value_or(true));
    setChecked(m_passwords, passwords);
    setChecked(m_people, people);
    setChecked(m_thumbs, thumbs);
    m_serversText->setText(passwords
            ? QStringLiteral("Con sus contraseñas (sin cifrar dentro del archivo).")
            : QStringLiteral("Sin contraseñas: al recuperar, se escriben una vez y se "
                             "guardan en el llavero."));
    m_catalogueText->setText(thumbs
            ? QStringLiteral("Con las miniaturas.")
            : QStringLiteral("Sin las miniaturas (se vuelven a crear al catalogar el disco)."));
    m_peopleText->setText(people ? QStringLiteral("Los nombres y las caras que Kavlo ya reconoce.")
                                 : QStringLiteral("No se guardan."));

    const bool hasFolder = m_center.copiesFolder().has_value();
    m_folder->setText(m_center.folderDescription());
    // Orange marks that no folder is set. The normal colour is taken from the pane's palette and
    // not from the label's, since the label's may still hold the orange of an earlier refresh.
    QPalette folderPalette = m_folder->palette();
    folderPalette.setColor(QPalette::WindowText,
        hasFolder ? palette().color(QPalette::WindowText) : SystemColors::orange());
    m_folder->setPalette(folderPalette);
    if (const std::optional<QString> folder = m_center.copiesFolder())
        m_folder->setToolTip(PlainText::toolTip(*folder));

    // The time is stored as seconds since the epoch with a fraction, and Qt wants milliseconds:
    // 1700000000.5 becomes 1700000000500. A missing value counts as 0 and shows that there is no
    // copy yet.
    const double lastAuto = m_preferences.doubleValue(kLastAuto).value_or(0);
    if (lastAuto > 0) {
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(lastAuto * 1000));
        m_lastCopy->setText(BackupCenter::dateText(when) + QStringLiteral(" · ")
            + ThumbFields::fileSizeText(m_preferences.integer(kLastSize).value_or(0)));
    } else {
        m_lastCopy->setText(QStringLiteral("Aún ninguna"));
    }
    // The first number comes from the last finished listing, so it reads 0 until the pane has been
    // shown and may lag briefly behind the folder.
    m_kept->setText(
        QStringLiteral("%1 de %2 (se borran las más antiguas)")
            .arg(QString::number(m_copies.size()), QString::number(BackupCenter::keptCopies)));

    // A new copy needs a folder and an idle centre. Viewing the copies needs just the folder, so
    // it stays possible during a run. Saving and restoring by hand need no folder, but must wait
    // for the current run to end.
    const bool working = m_center.isWorking();
    m_copyNow->setEnabled(!working && hasFolder);
    m_reveal->setEnabled(hasFolder);
    m_busy->setVisible(working);
    m_manualButtons->setEnabled(!working);
    // What the last copy did comes first; that its file cannot be shown only follows it (the
    // copy was made all the same).
    QStringList lines;
    // Empty entries are skipped so that a lone failure does not start with a blank line. When both
    // are empty the label is hidden and takes no space in the layout.
    for (const QString &line : { m_center.lastMessage(), m_revealFailure }) {
        if (!line.isEmpty())
            lines.append(line);
    }
    const QString message = lines.join(QLatin1Char('\n'));
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

// The dialog is opened without blocking and deletes itself on closing, so the choice arrives later
// through the signal. Cancelling emits nothing and leaves the folder as it was.
void BackupSettings::chooseFolder()
{
    auto *dialog
        = new QFileDialog(window(), QStringLiteral("Carpeta para las copias automáticas de Kavlo"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Elegir"));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &folder) {
        if (folder.isEmpty())
            return;
        // cleanPath() brings the path to one form before it is stored: "/a//b/../c" becomes
        // "/a/c". The listing is started after the write, since refillCopies() asks the centre for
        // the folder and would otherwise get the previous one.
        m_preferences.setValue(kFolder, QDir::cleanPath(folder));
        refillCopies();
    });
    dialog->open();
}

// Asks for a file, has the centre write the copy there and, if that succeeds, shows it in the file
// manager. After a failure nothing is revealed; the text under the buttons comes from the centre's
// last message.
void BackupSettings::saveCopy()
{
    auto *dialog = new QFileDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QStringLiteral("Archivo zip (*.zip)"));
    // A name typed without an extension gets this one: "estudio" is returned as "estudio.zip".
    dialog->setDefaultSuffix(QStringLiteral("zip"));
    dialog->setDirectory(AppPaths::saveFolder());
    dialog->selectFile(BackupCenter::copyName(QDateTime::currentDateTime()));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &file) {
        if (file.isEmpty())
            return;
        // Two waits lie between the click and the reveal, the dialog and the copy itself. The file
        // name is captured by value because the signal's argument does not outlive this handler.
        QPointer<BackupSettings> self(this);
        m_center.makeCopy(file, [self, file](bool ok) {
            if (ok && self)
                self->reveal(file);
        });
    });
    dialog->open();
}

// Only picks the file; the centre does the restoring. The dialog starts in the folder of the
// copies when there is one, and otherwise wherever Qt opens it.
void BackupSettings::restoreCopy()
{
    auto *dialog = new QFileDialog(
        window(), QStringLiteral("Elige una copia de Kavlo («Kavlo copia … .zip»)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Archivo zip (*.zip)"));
    if (const std::optional<QString> folder = m_center.copiesFolder())
        dialog->setDirectory(*folder);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &file) {
        if (!file.isEmpty())
            m_center.restore(file, true);
    });
    dialog->open();
}

void BackupSettings::revealCopies()
{
    const std::optional<QString> folder = m_center.copiesFolder();
    if (!folder)
        return;
    // The folder may have been chosen but not created yet, or deleted since, and the file manager
    // needs something that exists.
    QDir().mkpath(*folder);
    // The list is ordered newest first, so its first entry is the latest copy. With no copies
    // listed, the folder itself is shown.
    reveal(m_copies.isEmpty() ? *folder : m_copies.first());
}

void BackupSettings::reveal(const QString &path)
{
    QPointer<BackupSettings> self(this);
    Workspace::shared().revealFiles({ path }, [self](Workspace::Reveal route) {
        if (!self)
            return;
        // A route other than failed stores an empty text, so a later success removes the line left
        // by an earlier failure.
        self->m_revealFailure
            = route == Workspace::Reveal::failed ? Workspace::revealFailedMessage() : QString();
        self->refresh();
    });
}
