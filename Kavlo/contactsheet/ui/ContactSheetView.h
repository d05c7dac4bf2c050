#pragma once

#include "contactsheet/ContactItem.h"
#include "contactsheet/ContactLayout.h"
#include "contactsheet/ContactOptions.h"

#include <QCache>
#include <QImage>
#include <QWidget>

#include <memory>

class CoreState;
class ContactPreviewArea;
class Photo;
class QButtonGroup;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

// The contact-sheet window: a form of option sections beside a live preview of one page, the
// templates menu in the header, and a footer with the sheet's summary, "Cancelar" and
// "Crear PDF…". Every control writes the working options at once; the preview follows 0.12 s
// after the last change, drawn off the main thread, and a result that is no longer current is
// dropped. Nothing is stored until a PDF is made (templates aside). Main thread.
class ContactSheetView final : public QWidget
{
    Q_OBJECT

public:
    ContactSheetView(CoreState &state, QDialog &dialog);
    ~ContactSheetView() override;

    // Its size when first shown, as far as the screen allows, and the smallest it shrinks to:
    // the settings column whole beside a preview that still shows a page.
    static constexpr QSize sheetSize { 1320, 880 };
    static constexpr QSize minimumSheetSize { 960, 620 };
    // Width of the settings column, its scroll bar included.
    static constexpr int formWidth = 470;
    static constexpr int previewDelayMs = 120;

    const ContactOptions &options() const { return m_o; }
    // Replaces the working options; a change brings the page back to the first when it is now
    // out of range, and schedules a preview.
    void setOptions(const ContactOptions &options);
    bool onlySelection() const { return m_onlySelection; }
    QSize sizeHint() const override;
    void setOnlySelection(bool onlySelection);
    int page() const { return m_page; }
    void setPage(int page);
    void previousPage();
    void nextPage();

    QList<std::shared_ptr<Photo>> photos() const;
    ContactLayout sheetLayout() const;
    // "100 imágenes · 4 páginas · 5 × 6 por página".
    QString summaryText() const;

    const QList<ContactPreset> &presets() const { return m_presets; }
    void applyTemplate(const ContactPreset &preset);
    void startNaming();
    void cancelNaming();
    void saveTemplate();
    void deleteTemplate(const ContactPreset &preset);
    bool isNaming() const { return m_naming; }
    QLineEdit *nameField() const { return m_nameField; }
    QMenu *templatesMenu() const { return m_templatesMenu; }

    const QImage &preview() const { return m_preview; }
    // Page drawings started, and previews shown; tests follow the scheduling with them.
    int renderCount() const { return m_renderCount; }
    int previewCount() const { return m_previewCount; }

    // Asks for the file and starts the sheet ("Crear PDF…").
    void createPDF();

    // A choice of a caption line's picker: its text, the value it stores, and the title of the
    // menu section that holds it (empty for "Nada" and "Número", which come first).
    struct CaptionChoice
    {
        QString section;
        QString text;
        QString value;
        friend bool operator==(const CaptionChoice &, const CaptionChoice &) = default;
    };
    static QList<CaptionChoice> captionFieldChoices();
    // The label of a watermark place in the "Dónde" picker.
    static QString watermarkPlaceLabel(ContactWMPlace place);

Q_SIGNALS:
    void previewShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CoreState &m_state;
    QDialog &m_dialog;
    ContactOptions m_o;
    bool m_onlySelection = false;
    int m_page = 0;
    QImage m_preview;
    // Preview thumbnails by ContactItem::thumbKey, bounded by their bytes (in KiB); entries
    // that fall out are read again from the disk cache.
    QCache<QString, QImage> m_thumbs;
    QList<ContactPreset> m_presets;
    bool m_naming = false;
    quint64 m_generation = 0;
    int m_renderCount = 0;
    int m_previewCount = 0;
    bool m_syncing = false;

    QTimer *m_previewTimer = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_create = nullptr;
    QButtonGroup *m_scope = nullptr;
    QStackedWidget *m_templates = nullptr;
    QMenu *m_templatesMenu = nullptr;
    QLineEdit *m_nameField = nullptr;
    ContactPreviewArea *m_previewArea = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QLabel *m_pageText = nullptr;
    // Re-reads every control from m_o (and the scope and pager from the state).
    QList<std::function<void()>> m_syncs;

    QWidget *makeHeader();
    QWidget *makeForm();
    QWidget *makePreviewColumn();
    QWidget *makeFooter();
    QWidget *scopeSection();
    QWidget *headerFooterSection();
    QWidget *pageSection();
    QWidget *gridSection();
    QWidget *captionSection();
    QWidget *watermarkSection();
    QWidget *pdfSection();
    QWidget *logoPicker(QString ContactOptions::*field, QWidget *parent);
    void rebuildTemplatesMenu();
    void change(const std::function<void(ContactOptions &)> &edit);
    void sync();
    void schedulePreview();
    void renderPreview(quint64 generation);
    void drawPage(quint64 generation, const QList<ContactItem> &items,
        const ContactOptions &options, int page);
};
