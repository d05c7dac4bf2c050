/*
 * Stacks a header, an explanatory paragraph and the embedded upload sheet in one column without
 * outer margins. The paragraph is the one part that changes: it states how passwords are kept and
 * is reworded when UploadPasswords reports a change. Editing servers is left entirely to the
 * sheet.
 */
#include "settings/ui/FTPSettings.h"

#include "model/CullingKeys.h"
#include "upload/ui/UploadSheet.h"
#include "upload/UploadPasswords.h"
#include "views/common/ControlColors.h"
#include "views/common/Divider.h"
#include "views/common/Hint.h"
#include "views/common/LabelLook.h"
#include "views/common/SettingsHeader.h"

#include <QLabel>
#include <QVBoxLayout>

FTPSettings::FTPSettings(CoreState &state, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new SettingsHeader(
        QStringLiteral("Servidores de envío"), QStringLiteral("server.rack"), this);
    auto *headerBox = new QVBoxLayout;
    headerBox->setContentsMargins(24, 8, 24, 0);
    headerBox->addWidget(m_header);
    column->addLayout(headerBox);

    // Wrapped at the width given, as tall as its lines, never cut.
    UploadPasswords &passwords = UploadPasswords::shared();
    m_explanation
        = plainLabel(explanation(passwords.keeping() != UploadPasswords::Keeping::thisRun), this);
    // The label is the context object, so the connection ends when the label is destroyed and the
    // shared password store cannot call into a pane that is gone.
    connect(&passwords, &UploadPasswords::keepingChanged, m_explanation, [this, &passwords] {
        m_explanation->setText(
            explanation(passwords.keeping() != UploadPasswords::Keeping::thisRun));
    });
    m_explanation->setFont(calloutFont(m_explanation->font()));
    m_explanation->setWordWrap(true);
    m_explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy wrapping(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Lets the layout ask for the height at the current width; with the Minimum policy, a narrower
    // window makes the paragraph taller instead of clipping it.
    wrapping.setHeightForWidth(true);
    m_explanation->setSizePolicy(wrapping);
    setTextColor(m_explanation, secondaryTextColor());
    auto *textBox = new QVBoxLayout;
    textBox->setContentsMargins(24, 0, 24, 12);
    textBox->addWidget(m_explanation);
    column->addLayout(textBox);

    column->addWidget(faintDivider(this));

    m_servers = new UploadSheet(state, this);
    // The sheet has the only stretch in the column, so it takes the spare height.
    column->addWidget(m_servers, 1);
}

// Both variants share the first part; `keychain` selects the closing sentence.
QString FTPSettings::explanation(bool keychain)
{
    const QString servers = CullingKeys::keysText(QStringLiteral(
        "Los servidores FTP, FTPS o SFTP a los que envías imágenes. Se usan desde Imágenes › "
        "Enviar por FTP (⇧⌘U), el botón derecho o el envío automático al marcar con un color. "));
    if (keychain)
        return servers + QStringLiteral("Las contraseñas se guardan en el llavero del ordenador.");
    return servers
        + QStringLiteral("Este ordenador no tiene llavero del sistema: las contraseñas se piden "
                         "una vez en cada sesión.");
}
