#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

// The header of a settings pane, a sheet or a form section: a square badge tinted with the
// accent holding a symbol, then the title. Without a symbol of its own it takes the one
// symbolFor gives its title.
class SettingsHeader final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsHeader(const QString &title, const std::optional<QString> &icon = std::nullopt,
        QWidget *parent = nullptr);

    QString title() const { return m_title; }
    // The symbol the badge shows.
    QString symbol() const { return m_symbol; }
    QLabel *titleLabel() const { return m_titleLabel; }

    // The symbol of a known section title (exact text), else "slider.horizontal.3".
    static QString symbolFor(const QString &title);
    // Section titles and their symbols.
    static const QHash<QString, QString> &symbolTable();

private:
    QString m_title;
    QString m_symbol;
    QLabel *m_titleLabel = nullptr;
};
