#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class AppState;
class Photo;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QSpinBox;
class SegmentedPicker;
class TasteCenter;

// The window "Mi gusto", 720 x 760: what the taste model has learnt and how well it guesses,
// which photos count as picked, learning from the open folder, forgetting, scoring the folder
// and acting on its best-scored photos (select them, colour them, sort by taste). It computes
// nothing itself: the runs belong to TasteCenter, the samples and the model to its store. It is
// rebuilt whenever what it shows changes: the photos and their marks and scores, the center's
// revision, state and message, and the settings "taste.*".
class TasteSheet final : public QWidget
{
    Q_OBJECT

public:
    using PhotoList = QList<std::shared_ptr<Photo>>;

    TasteSheet(AppState &state, QDialog &dialog, TasteCenter &center);

    static constexpr QSize windowSize { 720, 760 };
    static constexpr double goodAccuracy = 0.7;

    // The best `percent` per cent of the scored photos, best first: round(percent × n ÷ 100)
    // half away from zero, at least 1 and at most n; equal scores keep their order.
    static PhotoList topPhotos(const PhotoList &scored, qint64 percent);

    // The photos that take part (neither videos nor offline) and those of them with a score.
    PhotoList images() const;
    PhotoList scored() const;

    // The best-group actions, as their buttons do.
    void selectBest();
    void colorBest();
    void sortByTaste();

private:
    QWidget *makeHeader();
    QWidget *makeLearnt(QWidget *parent);
    QWidget *makeRule(QWidget *parent);
    QWidget *makeScoring(QWidget *parent);
    QComboBox *colorPicker(const QString &key, QWidget *parent);
    void watchPhotos();
    void scheduleRebuild();
    void rebuild();
    void confirmForget();

    AppState &m_state;
    QDialog &m_dialog;
    TasteCenter &m_center;
    bool m_rebuildPending = false;
    QList<QMetaObject::Connection> m_photoConnections;

    QLabel *m_empty = nullptr;
    QWidget *m_seenRow = nullptr;
    QLabel *m_seen = nullptr;
    QWidget *m_accuracyRow = nullptr;
    QLabel *m_accuracy = nullptr;
    QLabel *m_needs = nullptr;
    QAbstractButton *m_learn = nullptr;
    QAbstractButton *m_forget = nullptr;
    QCheckBox *m_autoLearn = nullptr;
    QComboBox *m_rule = nullptr;
    QWidget *m_starsRow = nullptr;
    QLabel *m_starsLabel = nullptr;
    QSpinBox *m_minStars = nullptr;
    QWidget *m_colorRow = nullptr;
    QComboBox *m_color = nullptr;
    QAbstractButton *m_score = nullptr;
    QWidget *m_best = nullptr;
    SegmentedPicker *m_topPercent = nullptr;
    QComboBox *m_markColor = nullptr;
    QWidget *m_messageSection = nullptr;
    QLabel *m_message = nullptr;
};
