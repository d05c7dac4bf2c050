#include "navigation/Navigator.h"

Navigator::Navigator(QObject *parent)
    : QObject(parent)
{
}

void Navigator::revealFolder(const QString &)
{
}
