#pragma once

#include "iptc/IPTCTemplate.h"

#include <QList>
#include <QObject>

// The user's IPTC templates, in the user's order. The IPTC editing feature reads and writes
// them ("iptc.json"); until then the library starts empty.
class IPTCLibrary final : public QObject
{
    Q_OBJECT

public:
    static IPTCLibrary &shared();

    const QList<IPTCTemplate> &templates() const { return m_templates; }
    void setTemplates(const QList<IPTCTemplate> &templates);

Q_SIGNALS:
    void templatesChanged();

private:
    QList<IPTCTemplate> m_templates;
};
