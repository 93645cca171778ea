/*
 * Stacks the five pages in the form's single grid cell, starts on the home page with the others
 * hidden, and moves between them through show_page, which hides the shown page and then raises and
 * shows the target. The click handlers override page_owner and decide each move. Some of them
 * refuse until start-up has finished, which init_done reports. Leaving a running file scan asks
 * the user first. The destructor ends the partition search and any scan, then waits on the
 * recovery engine.
 */
#include "shell/app/main_window.h"

#include "disk/drive_list.h"
#include "disk/volume_list.h"
#include "pages/drive_window.h"
#include "pages/home_window.h"
#include "pages/partition_window.h"
#include "pages/recovery_window.h"
#include "pages/volume_window.h"
#include "platform/device_table.h"
#include "shell/init_worker.h"
#include "shell/warning_box.h"

#include <QGridLayout>
#include <QIcon>

namespace {

// The two boxes about a header row have no owner and the old window title.
const QString header_row_title = QStringLiteral("Quenridge");

bool started_up()
{
    // Acquire pairs with the worker's release store after both enumerations, so the lists it built
    // are visible here once this reads true.
    return init_done.load(std::memory_order_acquire);
}

} // namespace

main_window_c::main_window_c(QWidget* parent) : QSkinWidget(parent)
{
    setupUi(this);

    home_page = new home_window_c(this);
    volume_page = new volume_window_c(this);
    volume_page->hide();
    drive_page = new drive_window_c(this);
    drive_page->hide();
    partition_page = new partition_window_c(this);
    partition_page->hide();
    recovery_page = new recovery_window_c(this);
    recovery_page->hide();

    // Every page goes to row 0, column 0 with a span of one cell, so all five overlap. The loop
    // relies on home through recovery being the consecutive values 0 to 4.
    for (int index = home; index <= recovery; ++index)
        gridLayout->addWidget(page(index), 0, 0, 1, 1);

    home_page->raise();
    // current_page must be set before the first show_page call, which hides it without checking
    // for null.
    current_page = home_page;

    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setWindowIcon(QIcon(QStringLiteral(":/images/top.ico")));
}

main_window_c::~main_window_c()
{
    partition_page->stop_search();
    recovery_page->abort_if_busy();
    recovery_page->current_engine().wait();
}

QWidget* main_window_c::page(int index) const
{
    switch (index) {
    case home: return home_page;
    case volume: return volume_page;
    case drive: return drive_page;
    case partition: return partition_page;
    case recovery: return recovery_page;
    // Any index outside 0 to 4 gives null.
    default: return nullptr;
    }
}

void main_window_c::show_page(int index)
{
    QWidget* target = page(index);
    // An unknown index leaves the shown page unchanged and repaints nothing.
    if (!target)
        return;
    current_page->hide();
    // Last among the children is drawn last, on top.
    target->raise();
    current_page = target;
    target->show();
    update();
}

void main_window_c::stop_recovery()
{
    recovery_page->abort_if_busy();
    recovery_page->reset_page();
}

bool main_window_c::scan_running() const
{
    return recovery_page->session().busy();
}

void main_window_c::on_click_home_start()
{
    if (!started_up()) {
        warning_box(this, "startup_warning");
        return;
    }
    show_page(volume);
}

void main_window_c::on_click_home_resume()
{
    if (!started_up()) {
        warning_box(this, "startup_warning");
        return;
    }
    // A result of -1 from load_results keeps the home page. Any other value opens the recovery
    // page.
    if (recovery_page->load_results() == -1)
        return;
    show_page(recovery);
}

void main_window_c::on_click_volume_back()
{
    show_page(home);
}

// A running scan is left unless the user says No.
void main_window_c::on_click_recovery_back()
{
    if (scan_running() && warning_box(this, "back_warning", warning_buttons::yes_no) == QMessageBox::No)
        return;
    // stop_recovery both aborts a busy scan and resets the recovery page before the volume list
    // shows again.
    stop_recovery();
    show_page(volume);
}

void main_window_c::on_click_volume_refresh()
{
    list_disks_again();
}

void main_window_c::on_click_volume_scan()
{
    const std::optional<volume_item_s> target = volume_page->current_volume();
    // With no volume selected, the click does nothing and shows no warning.
    if (!target)
        return;
    if (target->device_name.isEmpty()) {
        warning_box(nullptr, "main_warning2", warning_buttons::ok, header_row_title);
        return;
    }
    // Any nonzero result from scan_volume keeps the volume page. raw_scan_mode, set by the
    // title-bar buttons, is passed along to choose the kind of scan.
    if (recovery_page->scan_volume(*target, raw_scan_mode) != 0)
        return;
    show_page(recovery);
}

void main_window_c::on_click_drive_scan()
{
    const drive_item_s target = drive_page->current_drive();
    if (target.path.isEmpty()) {
        warning_box(nullptr, "main_warning1", warning_buttons::ok, header_row_title);
        return;
    }
    // The search is started before the partition page is shown, so the page is already searching
    // when it appears.
    partition_page->start_search(target);
    show_page(partition);
}

void main_window_c::on_click_drive_refresh()
{
    list_disks_again();
}

void main_window_c::on_disk_image_added()
{
    list_disks_again();
}

// Both lists, and the FAT driver's disk table the volume page's refresh
// reopens, then number the disks alike.
void main_window_c::list_disks_again()
{
    platform::relist_disks();
    drive_page->refresh_drives();
    volume_page->refresh_volumes();
}

void main_window_c::on_click_drive_back()
{
    show_page(home);
}

// Back from the partition search leads to the disks it was chosen from.
void main_window_c::on_click_partition_back()
{
    // The search is stopped first, so it does not keep running behind the drive page.
    partition_page->stop_search();
    show_page(drive);
}

void main_window_c::on_init_finished()
{
    // Runs when the init worker emits init_finished, which happens only after both enumerations;
    // only then do the pages receive their lists.
    volume_page->set_volume_list(volume_list());
    drive_page->set_drive_list(drive_list());
}
