// Feeds arbitrary bytes to the configuration file reader. The first bytes
// choose the section and key looked up, so the fuzzer also explores names.
#include "core/inifile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const kSections[] = {"SYSTEM", "WIN_MAIN", "WIN_QDECK", "AD", "", "a"};
    static const char *const kKeys[] = {"v_stabile", "but_radio", "ad_txt_search", "ad_exe_main", "", "k"};
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const QByteArrayView body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const auto v = IniFile::valueIn(body, QString::fromLatin1(kSections[pick % 6]),
                                    QString::fromLatin1(kKeys[(pick / 6) % 6]));
    if (v && v->size() > IniFile::kMaxValueLength)
        __builtin_trap();
    return 0;
}
