#pragma once

#include "marks/Marks.h"

#include <QHash>
#include <QString>

// The in-memory marks of the open folders: by a folder's standardized path, then by a photo's
// lower-cased file name without extension. Main thread only; the state keeps one for its life.
class MarksBook final
{
public:
    using FolderMarks = QHash<QString, Marks>;

    const QHash<QString, FolderMarks> &byDir() const { return m_byDir; }
    QHash<QString, FolderMarks> &byDir() { return m_byDir; }

private:
    QHash<QString, FolderMarks> m_byDir;
};
