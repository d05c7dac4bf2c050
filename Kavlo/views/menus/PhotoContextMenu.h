#pragma once

#include <QList>
#include <QString>

#include <memory>

class AppState;
class Photo;
class QMenu;
class QWidget;

// The context menu of a photo, opened by a secondary click on its grid cell or on the large
// preview: copy, move, open with, send to an editor, show in the file manager, export, contact
// sheet, rename, IPTC, FTP, file names, stars, colour, rotation, crop, clearing the marks and the
// Trash. It decides only which photos its entries act on (the targets), which entries appear or
// are enabled, and their texts; every entry is a call on the state, made after the menu has
// closed. Opening it never changes the selection.
class PhotoContextMenu final
{
public:
    PhotoContextMenu() = delete;

    using PhotoList = QList<std::shared_ptr<Photo>>;

    // A new menu for `photo`, built from the state as it is now; the caller shows it and owns
    // it.
    static QMenu *make(
        AppState &state, const std::shared_ptr<Photo> &photo, QWidget *parent = nullptr);

    // The photos most entries act on: the selected visible photos, in visible order, when the
    // photo is selected; otherwise the photo alone.
    static PhotoList targets(const AppState &state, const std::shared_ptr<Photo> &photo);
    // The first line: the photo's name for one target, else "5 imágenes seleccionadas".
    static QString title(const PhotoList &targets, const Photo &photo);
    // Some target has a colour label or a rating above 0.
    static bool isClearable(const PhotoList &targets);
    // Some target has two files or more (a RAW and its JPEG).
    static bool hasPairs(const PhotoList &targets);
};
