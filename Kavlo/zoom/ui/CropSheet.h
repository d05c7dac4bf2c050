#pragma once

#include "zoom/CropEditor.h"

#include <QWidget>

#include <memory>

class AppState;
class CropCanvas;
class Photo;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QSlider;
class SegmentedPicker;

// The crop and straighten sheet: the current photo at opening, with its stored crop, on a
// screen-sized picture (the cached preview or thumbnail at once, the preview when it comes);
// a preset picker with its vertical form, the straightening slider, and the buttons that store
// the crop on the photo (or on the selection) or remove it. Nothing is rendered: the crop is
// applied when images are exported or sent.
class CropSheet final : public QWidget
{
    Q_OBJECT

public:
    CropSheet(AppState &state, QDialog &dialog);
    ~CropSheet() override;

    static constexpr QSize sheetSize { 1200, 820 };

    const CropEditor &editor() const { return m_editor; }
    const std::shared_ptr<Photo> &photo() const { return m_photo; }
    CropCanvas *canvas() const { return m_canvas; }
    // The photos "Aplicar" and "Quitar el recorte" act on.
    QList<std::shared_ptr<Photo>> targets() const;

private:
    AppState &m_state;
    QDialog &m_dialog;
    CropEditor m_editor;
    std::shared_ptr<Photo> m_photo;
    CropCanvas *m_canvas = nullptr;
    QComboBox *m_ratio = nullptr;
    SegmentedPicker *m_orientation = nullptr;
    QSlider *m_angle = nullptr;
    QLabel *m_angleText = nullptr;
    QCheckBox *m_applyToAll = nullptr;

    QWidget *makeHeader();
    QWidget *makeControls();
    void load();
    // The toggle that stores the crop on the whole selection, shown for two or more photos.
    void showSelectedCount();
    void showAngle();
    void apply(const std::optional<CropSpec> &crop);
};
