#pragma once

#include "platform/keychain/Keychain.h"

#include <QDialog>
#include <QUuid>

class QLabel;
class QLineEdit;
class QPushButton;
class UploadQueue;

// Asks for a server's password when a send found none: no keychain could give it and none was
// given in this run. "Enviar" holds the password for this run (and offers it to the keychain,
// should one answer now) and sends again the server's failed jobs; "Cancelar" leaves them failed.
// Window-modal over its parent; shown with open().
class UploadPasswordPrompt final : public QDialog
{
    Q_OBJECT

public:
    // `problem`: why the keychain gave no password.
    UploadPasswordPrompt(UploadQueue &queue, const QUuid &server, const QString &serverName,
        KeychainStatus problem, QWidget *parent = nullptr);

    QUuid server() const { return m_server; }

    // The controls, for the tests.
    QLabel *titleLabel() const { return m_title; }
    QLabel *noteLabel() const { return m_note; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The note under the title: why the password is asked for, and how long it is kept.
    static QString noteText(KeychainStatus problem);

private:
    void send();

    UploadQueue &m_queue;
    QUuid m_server;
    QLabel *m_title = nullptr;
    QLabel *m_note = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_cancel = nullptr;
};
