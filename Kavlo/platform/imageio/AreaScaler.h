#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

// Scales an RGB32 picture down by area averaging while its rows arrive, top first, into a
// picture of the target size: the pixels of QImage::scaled with Qt::SmoothTransformation (the
// same fixed-point weights, each source pixel weighed once per output pixel it falls under), but
// without the whole source in memory. Each source row is reduced across at once; only the
// reduced rows that output rows still to come need are kept, a few of the target's width.
//
// Only a reduction along both sides is handled (handles()); other sizes are left to QImage.
class AreaScaler final
{
public:
    AreaScaler(QSize source, QSize target);

    // Whether a source of `source` pixels can be scaled to `target` here: smaller along both
    // sides, and not empty.
    static bool handles(QSize source, QSize target);

    // Takes the next source row (source width pixels of RGB32), which may be reused at once.
    void addRow(const QRgb *row);
    // The picture once every source row was added; null before that, or when the target could
    // not be allocated.
    QImage result() const;

private:
    struct Weights
    {
        int first = 0; // the first source pixel (or row) read
        int count = 0; // how many are read
        uint32_t firstWeight = 0; // the weight of the first
        uint32_t step = 0; // of each one in between
        uint32_t lastWeight = 0; // of the last
    };
    static std::vector<Weights> weightsFor(int source, int target);

    void emitRow(int y);

    QSize m_source;
    QSize m_target;
    std::vector<Weights> m_columns;
    std::vector<Weights> m_rows;
    // The reduced source rows still needed, four sums a pixel (shifted down by 4), in a ring of
    // m_window rows.
    int m_window = 0;
    std::vector<uint32_t> m_reduced;
    // The first m_pairedColumns columns weigh m_pairs pairs of pixels each (m_pairWeights, a
    // pair's two weights in one value); the others are weighed pixel by pixel.
    int m_pairs = 0;
    int m_pairedColumns = 0;
    std::vector<uint32_t> m_pairWeights;
    // The reduced rows under the output row being made.
    std::vector<const uint32_t *> m_under;
    int m_received = 0;
    int m_emitted = 0;
    QImage m_image;
};
