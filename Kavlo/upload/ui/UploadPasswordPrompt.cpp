/*
 * Builds a small dialog with a title, a note, a password field and two buttons, and wires it so
 * that the send button and Return in the field both end in send(). That method stores the password
 * before it asks the queue to retry, then accepts; the cancel button only rejects. The queue is
 * held by reference, so it must outlive the dialog.
 */
#include "upload/ui/UploadPasswordPrompt.h"

#include "export/ui/ExportSheetWidgets.h"
#include "upload/UploadPasswords.h"
#include "upload/UploadQueue.h"
#include "views/common/LabelLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ExportSheetWidgets;

UploadPasswordPrompt::UploadPasswordPrompt(UploadQueue &queue, const QUuid &server,
    const QString &serverName, KeychainStatus problem, QWidget *parent)
    : QDialog(parent)
    , m_queue(queue)
    , m_server(server)
{
    const QString title = QStringLiteral("Contraseña de «") + serverName + QStringLiteral("»");
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    // Closing deletes the dialog: create it with new, and do not touch the pointer once it has
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *column = new QVBoxLayout(this);
    // As large as its contents, no larger: nothing in it gains from more room.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(22, 18, 22, 16);
    column->setSpacing(10);
    m_title = plainLabel(title, this, 15, QFont::DemiBold);
    column->addWidget(m_title);
    m_note = secondaryLabel(noteText(problem), this, 0);
    m_note->setWordWrap(true);
    column->addWidget(m_note);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("Contraseña"));
    m_password->setMinimumWidth(320);
    column->addWidget(m_password);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    m_cancel = button(QStringLiteral("Cancelar"), this);
    buttons->addWidget(m_cancel);
    m_send = button(QStringLiteral("Enviar"), this);
    // The field starts out empty and emits no textChanged until it is edited, so the first
    // disabled state is set by hand.
    m_send->setEnabled(false);
    buttons->addWidget(m_send);
    column->addLayout(buttons);

    connect(m_password, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_send->setEnabled(!text.isEmpty()); });
    connect(m_password, &QLineEdit::returnPressed, this, &UploadPasswordPrompt::send);
    connect(m_send, &QPushButton::clicked, this, &UploadPasswordPrompt::send);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString UploadPasswordPrompt::noteText(KeychainStatus problem)
{
    return UploadPasswords::problemText(problem)
        + QStringLiteral(": la contraseña se usará hasta que cierres Kavlo. Las fotos que no se "
                         "enviaron por falta de ella se envían al pulsar «Enviar».");
}

void UploadPasswordPrompt::send()
{
    const QString password = m_password->text();
    // Return in the field gets here even while the button is disabled, so an empty password is
    // stopped here too.
    if (password.isEmpty())
        return;
    // Held at once for this run: the retried jobs read it.
    UploadPasswords::shared().store(password, m_server);
    // Emptying the field also disables the button through textChanged, and a second call to send()
    // would find no password and return.
    m_password->clear();
    m_queue.retryFailed(m_server);
    accept();
}
