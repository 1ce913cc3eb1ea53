// The stored configuration as a restart reads it. The input's last four bytes are replaced by the CRC-32 of the rest,
// so that the fuzzer reaches the records rather than the checksum. What parses is written at the next commit, and
// that file must read back to the same objects and properties.
#include "fuzz/Input.h"

#include "hosts/store/StoreFile.h"

#include <boost/crc.hpp>

#include <string>
#include <vector>

namespace {

constexpr size_t kCrcSize = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kCrcSize)
        return 0;
    std::vector<uint8_t> bytes(data, data + size - kCrcSize);
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    for (size_t i = 0; i < kCrcSize; ++i)
        bytes.push_back(uint8_t(crc.checksum() >> (8 * i)));

    store::Records records;
    std::string reason;
    if (!store::Parse(bytes, records, reason))
        return 0;
    const std::string written = store::Serialize(records);
    store::Records again;
    fuzz::Check(store::Parse({reinterpret_cast<const uint8_t*>(written.data()), written.size()}, again, reason) &&
                    store::Serialize(again) == written,
                "a written store reads back as it was");
    return 0;
}
