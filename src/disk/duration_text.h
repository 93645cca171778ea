#pragma once

#include <QString>

#include <cstdint>

// A length of time as a clock shows it: "1:05", "2:03:05".
QString duration_text(uint64_t seconds);
