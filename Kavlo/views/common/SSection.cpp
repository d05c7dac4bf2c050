#include "views/common/SSection.h"

#include "views/common/SettingsHeader.h"

#include <QFrame>
#include <QVBoxLayout>

SSection::SSection(
    const QString &title, const std::optional<QString> &icon, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_header = new SettingsHeader(title, icon, this);
    layout->addWidget(m_header);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("SettingsSectionBox"));
    box->setStyleSheet(QStringLiteral("#SettingsSectionBox { background: rgba(255,255,255,10);"
                                      " border: 1px solid rgba(255,255,255,18);"
                                      " border-radius: 8px; }"));
    auto *inner = new QVBoxLayout(box);
    inner->setContentsMargins(12, 10, 12, 10);
    inner->addWidget(content);
    layout->addWidget(box);
}
