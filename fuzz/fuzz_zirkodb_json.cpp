// Feeds arbitrary bytes to zirko-db's JSON reader and the record fitting
// behind it; the first byte picks --truncate, --lossy and links.
#include "zirkodb_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzZirkoDb(SourceFormat::Json, data, size);
}
