/*
 * Copies a disk into an image on a thread of its own while the dialog shows how far it has got.
 * start() checks the copy, asks about a want of room, begins it, then starts the thread; the
 * copy's reports call take_snapshot there, which stores figures and map cells under
 * snapshot_mutex_. A 200 ms timer on the dialog's thread either shows the latest snapshot, or,
 * once ended_ is set, joins the thread and shows the end. end_ is written by the thread before
 * ended_ is stored with release ordering, and the dialog reads it only after the acquire load or a
 * join. show_buttons() follows every change of state.
 */
#include "pages/image_copy_dialog.h"

#include "disk/duration_text.h"
#include "disk/format_size.h"
#include "i18n/lang_fill.h"
#include "pages/page_style.h"
#include "pages/sector_map_view.h"
#include "shell/warning_box.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

// How often the dialog looks at the copy, about five times a second.
constexpr int tick_ms = 200;
// One cell per square of the view's grid; sector_map folds the whole block list into exactly this
// many cells.
constexpr size_t cell_count = size_t(sector_map_view_c::columns) * sector_map_view_c::rows;

// A refusal in the user's language.
QString refusal_text(const imaging_refusal& r)
{
    // A missing disk, or no refusal at all, falls through to the generic "unreadable" text with
    // the refusal's detail.
    switch (r.kind) {
    case imaging_refusal::none:
    case imaging_refusal::cannot_open_disk:
        break;
    case imaging_refusal::is_the_disk:
        return lang_fill("copy_refused_is_disk", r.file);
    case imaging_refusal::lies_on_the_disk:
        return lang_fill("copy_refused_on_disk", r.file, r.other);
    case imaging_refusal::map_unreadable:
        return lang_fill("copy_refused_map_unreadable", r.file, r.detail);
    case imaging_refusal::map_of_another_disk:
        return lang_fill("copy_refused_map_other_disk", r.file);
    case imaging_refusal::map_without_image:
        return lang_fill("copy_refused_map_without_image", r.file, r.other);
    case imaging_refusal::output_without_map:
        return lang_fill("copy_refused_output_exists", r.file, r.other);
    }
    // Reached by `none` and `cannot_open_disk`, and by any kind the switch does not list.
    return lang_fill("disk_unreadable", r.detail);
}

// A coloured square and its word, for the legend under the map.
QWidget* legend_entry(QWidget* parent, cell_state state, const char* key)
{
    auto* entry = new QWidget(parent);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 12, 0);
    // Filled with the colour the map view paints this state in, so the legend matches the map.
    QPixmap square(12, 12);
    square.fill(sector_map_view_c::colour_of(state));
    auto* swatch = new QLabel(entry);
    swatch->setPixmap(square);
    row->addWidget(swatch);
    row->addWidget(new QLabel(lang_text(key), entry));
    return entry;
}

QPushButton* dialog_button(QWidget* parent, const char* name, const char* key)
{
    auto* button = new QPushButton(lang_text(key), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(150, 30);
    style_text_button(button, QColor(255, 255, 255));
    return button;
}

} // namespace

// The map's name is derived, so Resume finds the map of an earlier copy to the same output.
image_copy_dialog_c::image_copy_dialog_c(const drive_item_s& drive, const QString& output, QWidget* parent)
    : QDialog(parent), drive_(drive), output_(output), map_(output + QStringLiteral(".map"))
{
    setWindowTitle(lang_fill("copy_title", described_path(drive)));
    setPalette(page_palette());
    setLayoutDirection(lang_direction());

    map_view_ = new sector_map_view_c(this);
    auto* legend = new QHBoxLayout;
    const std::pair<cell_state, const char*> words[] = {{cell_state::rescued, "copy_cell_rescued"},
                                                        {cell_state::not_tried, "copy_cell_not_tried"},
                                                        {cell_state::bad, "copy_cell_bad"},
                                                        {cell_state::reading, "copy_cell_reading"}};
    for (const auto& [state, key] : words)
        legend->addWidget(legend_entry(this, state, key));
    legend->addStretch();

    figures_ = new QLabel(this);
    figures_->setObjectName(QStringLiteral("lbl_figures"));
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("lbl_state"));
    state_->setWordWrap(true);

    btn_stop_ = dialog_button(this, "btn_stop", "btn_stop");
    btn_resume_ = dialog_button(this, "btn_resume", "btn_resume");
    btn_open_ = dialog_button(this, "btn_open_copy", "copy_open_image");
    btn_close_ = dialog_button(this, "btn_close", "btn_close");
    auto* buttons = new QHBoxLayout;
    // Stop, Resume and Open sit together on the leading side; the stretch pushes Close to the far
    // end.
    for (QPushButton* button : {btn_stop_, btn_resume_, btn_open_})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(btn_close_);

    auto* page = new QVBoxLayout(this);
    page->addWidget(map_view_, 1);
    page->addLayout(legend);
    page->addWidget(figures_);
    page->addWidget(state_);
    page->addLayout(buttons);

    connect(btn_stop_, &QPushButton::clicked, this, &image_copy_dialog_c::stop);
    // Resume is start() itself: a new disk_copy that carries on from the map.
    connect(btn_resume_, &QPushButton::clicked, this, &image_copy_dialog_c::start);
    connect(btn_open_, &QPushButton::clicked, this, [this] { emit open_image(output_); });
    connect(btn_close_, &QPushButton::clicked, this, &image_copy_dialog_c::reject);
    connect(&timer_, &QTimer::timeout, this, &image_copy_dialog_c::on_tick);
    // With no copy yet, Stop, Resume and Open all start disabled; only Close works.
    show_buttons();
}

// Asks the copy to stop and then joins, so the thread, which uses `this`, never outlives the
// dialog.
image_copy_dialog_c::~image_copy_dialog_c()
{
    control_.stop(1);
    if (thread_.joinable())
        thread_.join();
}

bool image_copy_dialog_c::start()
{
    // running() stays true until the thread is joined, so a run that has ended but not yet been
    // taken by on_tick still blocks a second start.
    if (running())
        return false;
    imaging_refusal refusal;
    copy_ = disk_copy::checked(drive_.path, output_, map_, false, refusal);
    if (!copy_) {
        warning_text_box(this, refusal_text(refusal));
        show_buttons();
        return false;
    }
    // Any answer but Yes drops the checked copy, leaving copy_ null so Resume and Open stay
    // disabled.
    if (const std::optional<room_shortage> short_of_room = copy_->short_of_room();
        short_of_room && warning_text_box(this,
                                          lang_fill("copy_short_of_room", format_size(short_of_room->room), output_,
                                                    format_size(short_of_room->needed)),
                                          warning_buttons::yes_no) != QMessageBox::Yes) {
        copy_.reset();
        show_buttons();
        return false;
    }
    // begin() gives an empty text on success; anything else is the reason shown to the user.
    if (const std::string why = copy_->begin(); !why.empty()) {
        warning_text_box(this, lang_fill("copy_write_failed", QString::fromStdString(why)));
        copy_.reset();
        show_buttons();
        return false;
    }
    const imaging_figures first = copy_->imaging().figures();
    // Bytes already rescued (from the map, on a resume) are kept apart so the rate counts only
    // what this run gains.
    rescued_at_start_ = first.rescued;
    // Reading is false: until the first report, the map shows no read position.
    take_snapshot(first, false);
    // Cleared before the thread starts, so a stop requested in an earlier run does not end this
    // one at once.
    control_.clear();
    ended_.store(false);
    clock_.start();
    thread_ = std::thread([this] {
        // The report callback runs on the copy's thread, which is why take_snapshot locks.
        end_ = copy_->imaging().run(0, control_, [this](const imaging_figures& f) { take_snapshot(f, true); });
        // Release ordering publishes end_, written just before, to on_tick's acquire load.
        ended_.store(true, std::memory_order_release);
    });
    timer_.start(tick_ms);
    state_->setText(lang_fill("copy_running", output_));
    show_snapshot();
    show_buttons();
    return true;
}

void image_copy_dialog_c::stop()
{
    // Only a request: the thread ends at its next step and on_tick collects it.
    control_.stop(1);
}

void image_copy_dialog_c::reject()
{
    stop();
    // Joined here rather than left to on_tick, so the last figures and buttons are set before the
    // dialog closes.
    if (thread_.joinable()) {
        thread_.join();
        on_ended();
    }
    QDialog::reject();
}

void image_copy_dialog_c::take_snapshot(const imaging_figures& figures, bool reading)
{
    // The map is built outside the lock; only the swap into snapshot_ holds it, so the dialog's
    // thread waits little.
    std::vector<cell_state> cells = sector_map(
        copy_->blocks().blocks(), cell_count, reading ? std::optional<uint64_t>(figures.reading_at) : std::nullopt);
    const std::lock_guard lock(snapshot_mutex_);
    snapshot_ = {figures, std::move(cells)};
}

void image_copy_dialog_c::on_tick()
{
    if (ended_.load(std::memory_order_acquire)) {
        // ended_ is the thread's last act, so this join does not wait on copying.
        thread_.join();
        on_ended();
    } else {
        show_snapshot();
    }
}

// The last report of a run is its end; the map no longer shows a read.
void image_copy_dialog_c::on_ended()
{
    timer_.stop();
    // The thread is joined, so the figures are read directly and nothing else writes snapshot_.
    take_snapshot(copy_->imaging().figures(), false);
    show_snapshot();
    const imaging_figures& f = snapshot_.figures;
    if (!end_.error.empty())
        state_->setText(lang_fill("copy_write_failed", QString::fromStdString(end_.error)));
    else if (end_.stopped)
        state_->setText(lang_text("copy_stopped"));
    else
        state_->setText(lang_fill("copy_done", QString::number((f.bad_bytes + copy_->sector_size() - 1) /
                                                               copy_->sector_size())));
    show_buttons();
}

QString image_copy_dialog_c::figures_text() const
{
    const std::lock_guard lock(snapshot_mutex_);
    const imaging_figures& f = snapshot_.figures;
    // At least 1 ms, and 1 before any start, so the division below never divides by zero.
    const int64_t elapsed_ms = clock_.isValid() ? std::max<int64_t>(clock_.elapsed(), 1) : 1;
    // Clamped so a rescued figure below the starting one gives 0, not a wrapped unsigned value.
    const uint64_t gained = f.rescued - std::min(f.rescued, rescued_at_start_);
    // Bytes per second: 52,428,800 bytes gained in 10,000 ms give 5,242,880.
    const uint64_t rate = gained * 1000 / uint64_t(elapsed_ms);
    // Seconds left are the unrescued bytes over the rate: 1 GiB left at 5 MiB/s gives 204; a zero
    // rate shows "--:--".
    const QString left = rate ? duration_text((f.size - std::min(f.size, f.rescued)) / rate) : QStringLiteral("--:--");
    return QStringList{lang_fill("copy_rescued", format_size(f.rescued), format_size(f.size)),
                       lang_fill("copy_bad_areas", QString::number(f.bad_areas), format_size(f.bad_bytes)),
                       lang_fill("copy_rate", format_size(rate)),
                       lang_fill("copy_last_good_read", duration_text(uint64_t(f.since_good_read_ms / 1000))),
                       lang_fill("copy_time_left", left)}
        .join(QLatin1Char('\n'));
}

void image_copy_dialog_c::show_snapshot()
{
    std::vector<cell_state> cells;
    {
        const std::lock_guard lock(snapshot_mutex_);
        // The cells are copied under the lock and handed to the view after it is released.
        cells = snapshot_.cells;
    }
    map_view_->set_cells(std::move(cells));
    figures_->setText(figures_text());
}

void image_copy_dialog_c::show_buttons()
{
    btn_stop_->setEnabled(running());
    // Resume only after a run that was stopped; a finished or failed one has nothing to go on
    // with.
    btn_resume_->setEnabled(!running() && copy_ && end_.stopped);
    // Open after a run that ended without a write error, stopped ones included.
    btn_open_->setEnabled(!running() && copy_ && end_.error.empty());
}
