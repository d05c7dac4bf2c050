#include "catalog/FolderSearchCenter.h"

FolderSearchCenter::FolderSearchCenter(QObject *parent)
    : QObject(parent)
{
}

FolderSearchCenter &FolderSearchCenter::shared()
{
    static FolderSearchCenter center;
    return center;
}

void FolderSearchCenter::search(const QString &text, const std::optional<QString> &, int)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT changed();
}

void FolderSearchCenter::clear()
{
    if (m_text.isEmpty() && m_hits.isEmpty() && !m_searching)
        return;
    m_text.clear();
    m_hits.clear();
    m_searching = false;
    Q_EMIT changed();
}
