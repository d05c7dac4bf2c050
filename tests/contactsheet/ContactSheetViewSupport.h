/*
 * Builds what a view test needs: photos from placeholder files in a temporary folder, placed in a
 * state with its own preferences, and a dialog to open the view on.
 */
#pragma once

#include "contactsheet/ContactSheetTestSupport.h"
#include "contactsheet/ui/ContactSheetView.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"

#include <QDialog>
#include <QSet>
#include <QUuid>

// A state on its own settings with `count` visible photos (files that hold no image).
struct Sheet
{
    // Declaration order matters: the preferences need the folder, and the state needs the
    // preferences.
    TempDir dir;
    Preferences preferences { dir.filePath(QStringLiteral("prefs.json")) };
    AppState state { preferences };
    AppState::PhotoList photos;
    QDialog dialog;

    explicit Sheet(int count, const ContactOptions &stored = ContactOptions())
    {
        stored.save(preferences);
        const QString folder = dir.mkdir(QStringLiteral("Boda Ana"));
        for (int i = 1; i <= count; ++i)
            photos.append(
                contactPhoto({ dir.write(QStringLiteral("Boda Ana/IMG_%1.JPG").arg(i), "x") }));
        state.setPhotos(photos);
        state.setVisible(photos);
        state.setFolder(folder);
    }

    // Selects the first photos by id; count must not exceed the number of photos made.
    void select(int count)
    {
        QSet<QUuid> ids;
        for (int i = 0; i < count; ++i)
            ids.insert(photos.at(i)->id());
        state.setSelection(ids);
    }

    ContactSheetView *open() { return new ContactSheetView(state, dialog); }
};
