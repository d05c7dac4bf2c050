#pragma once

#include "search/SavedSearch.h"
#include "search/SearchExamples.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <optional>

class CoreState;
class QLabel;
class QVBoxLayout;

// One entry of the side list: a symbol, a title and an optional second line, both of two lines
// at most; filled in the accent colour when selected, faintly under the pointer.
class SideItem final : public QAbstractButton
{
    Q_OBJECT

public:
    SideItem(const QString &icon, const QString &title, const std::optional<QString> &detail,
        QWidget *parent = nullptr);

    const QString &icon() const { return m_icon; }
    QString title() const;
    std::optional<QString> detail() const;
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hover; }
    // The entry's symbol, before its texts.
    QLabel *symbolLabel() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void refreshSymbol();

    QString m_icon;
    bool m_selected = false;
    bool m_hover = false;
    QLabel *m_symbol = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
};

// The side column of the advanced search sheet: "Guardadas" (a hint while there are none),
// "Recientes" (only when there are some) and "Ideas", the examples. An entry whose search is the
// state's draft is highlighted, following every change of the draft: a saved one when the whole
// query is equal, rule ids included; a recent one or an idea when the draft has a complete rule
// and reads the same. Clicking an entry, or "Eliminar «name»" in a saved entry's context menu,
// reports it; the sheet changes the state and the lists.
class SearchSideList final : public QWidget
{
    Q_OBJECT

public:
    explicit SearchSideList(CoreState &state, QWidget *parent = nullptr);

    // Shows these lists, replacing the entries shown before.
    void setLists(const QList<SavedSearch> &saved, const QList<SavedSearch> &recent);

    QList<SideItem *> savedItems() const { return m_savedItems; }
    QList<SideItem *> recentItems() const { return m_recentItems; }
    QList<SideItem *> ideaItems() const { return m_ideaItems; }
    QLabel *savedHint() const { return m_savedHint; }
    QWidget *recentSection() const { return m_recentSection; }

Q_SIGNALS:
    void searchChosen(const SavedSearch &search);
    void exampleChosen(const SearchExamples::Example &example);
    void deleteRequested(const SavedSearch &search);

private:
    QWidget *section(const QString &symbol, const QString &title, QVBoxLayout **entries);
    void refreshHighlights();

    CoreState &m_state;
    QList<SavedSearch> m_saved;
    QList<SavedSearch> m_recent;
    QList<SearchExamples::Example> m_examples;
    QVBoxLayout *m_savedEntries = nullptr;
    QVBoxLayout *m_recentEntries = nullptr;
    QVBoxLayout *m_ideaEntries = nullptr;
    QLabel *m_savedHint = nullptr;
    QWidget *m_recentSection = nullptr;
    QList<SideItem *> m_savedItems;
    QList<SideItem *> m_recentItems;
    QList<SideItem *> m_ideaItems;
};
