/*
 * Looks each secret up in the registry store and returns the built-in text when the setting is
 * absent or unusable. The two public functions share one lookup but judge the result differently:
 * the pass phrase need only be non-empty, the key string must pass a length and character test.
 */
#include "settings/SettingsSecrets.h"

#include "platform/core/Registry.h"

namespace vyra {
namespace {

// 83 ASCII characters: team tag, colon, eleven names, full stop, fourteen punctuation marks.
constexpr char kBuiltInPassPhrase[]
    = "JjsaxCfb:Swuy,Aftc,Xtinbkjm,Umy,Gxgbo,Ljwk,Udqv,Hpfj,Sgheb,Ycms,Wwub.??#-~%*!;][{}=";
static_assert(sizeof(kBuiltInPassPhrase) == 84);

constexpr char kBuiltInKeyString[] = "JINFRSLYNEMLCDOIESGWKCYPUVMITENV";
static_assert(sizeof(kBuiltInKeyString) == 33);

QString MachineSetting(const char* name, const QString& builtIn)
{
    return Registry::Setting(QLatin1String(kSecretsRegistryKey), QLatin1String(name), builtIn);
}

} // namespace

QString SettingsPassPhrase()
{
    const QString builtIn = QString::fromLatin1(kBuiltInPassPhrase);
    const QString value = MachineSetting(kPassPhraseValueName, builtIn);
    return value.isEmpty() ? builtIn : value;
}

QByteArray SavedPasswordKeyString()
{
    const QString builtIn = QString::fromLatin1(kBuiltInKeyString);
    const QString value = MachineSetting(kPasswordKeyValueName, builtIn);
    if (value.size() == 32) {
        // Space (0x20) and DEL (0x7f) fail, so 32 characters make exactly 32 bytes.
        bool printable = true;
        for (QChar c : value)
            printable = printable && c.unicode() > 0x20 && c.unicode() < 0x7f;
        if (printable)
            return value.toLatin1();
    }
    return QByteArray(kBuiltInKeyString);
}

} // namespace vyra
