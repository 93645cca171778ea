// A finished scan for machines and for people, written folder by folder so
// that a deep tree never has to be held as text at once.
#pragma once

#include "recovery/scan_session.h"

// The JSON of the engine, its counters and the folder tree, laid out as
// QJsonDocument lays out the whole.
void print_scan_json(scan_session& session);
// The same tree for people: one heading line per folder, one line per file.
void print_scan(scan_session& session);
// "12 sectors (6.00K) could not be read: the scan went past them", when any.
void print_unreadable(const recovery_base_c& engine);
