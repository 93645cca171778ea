// The partition search's state records from arbitrary bytes: reading must
// not crash or read outside them, and what it reads is written back as
// records that read back the same.
#include "partition/search_state.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    platform::job_state kept{1, data[0], std::string(reinterpret_cast<const char*>(data + 1), size - 1)};
    const std::optional<search_state> state = read_search_state(kept);
    if (!state)
        return 0;
    const std::string written = search_state_records(*state);
    const std::optional<search_state> again =
        read_search_state({1, uint64_t(state->found.size()), written});
    if (!again || search_state_records(*again) != written)
        std::abort();
    return 0;
}
