#pragma once

#include <QList>
#include <QWidget>

class SSection;

// The shortcuts pane of the settings window ("atajos"): the keyboard shortcuts and mouse gestures
// of shortcutGroups() as a read-only reference, one section per group and one line per row (the
// keys on a faint key cap, the description at the trailing edge). It binds no keys.
class ShortcutsSettings final : public QWidget
{
    Q_OBJECT

public:
    explicit ShortcutsSettings(QWidget *parent = nullptr);

    // The sections in order, one per group.
    QList<SSection *> sections() const { return m_sections; }

private:
    QList<SSection *> m_sections;
};
