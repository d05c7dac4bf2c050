/*
 * Pairs absolute file paths with short descriptions in one fixed table, and offers a check that
 * lists the paths absent from the disk. The check walks the table itself, so a row added there is
 * looked for without any other change. No picture is opened or decoded here: a path that exists
 * counts as present whatever it contains.
 */
#pragma once

// Real photos without people, from Debian packages that tools/deps.sh installs (desktop
// backgrounds of mate-backgrounds, plasma-workspace-wallpapers and lomiri-wallpapers, OpenCV's
// sample images of opencv-doc): plants, landscapes, buildings and animals in which no face
// finder may find a face. Where the face finders had found faces before their shared face rule,
// the face they took is named.

#include <QFileInfo>
#include <QString>
#include <QStringList>

// A plain aggregate filled by position. Both members have the same type, so a row with its two
// strings swapped still compiles. The pointers refer to string literals, which live as long as the
// program, so nothing is owned or freed.
struct DescribedPhoto
{
    // Absolute, and turned into a QString as Latin-1 below, so a name outside ASCII in a UTF-8
    // source would be looked up wrongly.
    const char *path;
    // Free text for a reader. A remark such as "(had a face)" is part of the string and not a flag
    // that the check looks at.
    const char *shows;
};

// The array takes its size from its rows. They are grouped by package, so a missing path shows
// which package to install, and "the same street" refers to the row before it, so those two belong
// together. Being inline, the table is one object shared by all sources that include this header.
inline const DescribedPhoto kPhotosWithoutPeople[] = {
    // mate-backgrounds
    { "/usr/share/backgrounds/mate/nature/Aqua.jpg", "a drop falling into water (had a face)" },
    { "/usr/share/backgrounds/mate/nature/Blinds.jpg", "a leaf's veins" },
    { "/usr/share/backgrounds/mate/nature/Dune.jpg", "dune grass by the sea" },
    { "/usr/share/backgrounds/mate/nature/FreshFlower.jpg", "an orange flower" },
    { "/usr/share/backgrounds/mate/nature/Garden.jpg", "a marigold" },
    { "/usr/share/backgrounds/mate/nature/GreenMeadow.jpg", "young grass" },
    { "/usr/share/backgrounds/mate/nature/LadyBird.jpg",
        "a ladybird among flowers (had a face: the flowers)" },
    { "/usr/share/backgrounds/mate/nature/RainDrops.jpg", "drops on leaves" },
    { "/usr/share/backgrounds/mate/nature/Storm.jpg", "a storm over a road" },
    { "/usr/share/backgrounds/mate/nature/TwoWings.jpg", "dandelion seeds" },
    { "/usr/share/backgrounds/mate/nature/Wood.jpg", "planks" },
    { "/usr/share/backgrounds/mate/nature/YellowFlower.jpg", "a yellow flower" },
    // plasma-workspace-wallpapers
    { "/usr/share/wallpapers/BytheWater/contents/images/2560x1600.jpg", "a jetty by a lake" },
    { "/usr/share/wallpapers/ColdRipple/contents/images/2560x1600.jpg", "a pier in fog" },
    { "/usr/share/wallpapers/ColorfulCups/contents/images/2560x1600.jpg",
        "rows of cups (had a face)" },
    { "/usr/share/wallpapers/DarkestHour/contents/images/2560x1600.jpg", "a lake at dusk" },
    { "/usr/share/wallpapers/EveningGlow/contents/images/2560x1600.jpg",
        "rowing boats on a shore (had a face: a boat)" },
    { "/usr/share/wallpapers/FallenLeaf/contents/images/2560x1600.jpg", "fallen leaves" },
    { "/usr/share/wallpapers/Grey/contents/images/2560x1600.jpg", "a building's facade" },
    { "/usr/share/wallpapers/Kite/contents/images/2560x1600.jpg", "a kite in the sky" },
    { "/usr/share/wallpapers/OneStandsOut/contents/images/2560x1600.jpg",
        "treetops from above (had two faces)" },
    { "/usr/share/wallpapers/Path/contents/images/2560x1600.jpg", "a path through a forest" },
    { "/usr/share/wallpapers/summer_1am/contents/images/2560x1600.jpg", "a lake at night" },
    // lomiri-wallpapers-20.04
    { "/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg", "a nuthatch on a tree trunk" },
    // opencv-doc
    { "/usr/share/doc/opencv-doc/examples/data/aero1.jpg", "a town from the air" },
    { "/usr/share/doc/opencv-doc/examples/data/aero3.jpg", "fields from the air" },
    { "/usr/share/doc/opencv-doc/examples/data/aloeL.jpg", "an aloe in a pot" },
    { "/usr/share/doc/opencv-doc/examples/data/apple.jpg", "an apple" },
    { "/usr/share/doc/opencv-doc/examples/data/baboon.jpg", "a mandrill's face (had a face)" },
    { "/usr/share/doc/opencv-doc/examples/data/building.jpg", "an office building" },
    { "/usr/share/doc/opencv-doc/examples/data/butterfly.jpg", "a butterfly" },
    { "/usr/share/doc/opencv-doc/examples/data/chicky_512.png", "a dog" },
    { "/usr/share/doc/opencv-doc/examples/data/fruits.jpg", "fruit" },
    { "/usr/share/doc/opencv-doc/examples/data/home.jpg", "a palace" },
    { "/usr/share/doc/opencv-doc/examples/data/leuvenA.jpg", "a street of brick houses" },
    { "/usr/share/doc/opencv-doc/examples/data/leuvenB.jpg", "the same street" },
    { "/usr/share/doc/opencv-doc/examples/data/orange.jpg", "an orange" },
    { "/usr/share/doc/opencv-doc/examples/data/squirrel_cls.jpg", "a squirrel" },
};

// The paths of the list that are not on this computer (their package is not installed).
inline QStringList missingPhotosWithoutPeople()
{
    // Keeps the table's order and stays empty when every photo is there.
    QStringList missing;
    for (const DescribedPhoto &photo : kPhotosWithoutPeople) {
        // QFileInfo::exists() follows symbolic links, so a link whose target is gone counts as
        // missing.
        if (!QFileInfo::exists(QString::fromLatin1(photo.path)))
            missing.append(QString::fromLatin1(photo.path));
    }
    return missing;
}
