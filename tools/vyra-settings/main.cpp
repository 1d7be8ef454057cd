// vyra-settings: deciphers a settings file to standard output, or enciphers one in place.
//
//   vyra-settings decrypt FILE   prints the plain XML (exit 1 when FILE is not enciphered or
//                                fails its digest check)
//   vyra-settings encrypt FILE   enciphers FILE in place, atomically (exit 1 on failure;
//                                a file that is enciphered already is left alone, exit 2)

#include "settings/SettingsCipher.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: vyra-settings decrypt FILE\n       vyra-settings encrypt FILE\n");
    return 64;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    const QString path = QFile::decodeName(argv[2]);
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "vyra-settings: %s: no such file\n", argv[2]);
        return 1;
    }
    QByteArray plain;
    if (std::strcmp(argv[1], "decrypt") == 0) {
        if (!vyra::DecryptSettingsFileBytes(path, plain)) {
            std::fprintf(stderr, "vyra-settings: %s: not an enciphered settings file, or damaged\n",
                argv[2]);
            return 1;
        }
        if (!plain.isEmpty()
            && std::fwrite(plain.constData(), size_t(plain.size()), 1, stdout) != 1)
            return 1;
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (std::strcmp(argv[1], "encrypt") == 0) {
        // Enciphering twice would make a file no reader takes as settings any more.
        if (vyra::DecryptSettingsFileBytes(path, plain)) {
            std::fprintf(stderr, "vyra-settings: %s: already enciphered\n", argv[2]);
            return 2;
        }
        if (!vyra::EncryptSettingsFile(path)) {
            std::fprintf(stderr, "vyra-settings: %s: cannot encipher\n", argv[2]);
            return 1;
        }
        return 0;
    }
    return Usage();
}
