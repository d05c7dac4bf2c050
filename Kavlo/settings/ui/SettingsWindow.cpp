#include "settings/ui/SettingsWindow.h"

#include "platform/prefs/Preferences.h"
#include "settings/ui/EscapeClosesWindow.h"
#include "views/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>

namespace {

const QString kSettingsTab = QStringLiteral("settingsTab");
const QString kDefaultTab = QStringLiteral("general");

} // namespace

SettingsWindow::SettingsWindow(Preferences &preferences, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_preferences(preferences)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Ajustes"));
    new EscapeClosesWindow(this);
    auto *layout = new QHBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setFixedWidth(190);
    m_stack = new QStackedWidget(this);
    auto *empty = new QLabel(QStringLiteral("Ajustes"), m_stack);
    empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(empty);
    layout->addWidget(m_list);
    layout->addWidget(m_stack, 1);
    connect(m_list, &QListWidget::currentRowChanged, this, &SettingsWindow::showPane);
    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == kSettingsTab)
            showStoredPane();
    });
    resize(760, 520);
}

void SettingsWindow::addPane(const SettingsPane &pane, std::function<QWidget *()> make)
{
    m_entries.append({pane, std::move(make), nullptr});
    auto *item = new QListWidgetItem(Symbol::icon(pane.icon, palette().color(QPalette::WindowText), 18),
                                     pane.title);
    m_list->addItem(item);
    showStoredPane();
}

QString SettingsWindow::currentPane() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < m_entries.size() ? m_entries[row].pane.id : QString();
}

void SettingsWindow::showStoredPane()
{
    const QString id = m_preferences.string(kSettingsTab).value_or(kDefaultTab);
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries[row].pane.id == id) {
            m_list->setCurrentRow(row);
            return;
        }
    }
}

void SettingsWindow::showPane(int row)
{
    if (row < 0 || row >= m_entries.size())
        return;
    Entry &entry = m_entries[row];
    if (!entry.view) {
        entry.view = entry.make();
        m_stack->addWidget(entry.view);
    }
    m_stack->setCurrentWidget(entry.view);
    if (m_preferences.string(kSettingsTab).value_or(kDefaultTab) != entry.pane.id)
        m_preferences.setValue(kSettingsTab, entry.pane.id);
}
