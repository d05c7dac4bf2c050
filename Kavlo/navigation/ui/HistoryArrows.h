#pragma once

#include <QWidget>

class AppState;
class FolderHistory;
class HoverIconButton;

// The back and forward buttons at the top of the folder column. Each walks the folder history
// one step, is dimmed while its side is empty and names in its tooltip the folder it leads to:
// "Atrás: «Retratos» (Ctrl+[)", or only "Atrás (Ctrl+[)" with nothing behind.
class HistoryArrows final : public QWidget
{
    Q_OBJECT

public:
    HistoryArrows(AppState &state, FolderHistory &history, QWidget *parent = nullptr);

    HoverIconButton *backButton() const { return m_back; }
    HoverIconButton *forwardButton() const { return m_forward; }

    // The tooltip of an arrow: the word, the folder it leads to when there is one, the key.
    static QString toolTip(const QString &word, const QStringList &side, const QString &keys);

private:
    void refresh();

    AppState &m_state;
    FolderHistory &m_history;
    HoverIconButton *m_back = nullptr;
    HoverIconButton *m_forward = nullptr;
};
