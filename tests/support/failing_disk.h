// A disk in memory with a damaged stretch: every read that touches sectors
// [bad_first, bad_end) fails, as a medium error would.
#pragma once

#include <cstdint>
#include <vector>

// Installs it as \\.\PhysicalDrive0, the only disk.
void use_failing_disk(std::vector<uint8_t> bytes, uint64_t bad_first, uint64_t bad_end);
