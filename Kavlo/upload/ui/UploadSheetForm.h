#pragma once

#include "platform/keychain/Keychain.h"

#include <QList>
#include <QWidget>

class CoreState;
class PortField;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SegmentedPicker;
class UploadSheetModel;

// The form of the upload window for the server at one position of the store: the cards
// "Servidor", "Qué se envía" and "Reglas". Every control reads its field from the store and
// writes it back through the window's model at once; the form follows the store, the test state
// and the label settings without being rebuilt, so a field being typed in keeps its cursor.
class UploadSheetForm final : public QWidget
{
    Q_OBJECT

public:
    UploadSheetForm(
        UploadSheetModel &model, CoreState &state, int index, QWidget *parent = nullptr);

    int index() const { return m_index; }

    // The controls, for the tests.
    QLineEdit *nameField() const { return m_name; }
    SegmentedPicker *protocolPicker() const { return m_protocol; }
    QLabel *warningLabel() const { return m_warningText; }
    QWidget *warningRow() const { return m_warning; }
    QLineEdit *hostField() const { return m_host; }
    PortField *portField() const { return m_port; }
    QLineEdit *userField() const { return m_user; }
    QLineEdit *passwordField() const { return m_password; }
    // The note under the password when the keychain could not keep it.
    QWidget *keychainNote() const { return m_keychainNote; }
    QLabel *keychainNoteLabel() const { return m_keychainNoteText; }
    QLineEdit *folderField() const { return m_folder; }
    QLabel *folderCaption() const { return m_folderCaption; }
    QCheckBox *passiveToggle() const { return m_passive; }
    QCheckBox *verifyToggle() const { return m_verify; }
    QCheckBox *tempRenameToggle() const { return m_tempRename; }
    QPushButton *testButton() const { return m_test; }
    QWidget *testResultRow() const { return m_result; }
    QLabel *testResultLabel() const { return m_resultText; }
    QComboBox *presetPicker() const { return m_preset; }
    QLabel *presetCaption() const { return m_presetCaption; }
    QComboBox *colorAfterPicker() const { return m_colorAfter; }
    QComboBox *autoColorPicker() const { return m_autoColor; }
    QCheckBox *skipSentToggle() const { return m_skipSent; }
    QPushButton *forgetSentButton() const { return m_forget; }
    // The titles of the cards, in order.
    QStringList cardTitles() const;

    // The texts of the caption under "Carpeta".
    static QString folderCaptionText(bool sftp);
    static QString presetCaptionText(bool hasPreset);
    // The note for why the keychain could not give or keep the password.
    static QString keychainNoteText(KeychainStatus problem);
    // The password field's placeholder: where the password goes, as this computer keeps it.
    static QString passwordPlaceholder(bool keychain);

private:
    QWidget *makeServerCard();
    QWidget *makeSendCard();
    QWidget *makeRulesCard();
    QComboBox *makeColorPicker(const QString &title);

    void refresh();
    void refreshKeychainNote();
    void refreshTest();
    void refreshPresets();
    void refreshColors();

    UploadSheetModel &m_model;
    CoreState &m_state;
    int m_index = -1;
    QList<QWidget *> m_cards;

    QLineEdit *m_name = nullptr;
    SegmentedPicker *m_protocol = nullptr;
    QWidget *m_warning = nullptr;
    QLabel *m_warningText = nullptr;
    QLineEdit *m_host = nullptr;
    PortField *m_port = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QWidget *m_keychainNote = nullptr;
    QLabel *m_keychainNoteText = nullptr;
    QLineEdit *m_folder = nullptr;
    QLabel *m_folderCaption = nullptr;
    QCheckBox *m_passive = nullptr;
    QCheckBox *m_verify = nullptr;
    QCheckBox *m_tempRename = nullptr;
    QPushButton *m_test = nullptr;
    QWidget *m_result = nullptr;
    QLabel *m_resultIcon = nullptr;
    QLabel *m_resultText = nullptr;

    QComboBox *m_preset = nullptr;
    QLabel *m_presetCaption = nullptr;
    QComboBox *m_colorAfter = nullptr;
    QComboBox *m_autoColor = nullptr;
    QCheckBox *m_skipSent = nullptr;
    QPushButton *m_forget = nullptr;
};
