#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class AppState;
class CameraHub;
class PortField;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class UploadStore;

// The camera window: reception by cable and by Wi-Fi switched on and off, the folder images
// arrive in, what to type into the camera's FTP menu, the upload server arrivals are sent on to,
// and whether the newest arrival is shown large. It holds no reception state: everything it
// shows is the hub's, followed while it is open, and its switches show what the hub holds after
// each click. Closing it stops nothing.
class CameraSheet final : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize sheetSize { 720, 800 };

    // Over the application's hub and upload servers unless others are given.
    CameraSheet(
        AppState &state, QDialog &dialog, CameraHub *hub = nullptr, UploadStore *store = nullptr);
    ~CameraSheet() override;

    // The addresses shown for "Servidor" and "También"; this computer's when the window opens.
    const QStringList &addresses() const { return m_addresses; }
    void setAddresses(const QStringList &addresses);

    // The column of the count, shown while images have been received.
    QWidget *counterBox() const { return m_counterBox; }
    QLabel *counterText() const { return m_counter; }
    QLabel *lastNameText() const { return m_lastName; }
    QLabel *folderName() const { return m_folderName; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *openFolderButton() const { return m_openFolder; }
    QCheckBox *usbSwitch() const { return m_usbSwitch; }
    QLabel *usbStatusText() const { return m_usbStatus; }
    QCheckBox *wifiSwitch() const { return m_wifiSwitch; }
    QLabel *wifiStatusText() const { return m_wifiStatus; }
    QLabel *serverText() const { return m_server; }
    QLabel *alsoLabel() const { return m_alsoLabel; }
    QLabel *alsoText() const { return m_also; }
    PortField *portField() const { return m_port; }
    QLabel *passwordText() const { return m_password; }
    QPushButton *otherPasswordButton() const { return m_otherPassword; }
    QWidget *renewedWarning() const { return m_renewed; }
    QComboBox *serverPicker() const { return m_picker; }
    QCheckBox *followSwitch() const { return m_follow; }
    QLabel *footerText() const { return m_footer; }
    QPushButton *closeButton() const { return m_close; }
    // The folder panel while it is open.
    QFileDialog *folderPanel() const { return m_panel; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeFolderSection();
    QWidget *makeUsbSection();
    QWidget *makeWifiSection();
    QWidget *makeArrivalSection();
    QWidget *makeFooter();
    void chooseFolder();
    void fillServers();
    void sync();

    AppState &m_state;
    QDialog &m_dialog;
    CameraHub &m_hub;
    UploadStore &m_store;
    QStringList m_addresses;
    QWidget *m_counterBox = nullptr;
    QLabel *m_counter = nullptr;
    QLabel *m_lastName = nullptr;
    QLabel *m_folderName = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_openFolder = nullptr;
    QCheckBox *m_usbSwitch = nullptr;
    QLabel *m_usbStatus = nullptr;
    QCheckBox *m_wifiSwitch = nullptr;
    QLabel *m_wifiStatus = nullptr;
    QLabel *m_server = nullptr;
    QLabel *m_alsoLabel = nullptr;
    QLabel *m_also = nullptr;
    PortField *m_port = nullptr;
    QLabel *m_user = nullptr;
    QLabel *m_password = nullptr;
    QPushButton *m_otherPassword = nullptr;
    QWidget *m_renewed = nullptr;
    QComboBox *m_picker = nullptr;
    QCheckBox *m_follow = nullptr;
    QLabel *m_footer = nullptr;
    QPushButton *m_close = nullptr;
    QPointer<QFileDialog> m_panel;
};
