// The refused-section rule of the two files besides setting.xml: what their reader refused is
// written back as it was read, never by their writer.
#include "settings/SettingsFiles.h"

#include "tests/common/DecipheredFile.h"
#include "tests/common/TestEnv.h"
#include "tests/settings/CanonicalXml.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace vyra;

// Runs the same two files through a refusing and then an accepting reader. Between the passes only
// the reader's return value differs, so the refusal alone must decide whether the registered
// writer runs.
TEST(SettingsFilesRefusedTest, RefusedConnectionMapAndMatrixServersAreWrittenBackAsRead)
{
    const QByteArray matrix = "<Client_Matrix_Setting><MatrixsNode Future=\"2\">"
                              "<Matrix Name=\"Wall A\" ID=\"1\" IP=\"127.0.0.1\" Port=\"7000\"/>"
                              "</MatrixsNode></Client_Matrix_Setting>";
    const QByteArray connections = "<DeviceConnectionMap Future=\"2\"><NVS ID=\"n\">"
                                   "<Site Index=\"3\" DFlag=\"1\"/></NVS></DeviceConnectionMap>";
    for (bool refuse : { true, false }) {
        SCOPED_TRACE(refuse ? "refused" : "accepted");
        const QString dir = vyra::test::MakeTempDir(QStringLiteral("refused-files"));
        ASSERT_TRUE(vyra::test::WriteFileBytes(dir + QStringLiteral("/MatrixSetting.xml"), matrix));
        ASSERT_TRUE(
            vyra::test::WriteFileBytes(dir + QStringLiteral("/ConnectionInfo.xml"), connections));
        // One object does both the reading and the writing. The refusal is an answer of its
        // reader, so a second object that had not read the files would have nothing to go by.
        CSettingsFiles files(dir);
        int writes = 0;
        const auto reader = [refuse](CXmlDocument&, const IEnXMLDOMElement&) { return !refuse; };
        // Both files share this writer and its counter. Its mark, Written="1", is not in the
        // input, so finding it in a saved file proves that the writer ran for that file.
        const auto writer = [&writes](CXmlDocument& doc, IEnXMLDOMElement& e) {
            ++writes;
            e.SetAttribute(doc, QStringLiteral("Written"), QStringLiteral("1"));
        };
        files.SetConnectionMapReader(reader);
        files.SetConnectionMapWriter(writer);
        files.SetMatrixServersReader(reader);
        files.SetMatrixServersWriter(writer);
        ASSERT_TRUE(files.ReadConnectionInfo());
        ASSERT_TRUE(files.ReadMatrixSettings());
        // The names differ in level: "DeviceConnectionMap" is the root of its file, while
        // "MatrixsNode" is a child of the root of MatrixSetting.xml.
        EXPECT_EQ(files.IsSectionRefused(QStringLiteral("DeviceConnectionMap")), refuse);
        EXPECT_EQ(files.IsSectionRefused(QStringLiteral("MatrixsNode")), refuse);
        ASSERT_TRUE(files.WriteConnectionInfo());
        ASSERT_TRUE(files.WriteMatrixSettings());
        // When accepted, one call per file gives 1 + 1 = 2.
        EXPECT_EQ(writes, refuse ? 0 : 2);
        const QString savedConnections = vyra::test::CanonicalSection(
            vyra::test::DecipheredFile(dir + QStringLiteral("/ConnectionInfo.xml")), {});
        const QString savedMatrix = vyra::test::CanonicalSection(
            vyra::test::DecipheredFile(dir + QStringLiteral("/MatrixSetting.xml")), {});
        if (refuse) {
            // The input was plain text and the saved file is deciphered first, so the canonical
            // forms are compared, not the bytes on disk.
            EXPECT_EQ(savedConnections, vyra::test::CanonicalSection(connections, {}));
            EXPECT_EQ(savedMatrix, vyra::test::CanonicalSection(matrix, {}));
        } else {
            EXPECT_TRUE(savedConnections.contains(QStringLiteral("Written=[1]")))
                << savedConnections.toStdString();
            EXPECT_TRUE(savedMatrix.contains(QStringLiteral("Written=[1]")))
                << savedMatrix.toStdString();
        }
    }
}
