#pragma once

#include <QWidget>

class CoreState;
class QLabel;
class SettingsHeader;
class UploadSheet;

// The settings pane of the upload servers: a header and a paragraph over the upload window in
// its embedded form, where the servers and their passwords are edited. It stores nothing itself.
class FTPSettings final : public QWidget
{
    Q_OBJECT

public:
    explicit FTPSettings(CoreState &state, QWidget *parent = nullptr);

    // The paragraph under the header; `keychain`: a keychain keeps the passwords on this
    // computer (else they are asked for once in each session).
    static QString explanation(bool keychain = true);

    SettingsHeader *header() const { return m_header; }
    QLabel *explanationLabel() const { return m_explanation; }
    UploadSheet *servers() const { return m_servers; }

private:
    SettingsHeader *m_header = nullptr;
    QLabel *m_explanation = nullptr;
    UploadSheet *m_servers = nullptr;
};
