/*
 * Runs the partition search on a worker thread and offers to write a rebuilt table from what it
 * found. Each partition_found signal rebuilds the list's model from a copy of the worker's list,
 * and a 400 ms timer feeds the progress bar. The worker's finished signals are counted against the
 * runs started, so only the end of the latest run updates the button and the note under the bar.
 * Repair goes through a chain of checks, each ending in a warning, before asking and writing.
 */
#include "pages/partition_window.h"

#include "disk/format_size.h"
#include "i18n/lang_fill.h"
#include "pages/model_swap.h"
#include "pages/page_style.h"
#include "pages/partition_delegate.h"
#include "pages/partition_model.h"
#include "shell/warning_box.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>

namespace {

// The dropped entries for the question, one a line: number, type, first and
// last sector, size; a GPT's protective entry as "GPT", which the question
// explains.
QString dropped_list(const QList<table_entry>& dropped)
{
    QStringList lines;
    for (const table_entry& entry : dropped) {
        if (entry.protective()) {
            // The protective entry shows only its number and "GPT".
            lines << QStringLiteral("%1: GPT").arg(entry.number);
            continue;
        }
        // GPT entries by their type GUID, MBR ones by their type byte as two hex digits: 7 shows
        // as "0x07".
        const QString type = entry.in_gpt() ? entry.type_guid
                                            : QStringLiteral("0x%1").arg(entry.type, 2, 16, QLatin1Char('0'));
        lines << QStringLiteral("%1: %2, %3 – %4, %5")
                     .arg(entry.number)
                     .arg(type)
                     .arg(entry.start)
                     .arg(entry.start + entry.sectors - 1)
                     .arg(format_size(entry.sectors * entry.sector_size));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

partition_window_c::partition_window_c(page_owner* owner) : QWidget(nullptr), owner_(owner)
{
    setupUi(this);

    // Before any search, the list holds only the header row.
    show_found();
    lv_volumes->setItemDelegate(new partition_delegate_c(lv_volumes));
    lv_volumes->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    const std::pair<QPushButton*, const char*> buttons[] = {
        {btn_back, "btn_back"}, {btn_stop, "btn_stop"}, {btn_repair, "btn_repair"}};
    for (const auto& [button, key] : buttons) {
        button->resize(100, 30);
        button->setText(lang_text(key));
    }

    connect(&worker_, &partition_repair_c::partition_found, this, &partition_window_c::on_partition_found);
    connect(&worker_, &QThread::finished, this, &partition_window_c::on_thread_finished);
    connect(btn_stop, &QPushButton::clicked, this, &partition_window_c::on_stop_clicked);
    connect(&timer_, &QTimer::timeout, this, &partition_window_c::on_timer);
    connect(btn_back, &QPushButton::clicked, this, [this] { owner_->on_click_partition_back(); });
    connect(btn_repair, &QPushButton::clicked, this, &partition_window_c::on_repair_clicked);

    note_ = make_note_label(this, QFont(QStringLiteral("Verdana"), 9));

    // The timer runs for the page's whole life, so the bar also shows a stopped or finished run's
    // last progress.
    timer_.start(400);
    progress_bar_.setup(QStringLiteral(":/images/partition_search/loding_on.png"), QColor(226, 240, 253));
}

partition_window_c::~partition_window_c()
{
    // The worker must not outlive the page that receives its signals.
    worker_.stop();
}

int partition_window_c::start_search(const drive_item_s& drive)
{
    // A run still going is stopped first, counted as stopped by the page, before the new drive is
    // set.
    if (worker_.isRunning())
        stop_worker();
    worker_.set_drive(drive);
    btn_stop->setText(lang_text("btn_stop"));
    start_worker();
    return 0;
}

void partition_window_c::stop_search()
{
    if (worker_.isRunning()) {
        stop_worker();
        btn_stop->setText(lang_text("btn_start"));
    }
}

void partition_window_c::on_partition_found()
{
    show_found();
}

void partition_window_c::on_thread_finished()
{
    // A restart while a run is stopping gives two finishes; with 2 started and 1 finished, the
    // older run's end is ignored.
    ++runs_finished_;
    if (runs_finished_ != runs_started_)
        return;
    // When the page stopped the run it has already set the button to Start.
    if (!stopped_by_page_)
        btn_stop->setText(lang_text("btn_start"));
    show_outcome();
}

// A search that could not read its disk, or found nothing, says so under
// the bar rather than leaving an empty list.
void partition_window_c::show_outcome()
{
    QString note;
    if (!worker_.refusal().isEmpty())
        note = lang_fill("disk_unreadable", worker_.refusal());
    else if (worker_.complete() && worker_.found_count() == 0)
        note = lang_text("partition_none_found");
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

void partition_window_c::on_timer()
{
    progress_bar_.set_value(worker_.progress());
}

void partition_window_c::on_stop_clicked()
{
    // The one button both stops a run and starts a new one on the same drive.
    if (worker_.isRunning()) {
        stop_worker();
        btn_stop->setText(lang_text("btn_start"));
    } else {
        btn_stop->setText(lang_text("btn_stop"));
        start_worker();
    }
}

void partition_window_c::on_repair_clicked()
{
    // Nothing is planned or written while the search runs.
    if (worker_.isRunning())
        return;
    if (!worker_.refusal().isEmpty()) {
        warning_text_box(this, lang_fill("disk_unreadable", worker_.refusal()));
        return;
    }
    if (worker_.read_only_image()) {
        warning_box(this, "partition_read_only_image");
        return;
    }
    // A sector 0 that cannot be read cannot be saved, so nothing would be written.
    const std::optional<partition_repair_c::plan> plan = worker_.plan_repair(std::nullopt);
    // No plan means the table could not be planned at all.
    if (!plan) {
        warning_box(this, "partition_failed");
        return;
    }
    // Checked in this order: an empty table, a shrunk disk, then an incomplete search, which the
    // user may still accept.
    if (plan->choice.kept.isEmpty()) {
        warning_box(this, "partition_nothing_to_write");
        return;
    }
    if (plan->shrunk) {
        warning_box(this, "partition_disk_shrank");
        return;
    }
    // A table from a search that missed part of the disk may leave partitions out.
    if (!worker_.complete() &&
        warning_box(this, "partition_incomplete", warning_buttons::yes_no) != QMessageBox::Yes)
        return;
    const QString table = lang_text(plan->choice.scheme == table_scheme::gpt ? "partition_table_gpt"
                                                                               : "partition_table_mbr");
    // The question lists the entries to be dropped only when there are any.
    const QString question = plan->dropped.isEmpty()
                                 ? lang_fill("partition_query", table)
                                 : lang_fill("partition_query_dropped", table, dropped_list(plan->dropped));
    if (warning_text_box(this, question, warning_buttons::yes_no) != QMessageBox::Yes)
        return;
    // Any nonzero result is a failed write.
    if (worker_.repair(*plan) != 0) {
        // A failed write is said as such, never as "finished".
        warning_box(this, "partition_failed");
        return;
    }
    // The success note names where the backup was saved.
    warning_text_box(this, lang_text("partition_finished") + QStringLiteral("\n\n") +
                               lang_fill("partition_backup", worker_.backup_path()));
}

void partition_window_c::show_found()
{
    // Each find builds a new model over a fresh copy of everything found, header included.
    swap_model(*lv_volumes, new partition_model_c(worker_.found(), this));
}

void partition_window_c::start_worker()
{
    note_->hide();
    stopped_by_page_ = false;
    // Counted before start(), so the run's finished signal always matches a start already counted.
    ++runs_started_;
    worker_.start();
}

void partition_window_c::stop_worker()
{
    // Set before stop(), so on_thread_finished sees that the page ended the run.
    stopped_by_page_ = true;
    worker_.stop();
}

void partition_window_c::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    btn_back->move(200, h - 54);
    btn_repair->move(w - 300, h - 54);
    btn_stop->move(w - 168, 42);
    lv_volumes->setGeometry(25, 120, w - 50, h - 180);
    // The note sits in the top box at the bar's left edge, in the place of the running text.
    note_->setGeometry(120, 66, w - 170, 36);
}

void partition_window_c::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    paint_top_band(painter, w);
    painter.drawPixmap(45, 30, QPixmap(QStringLiteral(":/images/partition_search/icon_found1.png")));
    painter.setPen(QColor(139, 184, 241));
    painter.drawRect(25, 12, w - 50, 92);
    progress_bar_.draw(painter, QRect(120, 50, 450, 12));
    if (worker_.isRunning()) {
        painter.setPen(Qt::black);
        painter.setFont(QFont(QStringLiteral("Verdana"), 10));
        // Ends 10 px short of the Stop button, and is drawn only while the search runs.
        draw_text_line(painter, 120, btn_stop->x() - 10, 40, lang_text("partition_text1"));
    }
}
