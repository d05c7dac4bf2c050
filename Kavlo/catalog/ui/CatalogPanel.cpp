/*
 * Builds the panel that lists the catalogued disks and lets the user update, add, remove and
 * search them, as a sheet of fixed size or embedded in the settings. The constructor makes the
 * lasting widgets once; rebuild then redraws the progress row, the disk rows and the add menu from
 * two cached lists and the state's progress. A progress change leads to rebuild alone, while a
 * raised catalogue version leads to reload, which fetches both lists anew and then rebuilds.
 * Buttons act through CatalogControl, and the results come back through the state's signals.
 */
#include "catalog/ui/CatalogPanel.h"

#include "catalog/CatalogControl.h"
#include "catalog/CatalogState.h"
#include "model/BackgroundTask.h"
#include "model/CoreState.h"
#include "model/DateFormatter.h"
#include "model/GroupedNumber.h"
#include "model/ThumbField.h"
#include "platform/colors/SystemColors.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"
#include "search/SearchScope.h"
#include "search/SearchState.h"
#include "settings/Palette.h"
#include "views/common/Accent.h"
#include "views/common/Divider.h"
#include "views/common/ElidedLabel.h"
#include "views/common/HelpButton.h"
#include "views/common/LabelLook.h"
#include "views/common/PlainText.h"
#include "views/common/SettingsHeader.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// autoUpdateCatalog reads the preference under this same text; if the two differed, the checkbox
// would no longer govern the update of a connected disk.
const QString kAutoUpdateKey = QStringLiteral("catalogAutoUpdate");

// The system orange of warnings.
QColor warningColor()
{
    return SystemColors::orange();
}

// A bare declaration without selector or closing semicolon, so a caller can append more, as the
// row for an empty list does with its padding.
QString secondaryStyle()
{
    return QStringLiteral("color: rgba(255,255,255,140)");
}

} // namespace

// Without a parent of its own the panel becomes a child of the dialog, which then owns it.
CatalogPanel::CatalogPanel(CoreState &state, bool embedded, QDialog *dialog, QWidget *parent)
    : QWidget(parent ? parent : dialog)
    , m_state(state)
    , m_embedded(embedded)
    , m_dialog(dialog)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(14);
    const int margin = embedded ? 24 : 22;
    column->setContentsMargins(margin, margin, margin, margin);
    // Only the sheet fixes its size; embedded, the panel follows the space the settings give it.
    if (!embedded)
        setFixedSize(760, 600);

    // 1. Header: the settings pane shows the settings header alone; the sheet its own row with
    // the help button and "Cerrar".
    const QString titleText = QStringLiteral("Catálogo de discos");
    const QString symbol = QStringLiteral("externaldrive.fill.badge.magnifyingglass");
    if (embedded) {
        column->addWidget(new SettingsHeader(titleText, symbol, this));
    } else {
        auto *header = new QHBoxLayout;
        header->setSpacing(12);
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("headerSymbol"));
        icon->setPixmap(
            Symbol::pixmap(symbol, accentColor(), SymbolDrawing::pixels(24), devicePixelRatioF()));
        header->addWidget(icon);
        auto *title = new QLabel(titleText, this);
        QFont titleFont = title->font();
        titleFont.setPointSizeF(17);
        titleFont.setWeight(QFont::DemiBold);
        title->setFont(titleFont);
        header->addWidget(title);
        header->addStretch(1);
        m_help = new HelpButton(
            QStringLiteral("catalogo"), QStringLiteral("Ayuda de esta ventana"), this);
        header->addWidget(m_help);
        // The button rejects the dialog, so without one it is left out. Its shortcut is the
        // platform's cancel key, Escape.
        if (dialog) {
            auto *close = new QPushButton(QStringLiteral("Cerrar"), this);
            close->setShortcut(QKeySequence::Cancel);
            connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
            header->addWidget(close);
        }
        column->addLayout(header);
    }

    // 2. Explanation.
    QLabel *explanation = plainLabel(
        QStringLiteral(
            "Kavlo guarda un índice ligero de cada disco (datos de las imágenes, color, estrellas "
            "y "
            "una miniatura). Así la búsqueda avanzada encuentra imágenes aunque el disco no esté "
            "conectado y te dice en qué disco y carpeta están."),
        this);
    explanation->setWordWrap(true);
    explanation->setStyleSheet(secondaryStyle());
    explanation->setFont(calloutFont(explanation->font()));
    column->addWidget(explanation);

    // 3. Progress row.
    m_progressRow = new QFrame(this);
    m_progressRow->setObjectName(QStringLiteral("catalogProgress"));
    QColor wash = accentColor();
    wash.setAlphaF(0.12f);
    // The selector by object name keeps the wash and the rounded corners on this frame; a bare
    // declaration would pass down to the bar, the label and the button. HexArgb keeps the alpha,
    // which the default colour name would drop, leaving a solid background.
    m_progressRow->setStyleSheet(
        QStringLiteral("#catalogProgress { background: %1; border-radius: 10px }")
            .arg(wash.name(QColor::HexArgb)));
    auto *progress = new QHBoxLayout(m_progressRow);
    progress->setSpacing(12);
    progress->setContentsMargins(12, 12, 12, 12);
    m_progressBar = new QProgressBar(m_progressRow);
    m_progressBar->setFixedWidth(220);
    m_progressBar->setTextVisible(false);
    progress->addWidget(m_progressBar);
    // One line: a long volume name shortens it rather than pushing "Detener" out of the row.
    m_progressLabel = new ElidedLabel(m_progressRow);
    m_progressLabel->setFont(calloutFont(m_progressLabel->font()));
    progress->addWidget(m_progressLabel);
    progress->addStretch(1);
    auto *stop = new QPushButton(QStringLiteral("Detener"), m_progressRow);
    // cancelCatalog clears the token and the progress at once, so the row goes away without
    // waiting for the background task to return.
    connect(stop, &QPushButton::clicked, this,
        [this] { CatalogControl::cancelCatalog(m_state.app()); });
    progress->addWidget(stop);
    column->addWidget(m_progressRow);

    // 4. Volume list.
    m_listBox = new QFrame(this);
    m_listBox->setObjectName(QStringLiteral("catalogList"));
    m_listBox->setStyleSheet(
        QStringLiteral("#catalogList { background: rgba(255,255,255,10); border-radius: 10px }"));
    m_rows = new QVBoxLayout(m_listBox);
    m_rows->setSpacing(0);
    m_rows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_listBox);

    // 5. Actions.
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_add = new QToolButton(this);
    m_add->setText(QStringLiteral("Añadir un disco al catálogo"));
    m_add->setIcon(Symbol::icon(QStringLiteral("plus.circle.fill"), accentColor(), 16));
    m_add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_add->setPopupMode(QToolButton::InstantPopup);
    // The menu starts empty: rebuild clears and refills it, so its entries follow the mounted and
    // catalogued lists. With InstantPopup a click opens it, and the button has no action of its
    // own.
    m_add->setMenu(new QMenu(m_add));
    actions->addWidget(m_add);
    actions->addStretch(1);
    m_search = new QPushButton(
        Symbol::icon(QStringLiteral("magnifyingglass"), palette().text().color(), 14),
        QStringLiteral("Buscar en el catálogo…"), this);
    connect(m_search, &QPushButton::clicked, this, &CatalogPanel::searchInCatalog);
    actions->addWidget(m_search);
    column->addLayout(actions);
    // Why a disk chosen to be added was not: said under the menu it was chosen from.
    m_notice = plainLabel(QString(), this);
    m_notice->setObjectName(QStringLiteral("catalogNotice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color: %1").arg(warningColor().name()));
    // Stays hidden until catalogueFolder meets a disk without an identifier; the next disk it
    // accepts hides it again.
    m_notice->hide();
    column->addWidget(m_notice);

    // 6, 7.
    m_autoUpdate
        = new QCheckBox(QStringLiteral("Poner al día el catálogo de un disco al conectarlo"), this);
    // Shows the stored value without writing it back: the blocker holds the toggled signal, which
    // would otherwise set the preference again. A preference never set shows as off, which agrees
    // with autoUpdateCatalog, where anything but true means no update.
    const auto showAutoUpdate = [this] {
        const QSignalBlocker blocker(m_autoUpdate);
        m_autoUpdate->setChecked(m_state.preferences().boolValue(kAutoUpdateKey).value_or(false));
    };
    showAutoUpdate();
    connect(m_autoUpdate, &QCheckBox::toggled, this,
        [this](bool on) { m_state.preferences().setValue(kAutoUpdateKey, on); });
    // The other copy of the panel (sheet or settings pane) and a restored backup change it too.
    connect(&m_state.preferences(), &Preferences::valueChanged, this,
        [showAutoUpdate](const QString &key) {
            if (key == kAutoUpdateKey)
                showAutoUpdate();
        });
    column->addWidget(m_autoUpdate);
    QLabel *caption = plainLabel(QStringLiteral("Se cataloga el disco entero (sin las carpetas del "
                                                "sistema). La primera vez tarda; después "
                                                "solo se leen las imágenes nuevas o cambiadas. Las "
                                                "miniaturas ocupan unos 4 KB por imagen."),
        this);
    caption->setWordWrap(true);
    caption->setStyleSheet(secondaryStyle());
    caption->setFont(captionFont(caption->font()));
    column->addWidget(caption);
    // 8.
    column->addStretch(1);

    // Connected once all the widgets exist, because the slots use the rows, the add menu and the
    // search button. The first rebuild draws with empty lists, so the panel says there are no
    // disks until reload brings the summaries.
    connect(
        &m_state.catalog(), &CatalogState::catalogProgressChanged, this, &CatalogPanel::rebuild);
    connect(&m_state.catalog(), &CatalogState::catalogVersionChanged, this, &CatalogPanel::reload);
    rebuild();
    reload();
}

CatalogPanel::~CatalogPanel() = default;

// Disks are compared by identifier, not by name, so a new disk that shares its name with a
// catalogued one is still offered.
QList<MountedVolume> CatalogPanel::uncatalogued() const
{
    QList<MountedVolume> result;
    for (const MountedVolume &volume : m_volumes) {
        const bool listed = std::any_of(m_list.cbegin(), m_list.cend(),
            [&volume](const CatalogSummary &s) { return s.uuid == volume.uuid; });
        if (!listed)
            result.append(volume);
    }
    return result;
}

void CatalogPanel::reload()
{
    // The summaries are read in a pool task, and the second function receives them. It also takes
    // the mounted volumes at that moment and replaces both lists before rebuilding, so the rows
    // never pair new summaries with an old list of mounts.
    BackgroundTask::run(
        this, BackgroundTask::userInitiated(), [] { return Catalog::catalogSummaries(); },
        [this](const QList<CatalogSummary> &summaries) {
            m_list = summaries;
            m_volumes = Catalog::mountedVolumes();
            rebuild();
            Q_EMIT reloaded();
        });
}

// Holds one identifier at a time: pressing the trash of another row moves the question there, and
// an empty value withdraws it.
void CatalogPanel::setConfirmDelete(const std::optional<QString> &uuid)
{
    m_confirmDelete = uuid;
    rebuild();
}

void CatalogPanel::removeVolume(const QString &uuid)
{
    Catalog::deleteCatalog(uuid);
    // The cached list still holds the removed disk, so rebuild draws its row without the question;
    // the row goes when reload delivers the new summaries.
    m_confirmDelete.reset();
    rebuild();
    reload();
}

void CatalogPanel::searchInCatalog()
{
    // The scope is set before either path below opens the search.
    if (m_state.search().advancedScope() != SearchScope::catalog)
        m_state.search().setAdvancedScope(SearchScope::catalog);
    CoreState *state = &m_state;
    if (!m_embedded) {
        m_state.setActiveSheet(std::nullopt);
        // The timer is bound to the state rather than to the panel, so the search still opens if
        // the panel has gone with its sheet. The zero delay puts the opening in a later turn of
        // the event loop, after the active sheet has been cleared.
        QTimer::singleShot(0, state, [state] { state->search().openAdvancedSearch(); });
        return;
    }
    // From here on the local pointer is used instead of the member, because closing the settings
    // window may take the panel with it.
    if (QWidget *settings = window())
        settings->close();
    state->search().openAdvancedSearch();
}

void CatalogPanel::addFromFolder()
{
    // open() returns at once and the choice arrives through fileSelected, so the chooser lives on
    // the heap and deletes itself when closed. Cancelling emits no selection, and nothing starts.
    auto *chooser = new QFileDialog(this,
        QStringLiteral("Elige el disco (o cualquier carpeta suya): se cataloga el "
                       "disco entero"));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setLabelText(QFileDialog::Accept, QStringLiteral("Catalogar este disco"));
    connect(chooser, &QFileDialog::fileSelected, this, [this](const QString &folder) {
        if (!folder.isEmpty())
            catalogueFolder(folder);
    });
    chooser->open();
}

void CatalogPanel::catalogueFolder(const QString &folder)
{
    // A volume is kept under its identifier: one without it could not be told again once it is
    // connected anew, so the run would not start.
    if (!MountedVolume::forURL(folder, Catalog::volumeSources())) {
        // startCatalog makes the same lookup but returns in silence when it fails, so the reason
        // has to be given here.
        m_notice->setText(noIdentifierText(folder));
        m_notice->show();
        return;
    }
    m_notice->hide();
    // Any folder of the disk will do: startCatalog looks up its volume and runs over the volume's
    // own path.
    CatalogControl::startCatalog(m_state.app(), folder);
}

QString CatalogPanel::noIdentifierText(const QString &folder)
{
    return QStringLiteral("No se puede catalogar «") + Workspace::displayName(folder)
        + QStringLiteral("»: su disco no tiene identificador (UUID), y sin él Kavlo no sabría "
                         "reconocerlo cuando lo vuelvas a conectar.");
}

// Works from the cached lists, the pending question and the state's progress, and refreshes none
// of them, so callers change those first. It runs on each progress change, which means a row
// widget lasts only until the next call: keep no pointer to one.
void CatalogPanel::rebuild()
{
    const std::optional<CatalogProgress> &progress = m_state.catalog().catalogProgress();
    const bool running = progress.has_value();
    m_progressRow->setVisible(running);
    if (progress) {
        // A range from 0 to 0 turns the bar into a busy indicator, as at the start of a run, when
        // the total is still 0. With 50 done of 200, the range is 0 to 200 and the value 50.
        m_progressBar->setRange(
            0, progress->total > 0 ? int(std::max<qint64>(progress->total, 1)) : 0);
        m_progressBar->setValue(progress->total > 0 ? int(progress->done) : 0);
        m_progressLabel->setText(progressText(*progress));
    }

    // takeAt hands over the layout item alone; the widget belongs to the list box and would stay
    // visible there, so both are deleted. The labels and buttons of a row go with it as its
    // children.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_list.isEmpty()) {
        QLabel *empty = plainLabel(QStringLiteral("Aún no hay discos en el catálogo."), m_listBox);
        empty->setStyleSheet(secondaryStyle() + QStringLiteral("; padding: 14px"));
        m_rows->addWidget(empty);
    }
    for (const CatalogSummary &summary : std::as_const(m_list)) {
        // Stays empty for a catalogued disk that is not connected; the row then gets the muted
        // icon and no update button.
        std::optional<MountedVolume> mounted;
        for (const MountedVolume &volume : std::as_const(m_volumes)) {
            if (volume.uuid == summary.uuid) {
                mounted = volume;
                break;
            }
        }
        auto *row = new QWidget(m_listBox);
        row->setObjectName(summary.uuid);
        auto *layout = new QHBoxLayout(row);
        layout->setSpacing(12);
        layout->setContentsMargins(14, 10, 14, 10);
        auto *icon = new QLabel(row);
        icon->setObjectName(QStringLiteral("driveSymbol"));
        icon->setFixedWidth(30);
        icon->setPixmap(Symbol::pixmap(
            mounted ? QStringLiteral("externaldrive.fill") : QStringLiteral("externaldrive"),
            mounted ? accentColor() : Palette::accentMuted(), SymbolDrawing::pixels(20),
            devicePixelRatioF()));
        layout->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *name = plainLabel(summary.name, row, 13, QFont::DemiBold);
        texts->addWidget(name);
        QLabel *detail = plainLabel(rowDetailText(summary), row);
        detail->setStyleSheet(secondaryStyle());
        detail->setFont(captionFont(detail->font()));
        texts->addWidget(detail);
        layout->addLayout(texts);
        layout->addStretch(1);
        QLabel *connected = plainLabel(
            mounted ? QStringLiteral("Conectado") : QStringLiteral("No conectado"), row);
        QFont connectedFont = captionFont(connected->font());
        connectedFont.setWeight(QFont::Medium);
        connected->setFont(connectedFont);
        connected->setStyleSheet(
            mounted ? QStringLiteral("color: %1").arg(accentColor().name()) : secondaryStyle());
        layout->addWidget(connected);
        if (mounted) {
            auto *update = new QPushButton(QStringLiteral("Poner al día"), row);
            // Disabled during a run of whichever disk, since startCatalog takes one at a time and
            // answers a second request with a toast.
            update->setEnabled(!running);
            // Copied, because the handler is called long after this turn of the loop has ended and
            // the local volume is gone.
            const QString url = mounted->url;
            connect(update, &QPushButton::clicked, this,
                [this, url] { CatalogControl::startCatalog(m_state.app(), url); });
            layout->addWidget(update);
        }
        // The volume being catalogued cannot be removed: its run would write it back.
        const bool beingCatalogued = running && progress->name == summary.name;
        const QString uuid = summary.uuid;
        // An empty question equals no identifier, so every row then shows its trash button;
        // otherwise just the row asked about shows the two answers.
        if (m_confirmDelete == summary.uuid) {
            auto *remove = new QPushButton(QStringLiteral("Quitar del catálogo"), row);
            remove->setObjectName(QStringLiteral("remove"));
            // It removes for good: its title in the system red (greyed like any title while
            // it is disabled).
            QPalette destructive = remove->palette();
            for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
                destructive.setColor(group, QPalette::ButtonText, SystemColors::red());
            remove->setPalette(destructive);
            // Needed here as well as on the trash button: a run can start while the question is
            // open, and the rebuild it causes then disables the answer.
            remove->setEnabled(!beingCatalogued);
            connect(remove, &QPushButton::clicked, this, [this, uuid] { removeVolume(uuid); });
            layout->addWidget(remove);
            auto *no = new QPushButton(QStringLiteral("No"), row);
            no->setObjectName(QStringLiteral("keep"));
            connect(no, &QPushButton::clicked, this, [this] { setConfirmDelete(std::nullopt); });
            layout->addWidget(no);
        } else {
            auto *trash = new QToolButton(row);
            trash->setObjectName(QStringLiteral("trash"));
            trash->setAutoRaise(true);
            trash->setIcon(Symbol::icon(QStringLiteral("trash"), palette().text().color(), 16));
            trash->setToolTip(
                QStringLiteral("Quitar este disco del catálogo (no toca las imágenes)"));
            trash->setEnabled(!beingCatalogued);
            connect(trash, &QToolButton::clicked, this, [this, uuid] { setConfirmDelete(uuid); });
            layout->addWidget(trash);
        }
        m_rows->addWidget(row);
        // The dividers sit in the same layout as the rows, so the loop that empties it removes
        // them too.
        m_rows->addWidget(faintDivider(m_listBox));
    }

    QMenu *menu = m_add->menu();
    // Deletes the actions the menu owns along with their connections, so old entries cannot fire
    // or pile up.
    menu->clear();
    const QList<MountedVolume> free = uncatalogued();
    for (const MountedVolume &volume : free) {
        QAction *action = menu->addAction(PlainText::menuText(volume.name));
        const QString url = volume.url;
        // Goes through catalogueFolder, like the folder chooser, so an earlier notice is hidden
        // and a disk without an identifier is explained.
        connect(action, &QAction::triggered, this, [this, url] { catalogueFolder(url); });
    }
    if (!free.isEmpty())
        menu->addSeparator();
    // Offered even when no uncatalogued disk is listed above, so the menu is never empty.
    connect(menu->addAction(QStringLiteral("Elegir una carpeta o disco…")), &QAction::triggered,
        this, &CatalogPanel::addFromFolder);
    m_add->setEnabled(!running);
    // Depends on the list alone, so the catalogue can be searched while a run is under way.
    m_search->setEnabled(!m_list.isEmpty());
}

// The count depends on what is known. For a disk "Fotos" in phase "Empezando", 0 of 0 gives
// "Catalogando «Fotos»: empezando"; 50 of 200 adds " · 50 de 200"; 50 with a total of 0 adds just
// " · 50".
QString CatalogPanel::progressText(const CatalogProgress &progress)
{
    QString text = QStringLiteral("Catalogando «") + progress.name + QStringLiteral("»: ")
        + progress.phase.toLower();
    if (progress.total > 0)
        text += QStringLiteral(" · ") + groupedNumber(progress.done) + QStringLiteral(" de ")
            + groupedNumber(progress.total);
    else if (progress.done > 0)
        text += QStringLiteral(" · ") + groupedNumber(progress.done);
    return text;
}

QString CatalogPanel::rowDetailText(const CatalogSummary &summary)
{
    // A numeric date with its whole year and the time to the minute: "6/10/2026, 14:30" (Qt's
    // short format would cut the year to two digits).
    static const DateFormatter updated(
        QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("d/M/yyyy, H:mm"));
    // Only a count of exactly 1 takes the singular; 0 reads "imágenes". The formatter above is
    // static, so it is built on the first call and shared by later rows.
    return groupedNumber(summary.count)
        + (summary.count == 1 ? QStringLiteral(" imagen · al día el ")
                              : QStringLiteral(" imágenes · al día el "))
        + updated.string(summary.date) + QStringLiteral(" · ") + byteCount(summary.bytes);
}

QString CatalogPanel::byteCount(qint64 bytes)
{
    return ThumbFields::fileSizeText(bytes);
}
