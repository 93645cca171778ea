// "Copy to image" on a disk with a few unreadable sectors: the map's cells
// show rescued and bad where they are, the image holds what read, a copy
// stopped and resumed ends as one run does, and a refusal is a warning.
#include "disk/drive_list.h"
#include "i18n/lang_fill.h"
#include "pages/image_copy_dialog.h"
#include "pages/sector_map_view.h"
#include "platform/ddrescue_map_writer.h"
#include "shell/warning_box.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using test_support::scratch_dir;

// Byte offsets in the ddrescue map below are whole multiples of this sector size.
constexpr uint64_t sector = 512;
// Long enough that a Stop clicked at once lands before the copy's end.
constexpr uint64_t disk_size = 64 << 20;
// 2 << 20 is 2097152 bytes, or sector 4096. Both bad areas end well inside it: the first at 103 *
// 512 = 52736 and the second at 3001 * 512 = 1536512. So comparing just this head of each image
// covers every bad sector.
constexpr uint64_t written = 2 << 20; // the rest reads zeros
// Sectors 100-102 and 3000 do not read.
const std::vector<platform::ddrescue_block> source_map = {
    {0, 100 * sector, '+'},
    {100 * sector, 103 * sector, '-'},
    {103 * sector, 3000 * sector, '+'},
    {3000 * sector, 3001 * sector, '-'},
    {3001 * sector, disk_size, '+'},
};

// Each test gets a fresh scratch directory and a source image registered as a disk. The language
// texts it overwrites are restored in TearDown.
struct image_copy : ::testing::Test {
    std::map<std::string, QString> saved_texts = lang_texts;
    scratch_dir dir;
    // Members are initialised in declaration order, so this must stay below dir; it calls
    // dir.file.
    std::string source = dir.file("source.img");
    std::vector<uint8_t> bytes;
    drive_item_s drive;

    // Order matters here. The image and its map must exist before use_disks and enumerate_drives,
    // or the listed disk would not see them.
    void SetUp() override
    {
        lang_text("copy_stopped") = "Stopped.";
        lang_text("copy_bad_areas") = "Bad areas: %1 (%2)";
        lang_text("copy_refused_is_disk") = "%1 is the disk.";
        lang_text("copy_refused_output_exists") = "%1 exists without %2.";
        bytes.resize(written);
        // Each byte depends on its sector index as well as its offset. For example, byte 0 is 1,
        // while byte 512 is 7 + 10 + 1 = 18. A sector copied to the wrong place therefore differs
        // from the expected bytes.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t((i / sector) * 7 + i % 251 + 1);
        // Only the written head gets data; the rest of the 64 MiB stays sparse and reads as zeros.
        test_support::make_sparse_file(source, disk_size);
        std::fstream(source, std::ios::in | std::ios::out | std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        // The map is saved beside the image as source + ".map". An empty returned string is what
        // the test takes as success.
        ASSERT_EQ(platform::save_ddrescue_map(source + ".map", source_map, {}), "");
        test_support::use_disks({source});
        enumerate_drives();
        // Two entries: the header entry at index 0 and the one registered image, which is taken as
        // the drive to copy.
        ASSERT_EQ(drive_list().size(), 2);
        drive = drive_list()[1];
    }
    void TearDown() override
    {
        // Unregistering the image keeps later tests from listing a disk whose scratch directory is
        // gone.
        test_support::use_disks({});
        lang_texts = saved_texts;
    }

    // What the image must hold: every sector that reads, zeros for the rest.
    std::vector<uint8_t> rescued_bytes() const
    {
        // This starts from the written pattern and zeroes each '-' block. For example, bytes 51200
        // to 52736 for sectors 100-102 are zeroed. Both '-' blocks lie inside bytes, so the fill
        // stays in range.
        std::vector<uint8_t> expected = bytes;
        for (const platform::ddrescue_block& b : source_map)
            if (b.status == '-')
                std::fill(expected.begin() + long(b.start), expected.begin() + long(b.end), 0);
        return expected;
    }
};

// Polls until the copy stops, processing events between polls so the dialog's queued updates are
// delivered. This never returns if running() stays true.
void wait_for_its_end(const image_copy_dialog_c& dialog)
{
    while (dialog.running()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

// Truncated to the written length so it lines up with rescued_bytes. A shorter file is kept whole,
// and the comparison then fails on size.
std::vector<uint8_t> head_of(const std::string& file)
{
    std::vector<uint8_t> all = test_support::read_file(file);
    all.resize(std::min<size_t>(all.size(), written));
    return all;
}

} // namespace

TEST_F(image_copy, shows_rescued_and_bad_cells_and_a_stopped_copy_resumes_to_the_same_image)
{
    const std::string one_run = dir.file("one.img");
    // A single uninterrupted run, used as the reference for the stopped and resumed copy below.
    image_copy_dialog_c whole(drive, QString::fromStdString(one_run));
    ASSERT_TRUE(whole.start());
    wait_for_its_end(whole);
    EXPECT_EQ(head_of(one_run), rescued_bytes());
    // The image grows to the full disk size even though only the head holds nonzero data.
    EXPECT_EQ(std::filesystem::file_size(one_run), disk_size);

    // 768 cells of 87381 bytes: the bad sectors lie in cell 0 and cell 17.
    const std::vector<cell_state>& cells = whole.map_view().cells();
    // The map view has one cell per grid position, columns times rows.
    ASSERT_EQ(cells.size(), size_t(sector_map_view_c::columns * sector_map_view_c::rows));
    for (size_t c = 0; c < cells.size(); ++c)
        EXPECT_EQ(cells[c], c == 0 || c == 17 ? cell_state::bad : cell_state::rescued) << c;
    // Two bad areas covering 3 + 1 sectors, 4 * 512 = 2048 bytes, which format as 2.00K.
    EXPECT_TRUE(whole.figures_text().contains(lang_fill("copy_bad_areas", "2", "2.00K"))) << whole.figures_text().toStdString();
    EXPECT_TRUE(whole.findChild<QPushButton*>("btn_open_copy")->isEnabled());

    const std::string stopped = dir.file("stopped.img");
    image_copy_dialog_c halves(drive, QString::fromStdString(stopped));
    ASSERT_TRUE(halves.start());
    // Stop is clicked at once after start; the 64 MiB size keeps the copy from finishing first.
    QTest::mouseClick(halves.findChild<QPushButton*>("btn_stop"), Qt::LeftButton);
    wait_for_its_end(halves);
    EXPECT_EQ(halves.findChild<QLabel*>("lbl_state")->text(), lang_text("copy_stopped"));
    // At least one untried cell proves the stop landed before the end of the disk.
    EXPECT_TRUE(std::count(halves.map_view().cells().begin(), halves.map_view().cells().end(), cell_state::not_tried))
        << "stopped before its end";
    auto* resume = halves.findChild<QPushButton*>("btn_resume");
    ASSERT_TRUE(resume->isEnabled());
    // Resume continues into the same output file and its map rather than starting a new one.
    QTest::mouseClick(resume, Qt::LeftButton);
    wait_for_its_end(halves);
    // The resumed image, its cells and its map blocks must all match the single run exactly.
    EXPECT_EQ(test_support::read_file(stopped), test_support::read_file(one_run));
    EXPECT_EQ(halves.map_view().cells(), cells);
    EXPECT_EQ(platform::read_ddrescue_map(stopped + ".map").blocks, platform::read_ddrescue_map(one_run + ".map").blocks);
}

// The command line's refusals, as warnings; nothing is written.
TEST_F(image_copy, refuses_the_disk_itself_and_an_image_without_its_map)
{
    const std::string old = dir.file("old.img");
    // An existing image with no .map beside it, which start() must refuse to overwrite.
    std::ofstream(old) << "an image from before";
    const std::vector<uint8_t> before = test_support::read_file(old);
    QStringList said;
    // Each warning's text is recorded and answered with Ok, so no modal box waits for a person.
    set_warning_answerer([&](QMessageBox& box) {
        said << box.text();
        return int(QMessageBox::Ok);
    });
    // First the disk's own backing file, then the image without its map; each start() must fail
    // and leave nothing running.
    for (const std::string& output : {source, old}) {
        image_copy_dialog_c dialog(drive, QString::fromStdString(output));
        EXPECT_FALSE(dialog.start());
        EXPECT_FALSE(dialog.running());
    }
    // An empty answerer is set before the expectations, so a failing check does not leave this
    // test's recorder installed.
    set_warning_answerer({});
    // The two refusals must come in the order of the outputs tried, each filled with its paths.
    EXPECT_EQ(said, (QStringList{lang_fill("copy_refused_is_disk", QString::fromStdString(source)),
                                 lang_fill("copy_refused_output_exists", QString::fromStdString(old),
                                           QString::fromStdString(old + ".map"))}));
    EXPECT_EQ(test_support::read_file(old), before);
    // A refused start must not even create the map file.
    EXPECT_FALSE(std::filesystem::exists(old + ".map"));
}
