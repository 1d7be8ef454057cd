#include "settings/SavedLogin.h"

#include "settings/BasicSettingsSection.h"
#include "settings/SettingsFiles.h"
#include "runtime/Globals.h"
#include "platform/core/Paths.h"

namespace vyra {

void ReadSavedLogin(QString& account, QString& password)
{
    // No document exists yet: setting.xml is found in the data folder (documents, brand,
    // product) directly, and nothing is created on the way.
    const QString path = Paths::DocumentsFolder() + QLatin1Char('/') + g_szBrand + QLatin1Char('/')
        + g_szProduct + QLatin1Char('/') + CSettingsFiles::kSettingFileName;
    CBasicSettingsSection::ReadSavedLogin(path, account, password);
}

} // namespace vyra
