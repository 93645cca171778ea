// The GPT partition types the search and the repair know, by their GUIDs.
#pragma once

#include <QString>

#include <cstdint>

// The type a GPT gives a volume of this file system: basic data for NTFS,
// FAT and exFAT, and Linux's own types for the rest.
QString gpt_type_of(const QString& file_system);

// What the found list calls a partition a GPT names but whose volume the
// search did not recognise: the type's short name ("EFI system", "Microsoft
// reserved", ...), or "GPT partition" for a type it does not know.
QString gpt_type_name(const QString& type_guid);

// The MBR type byte that stands for a GPT type in a table of four slots.
int32_t mbr_type_of(const QString& type_guid);
