#pragma once

// The "Basic Setting" page of the Settings sheet: snapshot formats and folder, the interface
// language, and a hidden account section for the saved login. Values are copied in from the
// frame's basic-settings object when the page is made and written back on OK. Controls carry
// their ids as object names.
//
// UI thread only.

#include "platform/ui/PropertySheet.h"

#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

class IIDialog;

namespace vyra {

class CBasicSettingControl;

class CBasicSettingDlg : public PropertyPage {
    Q_OBJECT
public:
    enum {
        IDC_SNAPSHOT_GROUP = 1102,
        IDC_FORMAT_LABEL = 1103,
        IDC_BMP = 1104,
        IDC_JPG = 1105,
        IDC_PNG = 1106,
        IDC_PATH_LABEL = 1107,
        IDC_PATH = 1108,
        IDC_BROWSE = 1109,
        IDC_LANGUAGE_GROUP = 1124,
        IDC_LANGUAGE_LABEL = 1125,
        IDC_LANGUAGE = 1050,
        IDC_ACCOUNT_GROUP = 1147,
        IDC_ACCOUNT_LABEL = 1148,
        IDC_PASSWORD_LABEL = 1086,
        IDC_CONFIRM_LABEL = 1149,
        IDC_ACCOUNT = 1022,
        IDC_PASSWORD = 1024,
        IDC_CONFIRM = 1152,
    };

    // One language the page can offer.
    struct Language {
        int index; // position in the language table
        const char* name; // shown in the combo box
        int id; // language id stored
    };
    // The language table; entry 0 is English.
    static const std::vector<Language>& Languages();
    // The table index of a language id; 0 (English) for an unknown id.
    static int IndexOfLanguage(int languageId);

    // control: the frame's basic settings; registry: the dialogs told about a language change.
    CBasicSettingDlg(CBasicSettingControl& control, IIDialog* registry, QWidget* parent = nullptr);
    ~CBasicSettingDlg() override;

    // The folder picker of Browse (tests replace it; an empty function restores the dialog).
    // It gets the parent, the title and the current folder and answers the chosen folder, or
    // an empty text when the user cancelled.
    using FolderPicker = std::function<QString(QWidget*, const QString&, const QString&)>;
    static void SetFolderPicker(FolderPicker picker);

    // The account section's check: the password and its confirmation match (each compared as
    // typed or, when left as shown, as the stored digest). Shows message 328 when not.
    bool CheckPasswords();
    // "LangID" under the user's product key: the decimal text of id.
    static void WriteLanguageId(int id);

    bool canLeave() override { return true; }
    void apply() override;

    // The language ids offered, in combo order.
    std::vector<int> OfferedLanguages() const;
    int ChosenLanguage() const { return m_chosenLanguage; }

private:
    void BuildControls();
    void FillLanguages();
    void OnBrowse();
    void OnLanguageSelected(int position);
    void KeepOneFormat();

    CBasicSettingControl& m_control;
    IIDialog* m_registry;
    QString m_folder;
    QString m_account;
    QString m_storedMd5; // digest of the saved password as the page got it
    int m_chosenLanguage = 0;
    // Combo position -> table index.
    std::vector<std::pair<int, int>> m_positions;
    QCheckBox* m_bmp = nullptr;
    QCheckBox* m_jpg = nullptr;
    QCheckBox* m_png = nullptr;
    QLineEdit* m_path = nullptr;
    QComboBox* m_language = nullptr;
    QLineEdit* m_accountEdit = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
};

} // namespace vyra
