#pragma once

class AppState;

// "Abrir carpeta…": the open dialog of the application's windows.
namespace FolderChooser {

// Asks for one folder in a file dialog over the main window and shows it (without subfolders,
// ending any search); nothing while an operation runs or a sheet is open.
void choose(AppState &state);

} // namespace FolderChooser
