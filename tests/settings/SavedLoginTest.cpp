/*
 * Writes a login through the settings writer and reads it back through the start-up reader, which
 * must find the same folder on its own. The two sides share the documents folder from the
 * environment and the global brand and product names, so the test sets these first and restores
 * them last.
 */
#include "settings/SavedLogin.h"

#include "settings/BasicSettingsSection.h"
#include "settings/SettingsFiles.h"
#include "app/VyraClientApp.h"
#include "xml/XmlDocument.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace vyra;

// The start-up finds the login saved by the settings writer in documents/brand/product.
TEST(SavedLoginTest, ReadsLoginOfDataFolder)
{
    const QString docs = vyra::test::MakeTempDir(QStringLiteral("docs"));
    // A null array means the variable was unset, which the end of the test restores differently
    // from an empty value.
    const QByteArray oldDocs = qgetenv("VYRA_DOCUMENTS_DIR");
    qputenv("VYRA_DOCUMENTS_DIR", docs.toUtf8());
    const QString oldBrand = g_szBrand, oldProduct = g_szProduct;
    g_szBrand = QStringLiteral("Kestrava");
    g_szProduct = QStringLiteral("KEST-Client");

    QString account, password;
    ReadSavedLogin(account, password);
    EXPECT_TRUE(account.isEmpty());
    EXPECT_TRUE(password.isEmpty());
    EXPECT_FALSE(QDir(docs + QStringLiteral("/Kestrava")).exists()) << "reading creates nothing";

    const QString folder = docs + QStringLiteral("/Kestrava/KEST-Client");
    ASSERT_TRUE(QDir().mkpath(folder));
    BasicSettingValues saved;
    saved.account = QStringLiteral("operator");
    saved.password = QStringLiteral("pa\u00df");
    CSettingsFiles files(folder);
    // The callback holds saved by reference and needs it alive while WriteSettings runs.
    files.SetSectionWriter(
        CBasicSettingsSection::kSectionName, [&](CXmlDocument& doc, IEnXMLDOMElement& e) {
            CBasicSettingsSection::Write(doc, e, saved);
        });
    ASSERT_TRUE(files.WriteSettings());

    // Both strings were empty after the first read, so the values compared below come from the
    // written file.
    ReadSavedLogin(account, password);
    EXPECT_EQ(account, saved.account);
    EXPECT_EQ(password, saved.password);

    g_szBrand = oldBrand;
    g_szProduct = oldProduct;
    if (oldDocs.isNull())
        qunsetenv("VYRA_DOCUMENTS_DIR");
    else
        qputenv("VYRA_DOCUMENTS_DIR", oldDocs);
}
