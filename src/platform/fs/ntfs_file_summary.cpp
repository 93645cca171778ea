/*
 * Walks every attribute of each record in the order given, keeping the times of the first resident
 * $STANDARD_INFORMATION, the resident $FILE_NAME that better_ntfs_name prefers over the others,
 * and the size of the first unnamed $DATA that yields one.
 */
#include "platform/fs/ntfs_file_summary.h"

namespace platform {

ntfs_file_summary summarize_ntfs_file(std::span<const ntfs_opened_record> records)
{
    ntfs_file_summary s;
    // Kept apart from size because a size of 0 is a real answer for an empty resident stream.
    bool have_size = false;
    for (const ntfs_opened_record& r : records) {
        ntfs_attribute_cursor cursor(r.bytes, r.header);
        ntfs_attribute a;
        while (cursor.next(a)) {
            if (a.type == ntfs_attr_standard_information && !a.non_resident && !s.standard_times) {
                s.standard_times = parse_ntfs_standard_information(a.value);
            } else if (a.type == ntfs_attr_file_name && !a.non_resident) {
                auto n = parse_ntfs_file_name(a.value);
                if (n && (!s.name || better_ntfs_name(*n, *s.name)))
                    s.name = n;
            } else if (a.type == ntfs_attr_data && a.name_length == 0 && !have_size) {
                if (!a.non_resident) {
                    s.size = a.value.size();
                    have_size = true;
                } else if (a.lowest_vcn == 0) {
                    s.size = a.data_size;
                    have_size = true;
                }
            }
        }
    }
    return s;
}

} // namespace platform
