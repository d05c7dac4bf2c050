#pragma once

#include <QtGlobal>

class Preferences;

// The options of one preselection run. The window keeps them (but onlySelection) in the
// settings "pre.*"; the run reads only this record.
struct PreselectOptions
{
    // 0 strict, 1 normal, 2 loose; below 0 acts as 0, above 2 as 2.
    qint64 sensitivity = 1;
    // Photos chosen per group; below 1 acts as 1.
    qint64 perGroup = 1;
    bool dropBlurry = true;
    bool dropEyes = true;
    // A group of two or more whose photos all fail the checks still gives its best one.
    bool alwaysOne = true;
    // Colour labels 1 to 8 for the three outcomes; any other value gives no colour.
    qint64 chosenColor = 3;
    qint64 restColor = 0;
    qint64 rejectColor = 0;
    // Colour only the photos that have no colour label yet.
    bool keepExisting = true;
    // At the end, filter the grid to the chosen colour instead of selecting the chosen photos.
    bool showChosen = true;
    // Run over the selected photos instead of the visible ones.
    bool onlySelection = false;

    bool operator==(const PreselectOptions &) const = default;

    // The stored settings through the typed readers: an absent key, or a value of another
    // kind, gives the default; values are taken as stored, except perGroup below 2, which is 1.
    static PreselectOptions fromSettings(const Preferences &store);
};
