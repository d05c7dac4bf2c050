#include "navigation/Navigator.h"

Navigator::Navigator(QObject *parent)
    : QObject(parent)
{
}
