#pragma once

#include <QString>

// Whether the volume's root lists an entry named "DCIM" (letter case aside): a camera card.
bool volumeHasDCIM(const QString &volume);
