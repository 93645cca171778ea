/*
 * Makes volume names as GUID-style paths from FNV-1a hashes, either of a place key or of a content
 * identity. Each namer remembers which name every place and length received and which identities
 * are already taken.
 */
#include "platform/volume_naming.h"

#include <cstdio>

namespace platform::detail {

namespace {

uint64_t fnv1a(const std::string& text, uint64_t seed)
{
    uint64_t hash = seed;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// "\\?\Volume{...}\" from two hashes of `key`.
std::string guid_path_of(const std::string& key)
{
    const uint64_t a = fnv1a(key, 0xcbf29ce484222325ULL);
    const uint64_t b = fnv1a(key, 0x84222325cbf29ce4ULL);
    char text[80];
    // Hash `a` fills the first three groups: its top 32 bits, then the two 16-bit halves of its
    // low word. Hash `b`, computed with a different seed, fills the last two with its top 16 bits
    // and low 48 bits.
    std::snprintf(text, sizeof text, "\\\\?\\Volume{%08x-%04x-%04x-%04x-%012llx}\\",
                  unsigned(a >> 32), unsigned((a >> 16) & 0xffff), unsigned(a & 0xffff),
                  unsigned(b >> 48), static_cast<unsigned long long>(b & 0xffffffffffffULL));
    return text;
}

} // namespace

std::string place_name(const std::string& backing, uint64_t start)
{
    return guid_path_of(backing + '#' + std::to_string(start));
}

std::string volume_namer::name(const std::string& place_name, uint64_t length,
                               const std::function<std::string()>& identity)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // The lock also covers the identity read, so two callers can never claim the same identity. A
    // repeated place and length returns its first name without calling identity().
    const auto [named, added] = names_.try_emplace(place_name + ' ' + std::to_string(length));
    if (!added)
        return named->second;
    const std::string content = identity();
    if (content.empty())
        named->second = place_name;
    else if (identities_.insert(content).second)
        named->second = guid_path_of(content);
    else
        named->second = guid_path_of(content + '@' + place_name);
    return named->second;
}

std::string volume_device_name(unsigned k)
{
    return "\\Device\\HarddiskVolume" + std::to_string(k);
}

} // namespace platform::detail
