// Where the Windows-only absolute locations of the program go on this platform.
#pragma once

#include <string>

namespace platform {

// The user's folders as start-up found them; either may be empty.
struct user_folders {
    std::string home;      // $HOME
    std::string data_home; // $XDG_DATA_HOME
};

// Installs the folders the locations below are made from; none until then.
void set_user_folders(const user_folders& folders);
user_folders current_user_folders();

// The per-user folder of the program's own files (<data home>/Zorvane or
// <home>/.local/share/Zorvane); empty when neither folder is known. Not created.
std::string user_data_folder();

// The NTFS engine's failure log, "C:/Fennick.log" on Windows.
std::string ntfs_log_file();

// Copies of sector 0 saved before a partition-table repair.
std::string mbr_backup_folder();

// Where folder choosers start, "C:/" on Windows: the user's home folder.
std::string folder_dialog_start();

} // namespace platform
