/*
 * Maps between file system names, GPT type GUIDs, display names and MBR type bytes through one
 * fixed table of seven known types. find compares GUIDs without regard to case, so lower-case GUID
 * text still matches the upper-case table. A type the table does not hold falls back to a generic
 * name and to type 0x83.
 */
#include "partition/gpt_types.h"

#include <array>

namespace {

struct gpt_type {
    const char* guid;
    const char* name;
    int32_t mbr_type;
};

constexpr const char* basic_data = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";
constexpr const char* linux_data = "0FC63DAF-8483-4772-8E79-3D69D8477DE4";
constexpr const char* linux_swap = "0657FD6D-A4AB-43C4-84E5-0933C84B4F4F";
constexpr const char* linux_lvm = "E6D6D379-F507-44C2-A23C-238F2A3DF928";

constexpr std::array<gpt_type, 7> types{{
    {basic_data, "basic data", 0x07},
    {"C12A7328-F81F-11D2-BA4B-00A0C93EC93B", "EFI system", 0xEF},
    {"E3C9E316-0B5C-4DB8-817D-F92DF00215AE", "Microsoft reserved", 0x0C},
    {"DE94BBA4-06D1-4D40-A16A-BFD50179D6AC", "Windows recovery", 0x27},
    {linux_data, "Linux", 0x83},
    {linux_swap, "Linux swap", 0x82},
    {linux_lvm, "LVM", 0x8E},
}};

const gpt_type* find(const QString& type_guid)
{
    for (const gpt_type& t : types)
        if (type_guid.compare(QLatin1String(t.guid), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace

QString gpt_type_of(const QString& file_system)
{
    if (file_system == QLatin1String("swap"))
        return QLatin1String(linux_swap);
    if (file_system == QLatin1String("LVM2"))
        return QLatin1String(linux_lvm);
    // startsWith takes in "FAT12", "FAT16", "FAT32" and any other name that begins with FAT.
    if (file_system == QLatin1String("NTFS") || file_system == QLatin1String("exFAT") ||
        file_system.startsWith(QLatin1String("FAT")))
        return QLatin1String(basic_data);
    // Every other file system, including an unknown or empty name, gets the Linux data type.
    return QLatin1String(linux_data);
}

QString gpt_type_name(const QString& type_guid)
{
    const gpt_type* t = find(type_guid);
    return t ? QLatin1String(t->name) : QStringLiteral("GPT partition");
}

int32_t mbr_type_of(const QString& type_guid)
{
    const gpt_type* t = find(type_guid);
    // An unknown GPT type maps to 0x83, the same byte that Linux data maps to.
    return t ? t->mbr_type : 0x83;
}
