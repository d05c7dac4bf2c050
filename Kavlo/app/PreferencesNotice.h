#pragma once

#include <QString>

#include <optional>

class Preferences;
class QDialog;

// The alert that tells the user, once at start, that the stored settings did not decode: the
// application starts with its initial settings, and the file was kept aside (or, when it could
// not be, is left alone and never written).
namespace PreferencesNotice {

struct Texts
{
    QString message;
    QString detail;
};

// What the alert says about the store; nothing when its file read well.
std::optional<Texts> texts(const Preferences &preferences);

// Shows the alert over the main window without blocking, when there is something to say; the
// alert, or nothing.
QDialog *show(const Preferences &preferences);

} // namespace PreferencesNotice
