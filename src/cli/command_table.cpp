/*
 * Holds the one table of commands, where each row pairs a name, its operand text, a summary, the
 * options it accepts and the function that runs it. Options that several commands share are
 * defined once as constants and copied into each row's option vector, so their help reads the same
 * everywhere. The help texts, the parser and main() all read from this table. find_command looks
 * up a row by name, and the pointer it returns stays valid because the table is a function-local
 * static built once.
 */
#include "cli/command_table.h"

#include "cli/commands.h"

namespace {

// A nullptr value name makes an option a flag that takes no value. Rows written inline, such as
// {"yes", ...}, leave short_name at its default of 0.
const cli_option json = {"json", nullptr, "print JSON instead of a table (keys in zorvane-cli(1))"};
const cli_option resume = {"resume", "STATE",
                            "keep where the search stands in the file STATE, every few seconds and when stopped "
                            "(Ctrl-C); the same command goes on from there, and one that ended lists what it "
                            "found without reading the disk again"};
// Among the options defined in this file, only this one has a short form: -q.
const cli_option quiet = {"quiet", nullptr, "no progress line on standard error", 'q'};
const cli_option types = {"types", "T,...",
                          "with --deep: carve only these types (jpg,png,...; a wrong name lists them all)"};
const cli_option free_space = {"free-space", nullptr,
                               "with --deep: carve only where files begin in clusters the volume's FAT or NTFS "
                               "marks free"};

const cli_option by_type = {"by-type", nullptr,
                             "list carved files by number in a folder per type, not under the names and folders "
                             "what is left of the file system gives them"};

} // namespace

const std::vector<cli_command>& cli_commands()
{
    // The vector is built on the first call and lives for the rest of the run, so pointers into it
    // stay valid. The operands strings matter beyond the usage line: image_operand_of searches
    // them for "VOLUME" and a leading "DISK". Editing an operands string therefore changes whether
    // that command accepts an image file. restore and restore-mbr are two rows that share
    // command_restore.
    static const std::vector<cli_command> commands = {
        {"disks", "", "list the physical disks", {json}, command_disks},
        {"find-partitions", "DISK",
         "search DISK for lost partitions: NTFS, FAT, exFAT, Linux ones, and those of a surviving GPT",
         {json, resume, quiet},
         command_find_partitions},
        {"repair", "DISK --yes",
         "search DISK, then write the partitions found into a new partition table, saving the sectors it "
         "replaces first",
         {{"yes", nullptr, "confirm the write"},
          {"table", "mbr|gpt", "the table to write; by default a GPT where the disk has or had one, or where a "
                               "partition ends beyond 32-bit sectors, else an MBR"},
          {"force", nullptr,
           "write even when parts of DISK could not be read or partitions of its current table would be "
           "dropped"},
          json, resume, quiet},
         command_repair},
        {"restore", "DISK BACKUP --yes",
         "write the sectors a repair saved back to DISK, saving the sectors they replace first",
         {{"yes", nullptr, "confirm the write"}},
         command_restore},
        {"restore-mbr", "DISK BACKUP --yes", "another name for restore", {{"yes", nullptr, "confirm the write"}},
         command_restore},
        {"volumes", "", "list the volumes", {json}, command_volumes},
        {"scan", "VOLUME",
         "list the deleted files of VOLUME (FAT or NTFS), or with --deep carve files by their content",
         {{"deep", nullptr, "carve files by their content, whatever the file system"},
          types,
          free_space,
          {"save", "FILE.sav", "save the files a deep scan found"},
          by_type,
          json, quiet},
         command_scan},
        {"load", "FILE.sav", "list the files of a saved deep scan", {by_type, json}, command_load},
        {"recover", "(VOLUME | --from FILE.sav) --to DIR (--all | --id ID ...)",
         "write the chosen files into their folders under DIR, or all into DIR with --flat; a name "
         "already there gets a number: \"a (2).txt\"",
         {{"to", "DIR", "the folder to write into"},
          {"id", "ID", "a file to recover, by the id the scan lists (repeatable)"},
          {"all", nullptr, "recover every file found"},
          {"from", "FILE.sav", "the files of a saved deep scan instead of a scan of VOLUME"},
          {"deep", nullptr, "scan VOLUME by content (a deep scan) first"},
          types,
          free_space,
          {"flat", nullptr, "write every file into DIR itself, without the scan's folders"},
          by_type,
          {"force", nullptr, "write even when DIR lies on VOLUME"},
          quiet},
         command_recover},
        {"image", "DISK OUTPUT",
         "copy DISK into the image file OUTPUT, past its bad sectors, keeping a GNU ddrescue mapfile; run "
         "again, it goes on where the map says",
         {{"map", "MAPFILE", "the mapfile (by default OUTPUT.map)"},
          {"passes", "N", "retry the bad sectors up to N times (by default 0)"},
          {"force", nullptr, "write over an OUTPUT that has no map"},
          json, quiet},
         command_image},
    };
    return commands;
}

// The name must match exactly, including case, and the rows are searched in table order. The first
// match wins, so a duplicated name would hide every later row with that name.
const cli_command* find_command(const QString& name)
{
    for (const cli_command& command : cli_commands())
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}
