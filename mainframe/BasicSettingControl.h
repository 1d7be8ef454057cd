#pragma once

// The client's basic settings at run time: snapshot formats and folder, the saved login and the
// user-interface language. One instance, owned by the main frame; the document reads it from
// and writes it to "BasicSettings" of setting.xml, the snapshot code reads it, the Basic
// Setting page edits it. The password is held as typed, in memory only; it is never traced.
//
// UI thread only.

#include "settings/BasicSettingsSection.h"

#include <QString>

namespace vyra {

class CBasicSettingControl {
public:
    CBasicSettingControl() = default;
    virtual ~CBasicSettingControl();

    void GetBmpFormat(int& value) const { value = m_values.bmpFormat; }
    void GetJpgFormat(int& value) const { value = m_values.jpgFormat; }
    void GetPngFormat(int& value) const { value = m_values.pngFormat; }
    void GetSnapshotPath(QString& path) const { path = m_values.snapshotPath; }
    void GetLoginInfo(QString& account, QString& password) const;
    void GetLanguage(int& language) const { language = m_language; }

    // From the attribute texts "Bmp", "Jpg", "Png": empty counts as "0", else the decimal value.
    void SetBmpFormat(const QString& text);
    void SetJpgFormat(const QString& text);
    void SetPngFormat(const QString& text);
    // The page stores its check states directly.
    void SetFormats(int bmp, int jpg, int png);
    void SetSnapshotPath(const QString& path) { m_values.snapshotPath = path; }
    void SetLoginInfo(const QString& account, const QString& password);
    void SetLanguage(int language) { m_language = language; }

    // The whole record as the settings file reads and writes it.
    const BasicSettingValues& Values() const { return m_values; }
    void SetValues(const BasicSettingValues& values) { m_values = values; }

private:
    BasicSettingValues m_values;
    int m_language = 0;
};

} // namespace vyra
