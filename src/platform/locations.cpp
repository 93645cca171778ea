/*
 * Keeps the user's home and data folders, installed at start-up, under a mutex and derives the
 * program's per-user file locations from them. The XDG data folder is preferred over the home
 * folder, and every location is empty when neither is known.
 */
#include "platform/locations.h"

#include <mutex>

namespace platform {

namespace {

std::mutex mutex;
user_folders installed; // under the mutex

} // namespace

void set_user_folders(const user_folders& folders)
{
    std::lock_guard lock(mutex);
    installed = folders;
}

user_folders current_user_folders()
{
    std::lock_guard lock(mutex);
    // Returns a copy, so callers never hold the lock while using the folders.
    return installed;
}

std::string user_data_folder()
{
    const user_folders folders = current_user_folders();
    if (!folders.data_home.empty())
        return folders.data_home + "/Zorvane";
    if (!folders.home.empty())
        return folders.home + "/.local/share/Zorvane";
    return {};
}

std::string ntfs_log_file()
{
    const std::string folder = user_data_folder();
    return folder.empty() ? std::string() : folder + "/Fennick.log";
}

std::string mbr_backup_folder()
{
    const std::string folder = user_data_folder();
    return folder.empty() ? std::string() : folder + "/mbr-backups";
}

std::string folder_dialog_start()
{
    const std::string home = current_user_folders().home;
    // An unknown home starts choosers at the root.
    return home.empty() ? "/" : home;
}

} // namespace platform
