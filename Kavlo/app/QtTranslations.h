#pragma once

class QCoreApplication;

// Qt's own texts in Spanish: standard buttons, the file dialog, the text fields' context menu.
// Made once, right after the application object and before any widget exists.
namespace QtTranslations {

// Installs Qt's Spanish catalogue ("qt_es", else "qtbase_es", from Qt's translations folder) on
// `application`, with the few texts the catalogue lacks (a folder's kind, "Carpeta", in the file
// dialogs); a second call does nothing. False when no catalogue could be loaded: Qt's texts
// then stay in English.
bool install(QCoreApplication &application);

} // namespace QtTranslations
