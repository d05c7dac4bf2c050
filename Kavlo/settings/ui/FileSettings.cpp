/*
 * Builds the file handling pane and links it to three sources. The conflict policy and the two
 * checkboxes mirror the preferences in both directions, the count of recent destinations follows
 * FileOpsState, and the import history is cleared by a background task whose progress lives in
 * three flags of this class. Each source has its own refresh method, so a change in one does not
 * redraw the others.
 */
#include "settings/ui/FileSettings.h"

#include "fileops/FileOpsState.h"
#include "ingest/ImportHistory.h"
#include "model/BackgroundTask.h"
#include "model/CoreState.h"
#include "model/Prefs.h"
#include "navigation/Navigator.h"
#include "platform/colors/SystemColors.h"
#include "platform/prefs/Preferences.h"
#include "views/common/FormRows.h"
#include "views/common/Hint.h"
#include "views/common/SSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The first three keys double as the object names of their controls, so renaming one changes both
// the stored setting and the name by which the widget is found.
const QString kConflictPolicy = QStringLiteral("conflictPolicy");
const QString kConfirmTrash = QStringLiteral("confirmTrash");
const QString kOfferIngest = QStringLiteral("offerIngest");
const QString kRecentDestinations = QStringLiteral("recentDestinations");
const QString kFavoriteFolders = QStringLiteral("favoriteFolders");

// Gives each section a zero-margin column to fill through layout(). The widget has no parent until
// the section takes it.
QWidget *sectionContent()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    return content;
}

} // namespace

// Creates the controls first, then the connections, and calls the three refresh methods last, as
// they use the controls without null checks. `state` must outlive the pane, which keeps references
// to it and to its preferences.
FileSettings::FileSettings(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_preferences(state.preferences())
{
    QVBoxLayout *column = scrolledColumn(this);
    QWidget *page = column->parentWidget();

    // 1. Copying and moving.
    QWidget *transfer = sectionContent();
    m_conflictPolicy = new QComboBox;
    m_conflictPolicy->setObjectName(kConflictPolicy);
    // The second argument is the value that gets stored; the visible text can be reworded freely,
    // but changing the value would orphan choices already saved.
    m_conflictPolicy->addItem(QStringLiteral("Preguntar"), QStringLiteral("ask"));
    m_conflictPolicy->addItem(
        QStringLiteral("Mantener ambas (añade -1, -2…)"), QStringLiteral("keepBoth"));
    m_conflictPolicy->addItem(QStringLiteral("Omitir"), QStringLiteral("skip"));
    m_conflictPolicy->addItem(
        QStringLiteral("Reemplazar (la anterior va a la Papelera)"), QStringLiteral("replace"));
    transfer->layout()->addWidget(spreadRow(
        QStringLiteral("Si la imagen ya existe en el destino"), m_conflictPolicy, transfer));
    transfer->layout()->addWidget(new Hint(
        QStringLiteral("Cada imagen se copia o mueve con su pareja RAW+JPG y con sus marcas."),
        transfer));
    column->addWidget(new SSection(QStringLiteral("Copiar y mover"), std::nullopt, transfer, page));

    // 2. Importing.
    QWidget *import = sectionContent();
    m_offerIngest = new QCheckBox(
        QStringLiteral("Abrir «Importar» al conectar una tarjeta con imágenes"), import);
    m_offerIngest->setObjectName(kOfferIngest);
    import->layout()->addWidget(m_offerIngest);
    // Has no caption here because refreshHistory() sets it according to whether the history was
    // cleared.
    m_forgetHistory = new QPushButton;
    m_forgetHistory->setObjectName(QStringLiteral("forgetHistory"));
    import->layout()->addWidget(leadingRow(m_forgetHistory, import));
    m_historyError = new QLabel(QStringLiteral("No se pudo borrar el historial"), import);
    m_historyError->setObjectName(QStringLiteral("historyError"));
    m_historyError->setTextFormat(Qt::PlainText);
    QPalette errorPalette = m_historyError->palette();
    errorPalette.setColor(QPalette::WindowText, SystemColors::orange());
    m_historyError->setPalette(errorPalette);
    import->layout()->addWidget(m_historyError);
    import->layout()->addWidget(new Hint(
        QStringLiteral("La app recuerda qué imágenes ha importado para no copiarlas dos veces. "
                       "Olvidarlo permite volver a importar todo."),
        import));
    column->addWidget(new SSection(QStringLiteral("Importar"), std::nullopt, import, page));

    // 3. The Trash.
    QWidget *trash = sectionContent();
    m_confirmTrash
        = new QCheckBox(QStringLiteral("Pedir confirmación antes de mover a la Papelera"), trash);
    m_confirmTrash->setObjectName(kConfirmTrash);
    trash->layout()->addWidget(m_confirmTrash);
    column->addWidget(new SSection(QStringLiteral("Papelera"), std::nullopt, trash, page));

    // 4. Recent destinations.
    QWidget *destinations = sectionContent();
    m_destinationCount = new QLabel;
    m_destinationCount->setObjectName(QStringLiteral("destinationCount"));
    destinations->layout()->addWidget(
        spreadRow(QStringLiteral("Guardados"), m_destinationCount, destinations));
    m_clearDestinations = new QPushButton(QStringLiteral("Borrar la lista"));
    m_clearDestinations->setObjectName(QStringLiteral("clearDestinations"));
    destinations->layout()->addWidget(leadingRow(m_clearDestinations, destinations));
    column->addWidget(
        new SSection(QStringLiteral("Destinos recientes"), std::nullopt, destinations, page));

    // 5. The folder column's favourites.
    QWidget *favorites = sectionContent();
    auto *removeFavorites = new QPushButton(QStringLiteral("Quitar los favoritos añadidos"));
    removeFavorites->setObjectName(QStringLiteral("removeFavorites"));
    favorites->layout()->addWidget(leadingRow(removeFavorites, favorites));
    column->addWidget(new SSection(
        QStringLiteral("Favoritos de la columna de carpetas"), std::nullopt, favorites, page));
    column->addStretch(1);

    // Only the user's choices are written: setting a control from the store writes nothing.
    connect(m_conflictPolicy, &QComboBox::activated, this, [this](int index) {
        m_preferences.setValue(kConflictPolicy, m_conflictPolicy->itemData(index));
    });
    connect(m_offerIngest, &QCheckBox::toggled, this,
        [this](bool on) { m_preferences.setValue(kOfferIngest, on); });
    connect(m_confirmTrash, &QCheckBox::toggled, this,
        [this](bool on) { m_preferences.setValue(kConfirmTrash, on); });
    connect(m_forgetHistory, &QPushButton::clicked, this, &FileSettings::forgetImportHistory);
    connect(
        m_clearDestinations, &QPushButton::clicked, this, &FileSettings::clearRecentDestinations);
    connect(removeFavorites, &QPushButton::clicked, this, &FileSettings::removeAddedFavorites);
    // Keeps the controls right when one of these settings is changed elsewhere. The other keys are
    // ignored, since refresh() reads just these three.
    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == kConflictPolicy || key == kOfferIngest || key == kConfirmTrash)
            refresh();
    });
    connect(&m_state.fileOps(), &FileOpsState::recentDestinationsChanged, this,
        &FileSettings::refreshDestinations);
    refresh();
    refreshHistory();
    refreshDestinations();
}

void FileSettings::refresh()
{
    {
        const QSignalBlocker blocker(m_conflictPolicy);
        // Looks the stored value up among the item data: "skip" gives index 2, and nothing stored
        // falls back to "ask", index 0. A value that matches no item gives -1, which leaves the
        // box with no selection.
        m_conflictPolicy->setCurrentIndex(m_conflictPolicy->findData(
            m_preferences.string(kConflictPolicy).value_or(QStringLiteral("ask"))));
    }
    const auto setChecked = [](QCheckBox *box, bool on) {
        // Stops toggled from writing back the value just read, which would turn a default into a
        // stored choice.
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    };
    setChecked(m_offerIngest, Prefs::offerIngest(m_preferences));
    setChecked(m_confirmTrash, Prefs::confirmTrash(m_preferences));
}

// Derives the button and the error line from the three flags. Idle: enabled, no error. Running:
// disabled. Cleared: disabled with the new caption. Failed: enabled again with the error shown, so
// the user can retry.
void FileSettings::refreshHistory()
{
    m_forgetHistory->setText(m_historyCleared
            ? QStringLiteral("Historial borrado")
            : QStringLiteral("Olvidar las imágenes ya importadas"));
    m_forgetHistory->setEnabled(!m_historyCleared && !m_clearingHistory);
    m_historyError->setVisible(m_historyFailed);
}

void FileSettings::refreshDestinations()
{
    const qsizetype count = m_state.fileOps().recentDestinations().size();
    m_destinationCount->setText(QString::number(count));
    m_clearDestinations->setEnabled(count > 0);
}

// Moves the flags from idle to running to cleared or failed, refreshing the view at both steps.
// Once the history is cleared, further calls on this pane return at once.
void FileSettings::forgetImportHistory()
{
    if (m_historyCleared || m_clearingHistory)
        return;
    // Set before the task starts, so a second click during the run is turned away by the check
    // above. Resetting the failure flag hides the error of an earlier attempt while the new one
    // runs.
    m_clearingHistory = true;
    m_historyFailed = false;
    refreshHistory();
    BackgroundTask::run(
        this, BackgroundTask::userInitiated(), [] { return ImportHistory::clear(); },
        [this](bool cleared) {
            // The flags and the view are updated before the signal, so whoever receives it finds
            // the pane in its final state.
            m_clearingHistory = false;
            m_historyCleared = cleared;
            m_historyFailed = !cleared;
            refreshHistory();
            Q_EMIT importHistoryForgotten(cleared);
        });
}

// Empties both the list held in memory and the stored one; clearing just one would leave the two
// disagreeing. The count and the button are updated through recentDestinationsChanged, not here.
void FileSettings::clearRecentDestinations()
{
    m_state.fileOps().setRecentDestinations({});
    m_preferences.setValue(kRecentDestinations, QStringList());
}

void FileSettings::removeAddedFavorites()
{
    Navigator &navigator = m_state.navigator();
    // The stored list is emptied before the roots are rebuilt; a rebuild made first would run
    // while the old favourites were still stored.
    m_preferences.setValue(kFavoriteFolders, QStringList());
    navigator.rebuildRoots();
}
