#pragma once

#include <QList>

#include <memory>

class Photo;

// Photos in an order of their own (sort order, visible order, the order of a selection), shared
// with whoever else holds them.
using PhotoList = QList<std::shared_ptr<Photo>>;
