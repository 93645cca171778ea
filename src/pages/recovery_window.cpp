/*
 * Runs the recovery page. A scan_session does the scanning, a 200 ms timer polls its progress into
 * the bar, and on_scan_end builds the folder tree from the results. Clicking a folder copies its
 * records into `rows`, which the table model reads through a pointer. Ticks live in file_ticks,
 * keyed by entry id, and after each change the rows, the tree and the header's check-all box are
 * refreshed from it. The highlighted row is exported to the temporary folder for a preview, and
 * the export thread copies the ticked files to a chosen folder. Starting or restarting is refused
 * while a scan or an export runs.
 */
#include "pages/recovery_window.h"

#include "disk/format_size.h"
#include "i18n/lang_fill.h"
#include "pages/model_swap.h"
#include "pages/open_folder.h"
#include "pages/page_style.h"
#include "pages/recovery_delegate.h"
#include "recovery/folder_on_volume.h"
#include "pages/recovery_models.h"
#include "pages/recovery_views.h"
#include "platform/locations.h"
#include "recovery/export_item.h"
#include "recovery/recovery_file.h"
#include "shell/file_dialogs.h"
#include "shell/warning_box.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>

namespace {

// Files larger than 5 MiB (5,242,880 bytes) get no preview.
constexpr uint64_t largest_preview = 5 * 1024 * 1024;
const char* const result_file_filter = "Zorvane Scan files (*.sav);;All files (*.*)";
const char* const result_file_selected = "Zorvane Scan files (*.sav)";

// A = H - 143: the height shared by the preview area and the table.
int shared_height(const QWidget& page)
{
    // For example, a page 743 pixels tall gives 600: 240 for the preview area (40%) and 360 for
    // the table (60%).
    return page.height() - 143;
}

// What the box over the table takes from it while it shows.
constexpr int live_box_height = 24;

} // namespace

recovery_window_c::recovery_window_c(page_owner* owner)
    : QWidget(nullptr), owner_(owner)
{
    // setupUi must come first, because every setup step uses its widgets. connect_signals must
    // come last, because it connects the table and header made in setup_table.
    setupUi(this);
    setup_progress();
    setup_tree();
    setup_table();
    setup_buttons();
    connect_signals();
    // Polling begins at construction. clear_results stops the timer and began starts it again.
    timer.start(200);
}

void recovery_window_c::setup_progress()
{
    movie = new QMovie(QStringLiteral(":/images/recovery/ani.gif"), QByteArray(), this);
    lbl_anime->move(0, 0);
    lbl_anime->resize(130, 86);
    lbl_anime->setMovie(movie);
    progress_bar.setup(QStringLiteral(":/images/partition_search/loding_on.png"),
                       QColor(226, 240, 253));
}

void recovery_window_c::setup_tree()
{
    // A first empty tree model, so tree_model is never null for the slots.
    set_tree_model(new TreeModel);
    tv_dirtree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tv_dirtree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tv_dirtree->header()->setStretchLastSection(false);
    tv_dirtree->header()->hide();
}

void recovery_window_c::setup_table()
{
    table = new MyQTableView(this);
    table->setStyleSheet("QTableView{border-style: none;border: 1px solid #8bb8fe;}");
    delegate = new recovery_delegate_c;
    table->setItemDelegate(delegate);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();

    // The header must exist before set_table_model, which sizes its sections.
    header = new MyHeaderView(Qt::Horizontal, this);
    header->resizeSection(0, 33);
    table->setHorizontalHeader(header);
    set_table_model();
}

void recovery_window_c::setup_buttons()
{
    btn_back->resize(100, 30);
    // Wider than their images, which stretch, so every language's texts fit.
    btn_stop->resize(110, 30);
    btn_pause->resize(110, 30);
    btn_filter->resize(110, 30);
    btn_recovery->resize(100, 30);
    btn_back->setText(lang_text("btn_back"));
    btn_stop->setText(lang_text("btn_stop"));
    btn_pause->setText(lang_text("btn_pause"));
    btn_filter->setText(lang_text("btn_save_result"));
    btn_recovery->setText(lang_text("btn_recovery"));
    // On a volume in use most carved files are its live ones, found again:
    // they are left out until asked for.
    chk_hide_live->setText(lang_text("recovery_hide_live"));
    chk_hide_live->setFont(QFont(QStringLiteral("Verdana"), 10));
    chk_hide_live->setChecked(true);
    // The checkbox is ticked before connect_signals runs, so toggled does not reach on_hide_live.
    // The session is told directly, so both agree from the start.
    scan.hide_live(true);
}

void recovery_window_c::connect_signals()
{
    connect(&scan, &scan_session::ended, this, &recovery_window_c::on_scan_end);
    connect(tv_dirtree, &QTreeView::clicked, this, &recovery_window_c::on_tree_clicked);
    connect(table, &QTableView::clicked, this, &recovery_window_c::on_list_clicked);
    connect(table, &MyQTableView::current_row_changed, this, &recovery_window_c::on_current_row);
    connect(table, &MyQTableView::tick_requested, this, [this](int row) {
        // Checked because Space may arrive for a row the current `rows` no longer has.
        if (row >= 0 && row < int(rows.size()))
            tick_row(row, !rows[size_t(row)].checked);
    });
    connect(btn_recovery, &QPushButton::clicked, this, &recovery_window_c::on_recovery_clicked);
    connect(btn_pause, &QPushButton::clicked, this, &recovery_window_c::on_pause_clicked);
    connect(btn_stop, &QPushButton::clicked, this, &recovery_window_c::on_stop_clicked);
    connect(btn_filter, &QPushButton::clicked, this, &recovery_window_c::on_save_result_clicked);
    connect(chk_hide_live, &QCheckBox::toggled, this, &recovery_window_c::on_hide_live);
    if (owner_)
        connect(btn_back, &QPushButton::clicked, this, [this] { owner_->on_click_recovery_back(); });
    connect(&timer, &QTimer::timeout, this, &recovery_window_c::on_timer);
    connect(header, &MyHeaderView::check_all, this, &recovery_window_c::on_check_all);
    connect(header, &MyHeaderView::sort_column, this, &recovery_window_c::on_sort_column);
    // The program may end without destroying its pages.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &recovery_window_c::remove_preview_copy);
}

recovery_window_c::~recovery_window_c()
{
    // The export writes with the engines, which go after this body.
    delete export_thread;
    remove_preview_copy();
    // The models and the delegate were made without a parent, so the page deletes them here.
    delete tree_model;
    delete table_model;
    delete delegate;
}

bool recovery_window_c::export_running() const
{
    // False also when no export was ever started.
    return export_thread && export_thread->isRunning();
}

int recovery_window_c::scan_volume(const volume_item_s& target, bool deep)
{
    // An export still writes with the current engine's results.
    if (scan.busy() || export_running())
        return -1;
    // Old ticks, rows and the preview are dropped before the new scan, so nothing shown refers to
    // the old results.
    reset_tree();
    // Rows of the last scan would name entries of results about to go.
    clear_rows();
    preview_ready = false;
    btn_filter->hide();
    show_live_box(false);
    // When the first try reports no_engine and the user declines the deep scan, began decides from
    // that failed start.
    scan_start start = scan.start(target, deep);
    // Without a file system to read, only the deep scan can find anything.
    if (start.outcome == scan_start::no_engine &&
        warning_box(this, "deep_scan_offer", warning_buttons::yes_no) == QMessageBox::Yes)
        start = scan.start(target, true);
    return began(start) ? 0 : -1;
}

bool recovery_window_c::began(const scan_start& start)
{
    // An unreadable volume is told before the success check, since that start fails too.
    if (start.outcome == scan_start::unreadable)
        warning_text_box(this, lang_fill("recovery_volume_unreadable", start.why));
    if (!start)
        return false;
    found_nothing = false;
    // Restarts the poll that clear_results may have stopped.
    timer.start(200);
    movie->start();
    show_scan_buttons();
    return true;
}

int recovery_window_c::restart_scan()
{
    if (scan.busy() || export_running())
        return -1;
    return began(scan.restart()) ? 0 : -1;
}

void recovery_window_c::abort_if_busy()
{
    // Only the session is told; the page's widgets stay as they are.
    scan.abandon();
}

void recovery_window_c::clear_results()
{
    reset_tree();
    clear_rows();
    preview_ready = false;
    progress_bar.set_value(0);
    timer.stop();
    show_live_box(false);
}

void recovery_window_c::reset_page()
{
    clear_results();
    // The session is told whether an export still runs, since the export writes with its results.
    scan.clear(export_running());
}

int recovery_window_c::load_results()
{
    if (export_running())
        return -1;
    // A scan left a moment ago may still be ending; the load replaces it.
    scan.finish_abandoned();
    movie->stop();
    clear_results();
    // false is passed here because export_running() was checked just above.
    scan.clear(false);

    const QString file = choose_open_file(this, lang_text("load_result_title"), QDir::currentPath(),
                                          result_file_filter, result_file_selected);
    if (file.isEmpty())
        return -1;
    load_error error;
    if (!scan.load(file, volume_list(), error)) {
        tell_load_error(file, error);
        return -1;
    }
    // A loaded result takes the same end path as a live scan. The pause (Start) and save buttons
    // are then hidden, so a loaded result cannot be restarted or saved from here.
    on_scan_end(scan.finish());
    btn_pause->hide();
    btn_filter->hide();
    return 0;
}

void recovery_window_c::tell_load_error(const QString& file, const load_error& error)
{
    // Shows the path in the platform's separator style in every message.
    const QString name = QDir::toNativeSeparators(file);
    switch (error.reason) {
    case load_error::unreadable:
        warning_text_box(this, lang_fill("recovery_load_unreadable", name));
        break;
    case load_error::not_a_result:
        warning_text_box(this, lang_fill("recovery_load_not_result", name));
        break;
    case load_error::volume_absent:
        warning_text_box(this, lang_fill("recovery_load_volume_absent", name, error.device));
        break;
    }
}

void recovery_window_c::reset_tree()
{
    set_tree_model(new TreeModel);
    // The ticks belong to the entries of the tree being dropped, so they go with it.
    ticks_ = {};
    found_nothing = false;
}

void recovery_window_c::set_tree_model(TreeModel* model)
{
    // The pointer is set before the swap, so the model check in on_tree_clicked compares against
    // the model now shown.
    tree_model = model;
    swap_model(*tv_dirtree, model);
}

void recovery_window_c::clear_rows()
{
    rows.clear();
    set_table_model();
}

void recovery_window_c::set_table_model()
{
    // The model reads `rows` through a pointer, so `rows` must outlive it and every change to
    // `rows` needs a refresh or a new model.
    table_model = new recovery_model_c(&rows);
    swap_model(*table, table_model);
    // A new model gives the header new sections.
    header->resizeSection(0, 33);
    // 33 pixels for the tick column and 235 for the name column.
    header->resizeSection(1, 235);
}

void recovery_window_c::show_scan_buttons()
{
    btn_pause->setText(lang_text("btn_pause"));
    btn_pause->show();
    btn_stop->show();
}

void recovery_window_c::on_timer()
{
    progress_bar.set_value(scan.engine().progress());
}

void recovery_window_c::on_scan_end(scan_end end)
{
    btn_pause->setText(lang_text("btn_start"));
    btn_stop->hide();
    // An abandoned scan shows no tree and offers nothing further.
    if (end.stop_code != stop_abandon) {
        show_tree();
        found_nothing = !end.found;
        // Saving the result and the live-file box are offered only when the engine carves.
        if (scan.engine().carves()) {
            btn_filter->show();
            show_live_box(true);
        }
    }
    // A loaded result comes complete, and the timer is not running for it.
    progress_bar.set_value(scan.engine().progress());
    movie->stop();
    // The size assumes 512-byte sectors: 8 unreadable sectors are shown as 4096 bytes.
    if (end.unreadable_sectors > 0 && end.stop_code != stop_abandon && isVisible())
        warning_text_box(this, lang_fill("recovery_unreadable_sectors", QString::number(end.unreadable_sectors),
                                             format_size(uint64_t(end.unreadable_sectors) * 512)));
    // The deep scan is offered only when nothing was found, the user did not stop the scan, it was
    // not already deep and the page is visible.
    if (end.found || end.stop_code == stop_by_user || scan.deep() || !isVisible())
        return;
    if (warning_box(this, "deep_scan_query", warning_buttons::yes_no) != QMessageBox::Yes)
        return;
    scan.choose_deep();
    restart_scan();
}

void recovery_window_c::show_tree()
{
    // An empty result gets a plain model with no ticks.
    if (scan.tree().empty()) {
        reset_tree();
        return;
    }
    // The ticks are rebuilt for the current tree before the model, which reads them through a
    // pointer.
    ticks_ = file_ticks(scan.tree());
    auto* model = new TreeModel(&ticks_);
    // Tick changes made in the tree are copied into the table rows.
    connect(model, &TreeModel::ticks_changed, this, &recovery_window_c::show_row_ticks);
    add_folders(*model, scan.tree());
    set_tree_model(model);
    // Only the top level is opened.
    tv_dirtree->expandToDepth(0);
}

// The tree is made again over the files now shown, which keep their ticks;
// the table waits for a folder to be chosen in it.
void recovery_window_c::on_hide_live(bool hide)
{
    // The ticked files are collected before show_tree replaces ticks_, then set again on the new
    // one.
    const std::vector<chosen_file> ticked = ticks_.chosen(scan.tree());
    scan.hide_live(hide);
    show_tree();
    for (const chosen_file& file : ticked)
        ticks_.set_file(file.item.id, true);
    tree_model->refresh_ticks();
    // The shown folder's rows may now list files that are hidden or newly shown, so the table
    // empties until a folder is chosen again.
    clear_rows();
    remove_preview_copy();
    update();
}

void recovery_window_c::show_live_box(bool shown)
{
    // place_table reads the box's visibility, so it must run after setVisible.
    chk_hide_live->setVisible(shown);
    place_table();
}

void recovery_window_c::on_tree_clicked(const QModelIndex& index)
{
    preview_ready = false;
    // Clicks on an index of any model other than the current one are ignored.
    if (!index.isValid() || index.model() != tree_model)
        return;
    fill_rows(TreeModel::node_of(index));
}

void recovery_window_c::fill_rows(const tree_node_s* node)
{
    // A node with a negative folder (no folder of its own) shows an empty table.
    rows = node->folder < 0 ? std::vector<recovery_item_s>() : scan.tree().rows(size_t(node->folder));
    set_table_model();
    show_row_ticks();
}

// The ticks are the entries', whichever folder shows them; the rows mirror them.
void recovery_window_c::show_row_ticks()
{
    for (recovery_item_s& row : rows)
        row.checked = ticks_.ticked(row.id);
    table_model->refresh_checks();
    // An empty folder shows the check-all box cleared, even though all_of is true on an empty
    // range.
    header->set_all_checked(!rows.empty() && std::all_of(rows.begin(), rows.end(),
                                                         [](const recovery_item_s& r) { return r.checked; }));
    // set_all_checked does not repaint, so the header's viewport is repainted here.
    header->viewport()->update();
}

void recovery_window_c::tick_row(int row, bool on)
{
    // Expects a row inside `rows`; both callers check this first.
    ticks_.set_file(rows[size_t(row)].id, on);
    show_row_ticks();
    tree_model->refresh_ticks();
}

void recovery_window_c::on_list_clicked(const QModelIndex& index)
{
    const int row = index.row();
    if (!index.isValid() || row >= int(rows.size()))
        return;
    // Column 0 is the tick column; clicks elsewhere only move the preview.
    if (index.column() == 0)
        tick_row(row, !rows[size_t(row)].checked);
    // Clicked again after a preview that could not be made then.
    on_current_row(row);
}

// The preview shows the highlighted row, however the highlight got there.
void recovery_window_c::on_current_row(int row)
{
    if (row < 0 || row >= int(rows.size())) {
        remove_preview_copy();
        update();
        return;
    }
    const recovery_item_s item = rows[size_t(row)];
    // The same file already shown is not exported again.
    if (preview_ready && preview_item.id == item.id)
        return;
    remove_preview_copy();
    // The engine writes for one caller at a time: no preview while an export runs.
    if (item.size <= largest_preview && !export_running())
        show_preview(item);
    update();
}

void recovery_window_c::show_preview(const recovery_item_s& item)
{
    remove_preview_copy();
    // A damaged file still shows what could be read.
    if (export_item(scan.engine(), QDir::temp(), item, &preview_copy) < 0)
        return;
    preview_item = item;
    preview = load_preview(preview_copy, item.name);
    preview_ready = true;
}

void recovery_window_c::remove_preview_copy()
{
    if (preview_copy.isEmpty())
        return;
    // The preview's decoded content and the ready flag are dropped with the file.
    QFile::remove(preview_copy);
    preview_copy.clear();
    preview = {};
    preview_ready = false;
}

void recovery_window_c::on_recovery_clicked()
{
    if (scan.tree().empty() || scan.busy() || export_running())
        return;
    // At least one file of any folder must be ticked, not only one shown in the table.
    if (!ticks_.any()) {
        warning_box(this, "recovery_check_warning");
        return;
    }
    const QString folder = choose_existing_directory(
        this, lang_text("recovery_select"), QString::fromStdString(platform::folder_dialog_start()));
    if (folder.isEmpty())
        return;
    // Writing onto the scanned volume goes on only after the user answers Yes.
    if (folder_on_volume(folder, scan.volume()) &&
        warning_box(this, "recovery_same_volume_warning", warning_buttons::yes_no) != QMessageBox::Yes)
        return;
    // One export thread is made on first use and reused, so on_exported is connected only once.
    if (!export_thread) {
        export_thread = new recovery_file_c;
        connect(export_thread, &recovery_file_c::exported, this, &recovery_window_c::on_exported);
    }
    export_thread->start_export(QDir(folder), ticks_.chosen(scan.tree()), scan.tree(), scan.engine());
}

// One message tells what was written, and where, so that the user finds the
// files even where no file manager opens; then offers to open the folder.
void recovery_window_c::on_exported(const QString& path, int written, int failed, const QStringList& damaged)
{
    QString text = lang_fill("recovery_written_files", QString::number(written), QDir::toNativeSeparators(path));
    // The failed count and the list of damaged files are added only when they are present.
    if (failed > 0)
        text += u'\n' + lang_fill("recovery_failed_files", QString::number(failed));
    if (!damaged.isEmpty())
        text += u'\n' + lang_fill("recovery_damaged_files", damaged.join(u'\n'));
    // When nothing was written, there is no folder to offer, so only the message is shown.
    if (written == 0) {
        warning_text_box(this, text);
        return;
    }
    text += u'\n' + lang_text("recovery_open_folder");
    if (warning_text_box(this, text, warning_buttons::yes_no) == QMessageBox::Yes)
        open_folder(path);
}

void recovery_window_c::on_stop_clicked()
{
    scan.stop();
    btn_stop->hide();
}

void recovery_window_c::on_pause_clicked()
{
    // toggle_pause succeeds only for a scan it can pause or resume. Otherwise the button serves as
    // Start, its text set at scan end.
    if (scan.toggle_pause()) {
        btn_pause->setText(lang_text(scan.engine().paused() ? "btn_resume" : "btn_pause"));
        return;
    }
    if (scan.busy() || export_running())
        return;
    // Results already shown are dropped only after the user confirms.
    if (!scan.tree().empty() &&
        warning_box(this, "recovery_discard_results", warning_buttons::yes_no) != QMessageBox::Yes)
        return;
    reset_tree();
    clear_rows();
    preview_ready = false;
    btn_filter->hide();
    show_live_box(false);
    restart_scan();
}

void recovery_window_c::on_save_result_clicked()
{
    if (scan.busy())
        return;
    QString file = choose_save_file(this, lang_text("btn_save_result"), QDir::currentPath(), result_file_filter,
                                    result_file_selected);
    if (file.isEmpty())
        return;
    // Resume lists *.sav files only.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".sav");
    const bool saved = scan.save(file);
    warning_text_box(this, lang_fill(saved ? "recovery_saved" : "recovery_save_failed", QDir::toNativeSeparators(file)));
}

void recovery_window_c::on_check_all(bool value)
{
    // Only the shown folder's files change; ticks in other folders stay.
    for (const recovery_item_s& row : rows)
        ticks_.set_file(row.id, value);
    show_row_ticks();
    tree_model->refresh_ticks();
}

// The highlight stays on its file, which the sort moves.
void recovery_window_c::on_sort_column(int column)
{
    const QModelIndex current = table->currentIndex();
    const int row = current.row();
    const bool highlighted = current.isValid() && row < int(rows.size());
    // The id is read before the sort, which reorders `rows` in place through the model's pointer.
    const int64_t id = highlighted ? rows[size_t(row)].id : 0;
    table_model->sort_by_column(column);
    if (!highlighted)
        return;
    const auto at = std::find_if(rows.begin(), rows.end(), [id](const recovery_item_s& r) { return r.id == id; });
    // The highlight moves to the row where that id now is, in the same column.
    table->setCurrentIndex(table_model->index(int(at - rows.begin()), current.column()));
}

void recovery_window_c::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    // The bottom buttons sit 49 pixels above the lower edge. On an 800-pixel-wide page, Recovery
    // is at x 500 and the save button at x 640.
    btn_back->move(200, h - 49);
    btn_recovery->move(w - 300, h - 49);
    btn_pause->move(350, 29);
    btn_stop->move(470, 29);
    btn_filter->move(w - 160, 29);
    place_table();
    // The tree's height is 6 pixels more than the shared height, from y 79.
    tv_dirtree->setGeometry(10, 79, 193, h - 137);
}

void recovery_window_c::place_table()
{
    const int w = width(), a = shared_height(*this);
    // For a shared height of 600: top = int(240 + 86) = 326. With the box shown, the table starts
    // at 350 and is 360 - 24 = 336 tall.
    const int top = int(a * 0.4 + 79 + 7), box = chk_hide_live->isHidden() ? 0 : live_box_height;
    chk_hide_live->setGeometry(212, top, w - 222, box);
    table->setGeometry(212, top + box, w - 222, int(a * 0.6) - box);
}

void recovery_window_c::paintEvent(QPaintEvent*)
{
    // Nothing is painted while the page is hidden.
    if (!isVisible())
        return;
    QPainter painter(this);
    const int w = width(), a = shared_height(*this);
    paint_top_band(painter, w);

    painter.setPen(QColor(139, 184, 241));
    painter.drawRect(10, 13, w - 20, 60);
    // The frame around the preview area, 40% of the shared height.
    painter.drawRect(212, 79, w - 222, int(a * 0.4));
    progress_bar.draw(painter, QRect(90, 38, 250, 12));

    painter.setPen(Qt::black);
    painter.setFont(QFont(QStringLiteral("Verdana"), 10));
    painter.drawText(90, 30, status_text());

    // Without a preview, the area is painted white. It carries the nothing-found text, which is
    // empty unless a scan ended without finding a file.
    if (preview_ready) {
        draw_preview(painter, size(), preview);
    } else {
        const QRect area(213, 80, w - 223, int(a * 0.4 - 1));
        painter.fillRect(area, Qt::white);
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, nothing_found_text());
    }

    const QString found = found_text();
    // The red count line is drawn only when at least one file was found.
    if (!found.isEmpty()) {
        painter.setPen(Qt::red);
        painter.drawText(90, 65, found);
    }
}

QString recovery_window_c::status_text() const
{
    const recovery_base_c& engine = scan.engine();
    if (scan.deep()) {
        // The progress is treated as a fraction of the scanned length: 0.5 of a 64 GiB volume
        // shows 32 GiB.
        const auto bytes = uint64_t(engine.progress() * double(scanned_length(scan.volume())));
        return lang_label("raw_progress", format_size(bytes));
    }
    // A file-system scan shows the count of entries read instead.
    return lang_label("recovery_reading", QString::number(engine.entries_read()));
}

QString recovery_window_c::nothing_found_text() const
{
    return found_nothing ? lang_text("recovery_found_nothing") : QString();
}

QString recovery_window_c::found_text() const
{
    const int64_t found = scan.engine().files_found();
    // Not isolated: a count alone keeps its place, and Qt drew an isolated one
    // over the Arabic label before it.
    if (found <= 0)
        return QString();
    QString text = lang_text("recovery_total_files") + u' ' + QString::number(found);
    // The hidden-file count is added only when it is not zero.
    if (const size_t hidden = scan.tree().hidden())
        text += u' ' + lang_text("recovery_live_hidden").arg(hidden);
    return text;
}
