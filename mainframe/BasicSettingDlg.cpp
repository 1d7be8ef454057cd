/*
 * Edits copies of the basic settings and writes them back only in apply. The constructor first
 * loads folder, login digest and language into members, because BuildControls fills the widgets
 * from them. Edits to the folder and language then go into those members, while formats and
 * passwords are read from the widgets at the end. apply checks the passwords before it stores
 * anything, and a changed language is loaded before the registered dialogs are told to refresh.
 */
#include "mainframe/BasicSettingDlg.h"

#include "mainframe/BasicSettingControl.h"
#include "mainframe/IIDialog.h"
#include "platform/core/Paths.h"
#include "platform/core/Registry.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "runtime/Globals.h"
#include "runtime/UiLanguage.h"
#include "settings/LoginDefaults.h"
#include "settings/Md5.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vyra {

namespace {

CBasicSettingDlg::FolderPicker g_folderPicker;

QString Str(int id)
{
    return StringTable::Load(id);
}

// Labels end in one colon.
QString LabelText(int id)
{
    QString text = Str(id);
    if (!text.endsWith(QLatin1Char(':')))
        text += QLatin1Char(':');
    return text;
}

// Takes its argument by value because ToMd5Hex overwrites the text it is given; the caller's text
// stays as it was.
QString Md5Of(QString text)
{
    ToMd5Hex(text);
    return text;
}

// FillLanguages joins this folder and the pack name with nothing added between them, so the
// separator must already be in one of the two.
QString LanguagePackFolder()
{
    return g_strAppFolder.isEmpty() ? Paths::ProgramFolder() : g_strAppFolder;
}

} // namespace

const std::vector<CBasicSettingDlg::Language>& CBasicSettingDlg::Languages()
{
    // Each entry's index must equal its place in the table, since the page looks entries up by
    // position: id 1036 gives index 9, and table[9] must be that same entry. The names are UTF-8
    // and are converted as such for the combo box.
    static const std::vector<Language> table = {
        { 0, "English", 9 },
        { 1, "繁體中文", 1028 },
        { 2, "简体中文", 2052 },
        { 3, "日本語", 17 },
        { 4, "Türkçe", 31 },
        { 5, "Español", 10 },
        { 6, "Русский", 25 },
        { 7, "Polski", 21 },
        { 8, "Deutsch", 7 },
        { 9, "Français", 1036 },
        { 10, "Português", 2070 },
        { 11, "Nederlands", 19 },
        { 12, "Việt", 1066 },
        { 13, "ελληνικά", 8 },
        { 14, "Italiano", 16 },
        { 15, "한국의", 18 },
        { 16, "العربية", 5121 },
        { 17, "Český", 5 },
        { 18, "Na Filipino", 1124 },
        { 19, "हिंदी", 1081 },
        { 20, "คนไทย", 30 },
        { 21, "Dansk", 6 },
        { 22, "български", 2 },
    };
    return table;
}

int CBasicSettingDlg::IndexOfLanguage(int languageId)
{
    for (const Language& l : Languages()) {
        if (l.id == languageId)
            return l.index;
    }
    return 0;
}

void CBasicSettingDlg::SetFolderPicker(FolderPicker picker)
{
    g_folderPicker = std::move(picker);
}

CBasicSettingDlg::CBasicSettingDlg(
    CBasicSettingControl& control, IIDialog* registry, QWidget* parent)
    : PropertyPage(parent)
    , m_control(control)
    , m_registry(registry)
{
    setObjectName(QStringLiteral("408"));
    m_control.GetSnapshotPath(m_folder);
    // This fallback is stored as the snapshot folder on OK, even if the user never touched the
    // field.
    if (m_folder.isEmpty())
        m_folder = QStringLiteral("%1/%2/%3/Snapshot")
                       .arg(Paths::DocumentsFolder(), g_szBrand, g_szProduct);
    QString password;
    m_control.GetLoginInfo(m_account, password);
    // The defaults apply only when both parts are empty; an account saved with an empty password
    // is shown as it is.
    if (m_account.isEmpty() && password.isEmpty()) {
        m_account = DefaultAccountName();
        password = DefaultAccountPassword();
    }
    // The page keeps only the digest; the password itself stays in the settings object.
    m_storedMd5 = Md5Of(password);
    password.fill(QLatin1Char('\0'));
    // Starts from the language now running, so that OK without a choice in the combo box reloads
    // nothing.
    m_chosenLanguage = g_nLanguageID;
    BuildControls();
}

CBasicSettingDlg::~CBasicSettingDlg() = default;

void CBasicSettingDlg::BuildControls()
{
    auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };

    // Snapshot formats and folder.
    auto* snapshot = new QGroupBox(Str(232), this);
    named(snapshot, IDC_SNAPSHOT_GROUP);
    auto* grid = new QGridLayout(snapshot);
    grid->addWidget(named(new QLabel(LabelText(233), snapshot), IDC_FORMAT_LABEL), 0, 0);
    auto* formats = new QHBoxLayout;
    m_bmp = new QCheckBox(QStringLiteral("Bmp"), snapshot);
    m_jpg = new QCheckBox(QStringLiteral("Jpg"), snapshot);
    m_png = new QCheckBox(QStringLiteral("Png"), snapshot);
    int bmp = 0;
    int jpg = 0;
    int png = 0;
    m_control.GetBmpFormat(bmp);
    m_control.GetJpgFormat(jpg);
    m_control.GetPngFormat(png);
    const std::pair<QCheckBox*, int> boxes[]
        = { { m_bmp, IDC_BMP }, { m_jpg, IDC_JPG }, { m_png, IDC_PNG } };
    for (auto [box, id] : boxes) {
        named(box, id);
        formats->addWidget(box);
    }
    formats->addStretch(1);
    m_bmp->setChecked(bmp != 0);
    m_jpg->setChecked(jpg != 0);
    m_png->setChecked(png != 0);
    // Called once by hand because setChecked(false) on a box that is already clear emits no
    // toggled signal, so three zero flags would otherwise leave no format chosen.
    KeepOneFormat();
    for (auto [box, id] : boxes)
        connect(box, &QCheckBox::toggled, this, &CBasicSettingDlg::KeepOneFormat);
    grid->addLayout(formats, 0, 1, 1, 2);
    grid->addWidget(named(new QLabel(LabelText(234), snapshot), IDC_PATH_LABEL), 1, 0);
    m_path = new QLineEdit(m_folder, snapshot);
    named(m_path, IDC_PATH);
    m_path->setMinimumWidth(260);
    // textEdited fires for the user's typing but not for setText, which is why OnBrowse updates
    // m_folder itself.
    connect(m_path, &QLineEdit::textEdited, this, [this](const QString& text) { m_folder = text; });
    grid->addWidget(m_path, 1, 1);
    auto* browse = new QPushButton(Str(235), snapshot);
    named(browse, IDC_BROWSE);
    connect(browse, &QPushButton::clicked, this, &CBasicSettingDlg::OnBrowse);
    grid->addWidget(browse, 1, 2);
    grid->setColumnStretch(1, 1);

    // Language.
    auto* language = new QGroupBox(Str(248), this);
    named(language, IDC_LANGUAGE_GROUP);
    auto* row = new QHBoxLayout(language);
    row->addWidget(named(new QLabel(LabelText(247), language), IDC_LANGUAGE_LABEL));
    m_language = new QComboBox(language);
    named(m_language, IDC_LANGUAGE);
    m_language->setMinimumWidth(180);
    row->addWidget(m_language);
    row->addStretch(1);
    FillLanguages();
    // activated reports only the user's own choice, so selecting an entry from code does not
    // change m_chosenLanguage.
    connect(m_language, &QComboBox::activated, this, &CBasicSettingDlg::OnLanguageSelected);

    // The saved login: kept hidden, texts set all the same.
    auto* account = new QGroupBox(Str(326), this);
    named(account, IDC_ACCOUNT_GROUP);
    auto* form = new QGridLayout(account);
    form->addWidget(named(new QLabel(LabelText(110), account), IDC_ACCOUNT_LABEL), 0, 0);
    form->addWidget(named(new QLabel(LabelText(209), account), IDC_PASSWORD_LABEL), 1, 0);
    form->addWidget(named(new QLabel(LabelText(327), account), IDC_CONFIRM_LABEL), 2, 0);
    m_accountEdit = new QLineEdit(m_account, account);
    // The account can't be edited here; apply saves m_account, not the text of this field.
    m_accountEdit->setReadOnly(true);
    m_password = new QLineEdit(m_storedMd5, account);
    m_confirm = new QLineEdit(m_storedMd5, account);
    const std::pair<QLineEdit*, int> edits[] = { { m_accountEdit, IDC_ACCOUNT },
        { m_password, IDC_PASSWORD }, { m_confirm, IDC_CONFIRM } };
    int line = 0;
    for (auto [edit, id] : edits) {
        named(edit, id);
        // An MD5 digest in hex has 32 characters and just fits. A smaller limit would cut the
        // shown digest, which would then differ from m_storedMd5 and count as a typed password.
        edit->setMaxLength(32);
        form->addWidget(edit, line++, 1);
    }
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm->setEchoMode(QLineEdit::Password);
    connect(m_confirm, &QLineEdit::editingFinished, this, [this] { CheckPasswords(); });
    account->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(snapshot);
    layout->addWidget(language);
    layout->addWidget(account);
    layout->addStretch(1);
}

void CBasicSettingDlg::FillLanguages()
{
    // English always; then each language whose pack is in the program folder, in this order.
    static const int probeOrder[] = { 1, 2, 3, 14, 7, 6, 5, 4, 11, 8, 10, 9, 20, 22 };
    const auto& table = Languages();
    m_language->addItem(QString::fromUtf8(table[0].name));
    m_positions.emplace_back(0, 0);
    const QString folder = LanguagePackFolder();
    for (int index : probeOrder) {
        // A table entry missing from probeOrder, such as index 12, is not offered even if its pack
        // is present.
        const QString pack = UiResourceLibraryName(table[size_t(index)].id);
        if (pack.isEmpty() || !QFileInfo(folder + pack).isFile())
            continue;
        // The count is taken before the item is added, so it is the position the item will get.
        // With packs for indexes 2 and 9 only, m_positions becomes (0,0), (1,2), (2,9).
        m_positions.emplace_back(m_language->count(), index);
        m_language->addItem(QString::fromUtf8(table[size_t(index)].name));
    }
    const int current = IndexOfLanguage(g_nLanguageID);
    // A running language that is not on offer leaves the combo box on English, but
    // m_chosenLanguage keeps the running id until the user picks something.
    int position = 0;
    for (auto [pos, index] : m_positions) {
        if (index == current)
            position = pos;
    }
    m_language->setCurrentIndex(position);
}

std::vector<int> CBasicSettingDlg::OfferedLanguages() const
{
    // m_positions was filled in combo order, so the ids come out in that order too: 9, 2052, 1036
    // when only the packs for indexes 2 and 9 are found.
    std::vector<int> ids;
    for (auto [pos, index] : m_positions)
        ids.push_back(Languages()[size_t(index)].id);
    return ids;
}

void CBasicSettingDlg::OnLanguageSelected(int position)
{
    // The running language is the fallback for a position that is not in m_positions. With the
    // pairs (0,0), (1,2), (2,9), position 2 gives index 9 and so id 1036.
    int index = IndexOfLanguage(g_nLanguageID);
    for (auto [pos, i] : m_positions) {
        if (pos == position)
            index = i;
    }
    m_chosenLanguage = Languages()[size_t(index)].id;
}

// Runs on each toggle. Clearing the last box ticks Bmp, which emits toggled again; that nested
// call finds a box ticked and ends.
void CBasicSettingDlg::KeepOneFormat()
{
    // At least one snapshot format is always chosen: none left means BMP.
    if (!m_bmp->isChecked() && !m_jpg->isChecked() && !m_png->isChecked())
        m_bmp->setChecked(true);
}

void CBasicSettingDlg::OnBrowse()
{
    const QString title = Str(236);
    const QString folder = g_folderPicker
        ? g_folderPicker(this, title, m_folder)
        : QFileDialog::getExistingDirectory(this, title, m_folder, QFileDialog::ShowDirsOnly);
    // An empty answer means the user cancelled, so the folder and the field keep their text.
    if (folder.isEmpty())
        return;
    m_folder = folder;
    m_path->setText(folder);
}

bool CBasicSettingDlg::CheckPasswords()
{
    // A text left as shown is the stored digest; anything else was typed and is compared by
    // its own digest.
    auto digest
        = [this](const QString& text) { return text == m_storedMd5 ? m_storedMd5 : Md5Of(text); };
    // Comparing digests lets a typed text match an untouched field: if the saved password itself
    // is typed into one field only, its digest equals the stored one and the check passes.
    if (digest(m_password->text()) != digest(m_confirm->text())) {
        MessageBox::Show(this, Str(328), MB_OK);
        return false;
    }
    return true;
}

void CBasicSettingDlg::apply()
{
    // A mismatch ends here before anything is stored, so the settings and the language all stay as
    // they were.
    if (!CheckPasswords())
        return;
    m_control.SetFormats(
        m_bmp->isChecked() ? 1 : 0, m_jpg->isChecked() ? 1 : 0, m_png->isChecked() ? 1 : 0);
    m_control.SetSnapshotPath(m_folder);
    if (m_chosenLanguage > 0)
        m_control.SetLanguage(m_chosenLanguage);
    // Only a typed password changes the saved login. Left as shown, the login stays as it was:
    // the built-in defaults a page shows for an empty login are never written anywhere.
    QString typed;
    // A separate flag is needed because an empty text can be a real entry: clearing both fields
    // passes the check and saves an empty password.
    bool wasTyped = true;
    if (m_password->text() != m_storedMd5)
        typed = m_password->text();
    else if (m_confirm->text() != m_storedMd5)
        typed = m_confirm->text();
    else
        wasTyped = false;
    if (wasTyped)
        m_control.SetLoginInfo(m_account, typed);
    typed.fill(QLatin1Char('\0'));

    if (m_chosenLanguage != g_nLanguageID) {
        g_nLanguageID = m_chosenLanguage;
        // The new pack must be loaded before UpdateAll, or the dialogs would fetch their texts in
        // the old language.
        LoadUiLanguageDll(g_nLanguageID);
        if (m_registry)
            m_registry->UpdateAll();
    }
    // Written on each OK that passes the check, whether or not the language changed.
    WriteLanguageId(g_nLanguageID);
}

void CBasicSettingDlg::WriteLanguageId(int id)
{
    // A failed write only means the language holds for this run.
    Registry::SetValue(
        Hive::CurrentUser, UserProductKey(), QStringLiteral("LangID"), QString::number(id));
}

} // namespace vyra
