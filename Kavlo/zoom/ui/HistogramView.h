#pragma once

#include "imaging/HistogramData.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class CoreState;
class BusySpinner;
class Photo;
class QTimer;

// A clipping warning of the histogram: a small triangle lit in its colour when more than 0.3 %
// of the pixels are clipped, with the share in its tooltip.
class ClipBadge final : public QWidget
{
    Q_OBJECT

public:
    ClipBadge(const QString &text, const QColor &color, QWidget *parent = nullptr);

    // Shows the clipped percentage: lit strictly above 0.3.
    void setValue(float value);
    bool isOn() const { return m_on; }

    static bool isLit(float value) { return value > 0.3f; }
    // "Sombras recortadas: 1.3 %" when lit, "Luces: sin recorte" when not.
    static QString toolTipFor(const QString &text, float value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    bool m_on = false;
};

// The red, green and blue histograms of the current photo drawn additively, its luminance as an
// outline, quarter grid lines, the clipping badges and a grey ramp below. The histogram is made
// once a photo has stayed current for 0.14 s, from the cached preview, else the cached
// thumbnail, else a thumbnail load, off the main thread; a photo passed over sooner is never
// analysed, and the previous histogram stays until the new one is ready. Only a view on screen
// analyses: hiding it (its panel closed, another tab chosen) drops the work under way, and
// showing it again starts over for the photo current then.
class HistogramView final : public QWidget
{
    Q_OBJECT

public:
    explicit HistogramView(CoreState &state, QWidget *parent = nullptr);
    ~HistogramView() override;

    static constexpr int boxHeight = 124;

    const std::optional<HistogramData> &data() const { return m_data; }
    ClipBadge *shadowsBadge() const { return m_shadows; }
    ClipBadge *highlightsBadge() const { return m_highlights; }
    // Whether the current photo's analysis waits for the photo to stay current.
    bool isWaiting() const;

Q_SIGNALS:
    // A computation finished and its result was stored.
    void dataChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    CoreState &m_state;
    std::shared_ptr<Photo> m_photo;
    QString m_key;
    // Raised at every change of key: work for an older key is dropped at its next step.
    quint64 m_generation = 0;
    std::optional<HistogramData> m_data;
    QTimer *m_wait = nullptr;
    ClipBadge *m_shadows = nullptr;
    ClipBadge *m_highlights = nullptr;
    BusySpinner *m_spinner = nullptr;

    void follow();
    void restart();
    void refresh();
    void compute(const QImage &image, quint64 generation);
    void store(const std::optional<HistogramData> &data);
    void layoutChildren();
};
