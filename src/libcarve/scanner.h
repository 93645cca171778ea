// The deep scan: every sector start of the device tested against every
// enabled carver; each found file reported once and its extent skipped,
// save that of a file whose size only its header claims (file_reports).
#pragma once

#include "libcarve/config.h"
#include "libcarve/libcarve.h"
#include "libcarve/scan_scope.h"
#include "platform/bytes/byte_source.h"

#include <string>
#include <vector>

namespace libcarve {

// Files are looked for where they begin inside `runs`, or anywhere when
// null; `visit`, when set, is shown the sectors tested. The sectors it could not read (0 when it read all it scanned), once
// the device was read to its end or the scan was stopped; -1 when it cannot
// be opened.
int64_t scan_device(carve_control_s& control, const std::string& path, const config& settings,
                    const std::vector<platform::byte_run>* runs, const sector_visitor& visit);

} // namespace libcarve
