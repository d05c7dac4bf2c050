#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class SettingsHeader;

// One group of an option form: a SettingsHeader with the title (and the symbol, when given),
// and under it the content in a faint rounded box.
class SSection final : public QWidget
{
    Q_OBJECT

public:
    // Takes `content` into the box.
    SSection(const QString &title, const std::optional<QString> &icon, QWidget *content,
        QWidget *parent = nullptr);

    SettingsHeader *header() const { return m_header; }
    QWidget *content() const { return m_content; }

private:
    SettingsHeader *m_header = nullptr;
    QWidget *m_content = nullptr;
};
