// The input is a volume: its sectors go through the collection as a deep
// scan shows them, in two stretches; a carved file of each named type is
// put at every 4 KiB, and each is named from what was found and from its
// own bytes. Every name given must be a path made of whole names.
#include "recovery/names/carved_names.h"
#include "recovery/names/remnant_collector.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    names::remnant_collector remnants;
    const size_t half = size / 2 / 512 * 512;
    remnants.look(0, data, half);
    remnants.look(half, data + half, size - half);

    const char* types[] = {"jpg", "mp3", "flac", "ogg", "pdf", "png"};
    std::vector<names::carved_extent> carved;
    for (uint64_t at = 0; at < size; at += 4096)
        carved.push_back({at, size - at, types[(at / 4096) % std::size(types)]});
    platform::memory_source volume(std::span(data, size));
    for (const std::optional<names::file_origin>& origin : names::name_carved_files(remnants.found(), volume, carved)) {
        if (!origin)
            continue;
        const std::u16string& path = origin->path;
        if (path.size() < 3 || path[0] != u'/' || path.back() == u'/' || path.find(u"//") != std::u16string::npos ||
            path.find(u"/../") != std::u16string::npos || path.find(u'\0') != std::u16string::npos)
            std::abort();
    }
    return 0;
}
