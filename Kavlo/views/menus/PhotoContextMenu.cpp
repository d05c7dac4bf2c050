/*
 * Builds a photo's context menu and rebuilds it in place while it exists. make creates the menu
 * and runs fill, which works out the target photos, installs a watcher on them and adds the
 * entries; a change seen by the watcher queues another fill, which replaces both the entries and
 * the watcher. Entries capture the target list by value, so each acts on the photos the menu
 * showed when it was filled. The state must outlive the menu, because the refills refer to it.
 */
#include "views/menus/PhotoContextMenu.h"

#include "contactsheet/ContactSheetState.h"
#include "fileops/FileOpKind.h"
#include "fileops/FileOpsState.h"
#include "iptc/IPTCLibrary.h"
#include "iptc/IPTCState.h"
#include "iptc/IPTCTab.h"
#include "model/Appearance.h"
#include "model/AppState.h"
#include "model/CullingKeys.h"
#include "model/Photo.h"
#include "views/menus/SendToMenuContent.h"
#include "upload/UploadState.h"
#include "upload/UploadStore.h"
#include "views/common/PlainText.h"
#include "views/menus/DestinationMenuContent.h"
#include "views/menus/OpenWithMenuContent.h"

#include <QAction>
#include <QMenu>

#include <functional>
#include <utility>

namespace {

using PhotoList = PhotoContextMenu::PhotoList;

// An entry whose call runs once the menu has closed.
QAction *addCall(QMenu &menu, const QString &text, AppState &state, std::function<void()> call)
{
    QAction *action = menu.addAction(text);
    // The state is the context object, so the call is dropped if the state goes first. Being
    // queued, it also survives the deletion of its action by a refill: the posted call belongs to
    // the state, not to the menu.
    QObject::connect(action, &QAction::triggered, &state, std::move(call), Qt::QueuedConnection);
    return action;
}

void addRatings(QMenu &menu, AppState &state, const PhotoList &targets)
{
    // Zero stars needs words, since a string of no stars would leave an entry without text; 3
    // gives "★★★".
    for (int stars = 0; stars <= 5; ++stars) {
        const QString text
            = stars == 0 ? QStringLiteral("Sin estrellas") : QString(stars, QChar(0x2605));
        // With a list the rating is set as chosen: no toggle, no moving on.
        addCall(menu, text, state, [&state, stars, targets] { state.setRating(stars, targets); });
    }
}

void addColors(QMenu &menu, AppState &state, const PhotoList &targets)
{
    for (const ColorClass color : ColorClasses::allCases()) {
        const int number = ColorClasses::rawValue(color);
        // The number leads so that it matches the label's raw value: a label 2 named "Boda" reads
        // "2 · Boda". The name passes through menuText because it comes from the settings, not
        // from this code.
        const QString text = color == ColorClass::none
            ? QStringLiteral("0 · Quitar color")
            : QString::number(number) + QStringLiteral(" · ")
                + PlainText::menuText(Appearance::shared().labelName(number));
        addCall(menu, text, state, [&state, color, targets] { state.setColor(color, targets); });
    }
}

// A key hint as menus show it: the key the one key table binds, after two spaces.
QString withHint(const QString &text, const QString &keySymbols)
{
    return text + QStringLiteral("  (")
        + CullingKeys::keyText(CullingKeys::menuSequence(keySymbols)) + QLatin1Char(')');
}

} // namespace

PhotoList PhotoContextMenu::targets(const AppState &state, const std::shared_ptr<Photo> &photo)
{
    // A photo outside the selection leaves the selected ones out entirely: with five selected and
    // a sixth clicked, only the sixth is a target. A null photo gives an empty list.
    if (photo && state.selection().contains(photo->id()))
        return state.selectedPhotos();
    return photo ? PhotoList { photo } : PhotoList();
}

QString PhotoContextMenu::title(const PhotoList &targets, const Photo &photo)
{
    // The name is taken from the photo and not from the list, so both must describe the same
    // target when there is just one.
    if (targets.size() == 1)
        return photo.name();
    return QString::number(targets.size()) + QStringLiteral(" imágenes seleccionadas");
}

bool PhotoContextMenu::isClearable(const PhotoList &targets)
{
    // One marked photo is enough, and an empty list is not clearable.
    for (const std::shared_ptr<Photo> &target : targets) {
        if (target->colorClass() != ColorClass::none || target->rating() > 0)
            return true;
    }
    return false;
}

bool PhotoContextMenu::hasPairs(const PhotoList &targets)
{
    for (const std::shared_ptr<Photo> &target : targets) {
        if (target->files().size() >= 2)
            return true;
    }
    return false;
}

namespace {

// The object that holds the connections of one content of a menu.
const QString kWatchName = QStringLiteral("PhotoContextMenuWatch");

// Declared ahead because the two functions need each other: fill installs a watcher, and the
// watcher's refill calls fill.
void fill(QMenu &menu, AppState &state, const std::shared_ptr<Photo> &photo);

// While it is open the menu follows what it shows: the selection (and the visible photos it is
// taken from), the photo's name, and the marks and files of the photos it acts on. A burst of
// changes makes one new content, once the changes are done.
void watch(
    QMenu &menu, AppState &state, const std::shared_ptr<Photo> &photo, const PhotoList &chosen)
{
    // All the connections below use this object as context, so deleting it cuts them at once,
    // whatever the number of photos. As a child of the menu it also goes with the menu.
    auto *watcher = new QObject(&menu);
    watcher->setObjectName(kWatchName);
    // The flag is never set back: the fill it announces deletes this watcher, and the next watch
    // starts with a new flag. Rating 40 targets thus emits 40 signals but queues one fill.
    auto pending = std::make_shared<bool>(false);
    const auto refill = [&menu, &state, photo, pending] {
        if (std::exchange(*pending, true))
            return;
        // Queued also because fill deletes the watcher, which must not happen while one of its own
        // connections is being run. With the menu as context, the call is discarded if the menu is
        // destroyed first.
        QMetaObject::invokeMethod(
            &menu, [&menu, &state, photo] { fill(menu, state, photo); }, Qt::QueuedConnection);
    };
    QObject::connect(&state, &CoreState::selectionChanged, watcher, refill);
    QObject::connect(&state, &CoreState::visibleChanged, watcher, refill);
    QObject::connect(photo.get(), &Photo::nameChanged, watcher, refill);
    for (const std::shared_ptr<Photo> &target : chosen) {
        QObject::connect(target.get(), &Photo::colorClassChanged, watcher, refill);
        QObject::connect(target.get(), &Photo::ratingChanged, watcher, refill);
        QObject::connect(target.get(), &Photo::filesChanged, watcher, refill);
    }
}

void fill(QMenu &menu, AppState &state, const std::shared_ptr<Photo> &photo)
{
    using Menu = PhotoContextMenu;
    // A fresh content: the entries and submenus of the last one go.
    for (QMenu *old : menu.findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    // clear removes the menu's own actions but not its submenus, which are child objects; without
    // the loop above they would pile up with each refill.
    menu.clear();
    // On the first fill nothing is found, and deleting null does nothing. This has to come before
    // watch, which adds a new object under the same name.
    delete menu.findChild<QObject *>(kWatchName, Qt::FindDirectChildrenOnly);
    const PhotoList chosen = Menu::targets(state, photo);
    watch(menu, state, photo, chosen);
    AppState *s = &state;

    QAction *heading = menu.addAction(PlainText::menuText(Menu::title(chosen, *photo)));
    heading->setEnabled(false);
    menu.addSeparator();

    // The list is passed as a present optional, so these entries keep to the targets and do not
    // read the selection when chosen.
    DestinationMenuContent::attach(
        *menu.addMenu(QStringLiteral("Copiar a")), state, FileOpKind::copy, chosen);
    DestinationMenuContent::attach(
        *menu.addMenu(QStringLiteral("Mover a")), state, FileOpKind::move, chosen);
    OpenWithMenuContent::fill(*menu.addMenu(QStringLiteral("Abrir con")), state, chosen);
    SendToMenuContent::fill(menu.addMenu(QStringLiteral("Enviar a")), state, chosen);
    addCall(menu, QStringLiteral("Mostrar en el gestor de archivos"), state,
        [s, chosen] { s->fileOps().revealInFinder(chosen); });
    addCall(
        menu, QStringLiteral("Exportar…"), state, [s, chosen] { s->fileOps().openExport(chosen); });
    // Takes no photos from the menu, unlike its neighbours: the contact sheet is opened without a
    // list.
    addCall(menu, QStringLiteral("Hoja de contactos en PDF…"), state,
        [s] { s->contactSheet().openContactSheet(); });
    addCall(menu, QStringLiteral("Renombrar…"), state,
        [s, chosen] { s->fileOps().openRename(chosen); });
    addCall(menu, withHint(QStringLiteral("Datos IPTC…"), QStringLiteral("⌘e")), state,
        [s, chosen] { s->iptc().openIPTC(IPTCTab::photos, chosen); });

    QMenu *ftp = menu.addMenu(QStringLiteral("Enviar por FTP"));
    const QList<UploadServer> &servers = UploadStore::shared().servers();
    for (const UploadServer &server : servers) {
        // The server is copied into the call, so a later change to the store's list cannot leave
        // it pointing at a removed entry.
        addCall(*ftp, PlainText::menuText(server.name), state,
            [s, server, chosen] { s->upload().queueUpload(server, chosen); });
    }
    if (!servers.isEmpty())
        ftp->addSeparator();
    // Opens the upload sheet for the selection, whatever the menu's photos.
    addCall(
        *ftp, QStringLiteral("Configurar servidores…"), state, [s] { s->upload().openUpload(); });

    QMenu *templates = menu.addMenu(QStringLiteral("Aplicar plantilla IPTC"));
    for (const IPTCTemplate &iptcTemplate : IPTCLibrary::shared().templates()) {
        addCall(*templates, PlainText::menuText(iptcTemplate.name), state,
            [s, iptcTemplate, chosen] { s->iptc().applyIPTCTemplate(iptcTemplate, chosen); });
    }
    templates->addSeparator();
    addCall(*templates, QStringLiteral("Gestionar plantillas…"), state,
        [s] { s->iptc().openIPTC(IPTCTab::templates); });

    addCall(menu, QStringLiteral("Copiar nombres de archivo"), state,
        [s, chosen] { s->fileOps().copyNames(chosen); });
    menu.addSeparator();

    addRatings(*menu.addMenu(QStringLiteral("Estrellas")), state, chosen);
    addColors(*menu.addMenu(QStringLiteral("Color")), state, chosen);
    QMenu *rotate = menu.addMenu(QStringLiteral("Girar"));
    // The first argument counts quarter turns, negative to the left: -1, 1 and 2 for the half
    // turn.
    addCall(*rotate,
        withHint(QStringLiteral("A la izquierda"), QString::fromUtf8(CullingKeys::rotateLeftKeys)),
        state, [s, chosen] { s->rotateSelection(-1, chosen); });
    addCall(*rotate,
        withHint(QStringLiteral("A la derecha"), QString::fromUtf8(CullingKeys::rotateRightKeys)),
        state, [s, chosen] { s->rotateSelection(1, chosen); });
    addCall(*rotate, QStringLiteral("Media vuelta"), state,
        [s, chosen] { s->rotateSelection(2, chosen); });

    // The crop acts on the clicked photo alone: it becomes the current one first.
    addCall(menu, QStringLiteral("Recortar y enderezar…  (R)"), state, [s, photo] {
        // The index is looked up when the call runs, since the visible list may have changed after
        // the menu was filled. Photos are compared by identity, and the current index is set only
        // if it differs.
        const AppState::PhotoList &visible = s->visible();
        for (qsizetype i = 0; i < visible.size(); ++i) {
            if (visible.at(i) == photo) {
                if (s->currentIndex() != i)
                    s->setCurrentIndex(int(i));
                break;
            }
        }
        s->startCrop();
    });
    // Both calls use the captured list, so the rating is cleared on the same photos even if
    // clearing the colour changes what is visible.
    QAction *clear = addCall(menu, QStringLiteral("Limpiar"), state, [s, chosen] {
        s->setColor(ColorClass::none, chosen);
        s->setRating(0, chosen);
    });
    // This stays right while the menu is open, because a colour or rating change on a target
    // triggers a refill.
    clear->setEnabled(Menu::isClearable(chosen));
    menu.addSeparator();

    addCall(menu, QStringLiteral("Mover a la Papelera…"), state,
        [s, chosen] { s->fileOps().moveToTrash(chosen, false); });
    // One pair among the targets brings up the submenu, and the whole list is passed on, single
    // files included.
    if (Menu::hasPairs(chosen)) {
        QMenu *only = menu.addMenu(QStringLiteral("Mover a la Papelera solo…"));
        addCall(*only, QStringLiteral("Los JPG (se quedan los RAW)"), state,
            [s, chosen] { s->fileOps().trashFilesOfKind(QStringLiteral("JPG"), chosen); });
        addCall(*only, QStringLiteral("Los RAW (se quedan los JPG)"), state,
            [s, chosen] { s->fileOps().trashFilesOfKind(QStringLiteral("RAW"), chosen); });
    }
}

} // namespace

QMenu *PhotoContextMenu::make(AppState &state, const std::shared_ptr<Photo> &photo, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("PhotoContextMenu"));
    // The photo must not be null here: targets accepts null, but fill dereferences it for the
    // heading.
    fill(*menu, state, photo);
    return menu;
}
