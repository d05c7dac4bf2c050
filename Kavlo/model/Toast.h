#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

// A short message at the bottom of the main window, with the files it offers to show in the file
// manager. Every toast has a fresh id, so showing the same text again is a new toast.
struct Toast
{
    QUuid id;
    QString message;
    QStringList reveal;

    friend bool operator==(const Toast &, const Toast &) = default;
};
