// The JSON of a finished scan: the engine, its counters and the folder tree.
#pragma once

#include "recovery/scan_session.h"

#include <QJsonObject>

QJsonObject scan_json(scan_session& session);
// The same tree for people: one heading line per folder, one line per file.
void print_scan(scan_session& session);
