#pragma once

#include <QScrollArea>

#include <memory>

class AllDataSection;
class CoreState;
class Photo;
class QVBoxLayout;

// The "Información" page of the info panel: the histogram, exposure strip and zoom control of
// the current photo, then, for the photos described (the selection in the grid, else the
// current photo), their header, a reading line while some metadata is missing, one section per
// group of fields that has a line, and for a single photo the map button and "Todos los datos".
// It is laid out again at most once per turn of the event loop, whatever changed.
class InfoTab final : public QScrollArea
{
    Q_OBJECT

public:
    explicit InfoTab(CoreState &state, QWidget *parent = nullptr);

    // Lays the described part out now (it otherwise follows the state by itself).
    void refresh();

private:
    void scheduleRefresh();
    void watchTargets(const QList<std::shared_ptr<Photo>> &targets);
    QWidget *makeSection(int sectionIndex, const QList<std::shared_ptr<Photo>> &targets);

    CoreState &m_state;
    QVBoxLayout *m_layout = nullptr;
    // The part that follows the targets, made anew on each refresh.
    QWidget *m_body = nullptr;
    AllDataSection *m_allData = nullptr;
    QObject *m_targetWatch = nullptr;
    bool m_scheduled = false;
};
