#pragma once

#include <QString>

// What a sidebar row stands for, from its section and depth: a volume's root ("Discos", depth
// 0), a standard or favourite folder ("Favoritos", depth 0), or a subfolder below either.
enum class SidebarRole {
    disk,
    favorite,
    folder,
};

// The symbol a disk row draws for its node's icon: the drive symbols filled, a network volume as
// a server rack, anything else unchanged.
QString volumeRowSymbol(const QString &icon);
