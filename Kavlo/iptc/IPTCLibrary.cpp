#include "iptc/IPTCLibrary.h"

IPTCLibrary &IPTCLibrary::shared()
{
    static IPTCLibrary library;
    return library;
}

void IPTCLibrary::setTemplates(const QList<IPTCTemplate> &templates)
{
    m_templates = templates;
    Q_EMIT templatesChanged();
}
