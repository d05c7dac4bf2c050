#pragma once

#include "marks/ColorClass.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

class CoreState;

// Sharpness and bursts of the open folder: the sharpness pass and its counters, the burst
// grouping and the commands that select or colour the best, blurred or closed-eye frames and
// report on focus. Owned by the application state and reached as `state.focus()`; main thread
// only.
class FocusState final : public QObject
{
    Q_OBJECT

public:
    explicit FocusState(CoreState &state);
    ~FocusState() override;

    // ---- Observable properties ------------------------------------------------------------

    // How many bursts the open folder has.
    int burstTotal() const;
    void setBurstTotal(int value);
    int sharpDone() const;
    void setSharpDone(int value);
    int sharpTotal() const;
    void setSharpTotal(int value);

    // ---- Plain properties -------------------------------------------------------------

    // The sharpness pass under way.
    const std::optional<QUuid> &sharpRun() const;
    void setSharpRun(const std::optional<QUuid> &value);
    // Raised to make the running sharpness pass skip the files it has not begun.
    const std::shared_ptr<std::atomic_bool> &sharpStop() const;
    void setSharpStop(const std::shared_ptr<std::atomic_bool> &value);

    // ---- Operations ----------------------------------------------------------------------
    // The state's moments reach these through the features' maker (features/StateFeatures.cpp).

    // Groups the photos into bursts.
    void detectBursts();
    // After photos left the list (moved, put in the Trash, deleted outside): each burst keeps the
    // frames left, numbered again from 1 in their order, with its best frame chosen among them;
    // a burst left with a single frame is none. The bursts are numbered again in their order.
    void renumberBursts();
    // Measures the sharpness of the photos not yet measured (all with `force`); without `force`
    // only when the setting "analyzeSharpness" is on.
    void analyzeSharpness(bool force);
    // Compares the best frames of the current photo's burst (at most four), in shooting order.
    void compareBurst();
    // Centres the large view on the current photo's next face; after the last, back to fit.
    void cycleFaceFocus();
    // Forgets the folder left's bursts and sharpness pass.
    void resetSharpness();
    // Links or frees the compare panes' zoom (stored as "compareLinked"); linking copies the
    // active pane's zoom and position to the others at once.
    void toggleCompareLink();
    // At quit, for the state's focus object if it was made: the sharpness pass skips the files it
    // has not begun; the pass is waited for, at most until `deadline` (false when it has not
    // ended by then).
    static void stopSharpness(const CoreState &state);
    static bool endSharpness(const CoreState &state, QDeadlineTimer deadline);

    // Gives the best measured frame of every burst the "best" mark; a burst with no frame
    // measured yet has none.
    void markBurstBests();
    // Selects the current photo's burst; the blurred photos; the photos with closed eyes.
    void selectBurst();
    void selectBlurred();
    void selectEyesClosed();
    // Labels the blurred photos, or the best frame of every burst, with `color`.
    void colorBlurred(ColorClass color);
    void colorBurstBests(ColorClass color);
    // Copies the focus report of the photos as text to the clipboard.
    void copyFocusReport();
    // Forgets every photo's sharpness and measures them all again.
    void remeasureSharpness();

Q_SIGNALS:
    void burstTotalChanged();
    void sharpDoneChanged();
    void sharpTotalChanged();

private:
    CoreState &m_state;
    int m_burstTotal = 0;
    int m_sharpDone = 0;
    int m_sharpTotal = 0;
    std::optional<QUuid> m_sharpRun;
    std::shared_ptr<std::atomic_bool> m_sharpStop;
};
