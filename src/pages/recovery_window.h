// The recovery page: scans one volume for lost files with the engine that
// fits it, shows the results as a folder tree and a file table with a
// preview, and copies the ticked files of every folder into a folder, each
// in its folder of the results.
#pragma once

#include "disk/volume_list.h"
#include "pages/page_owner.h"
#include "pages/progress_bar.h"
#include "pages/recovery_form.h"
#include "pages/recovery_preview.h"
#include "recovery/file_ticks.h"
#include "recovery/recovery_item.h"
#include "recovery/scan_session.h"

#include <QModelIndex>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <vector>

class MyHeaderView;
class MyQTableView;
class QMovie;
class TreeModel;
class recovery_file_c;
class recovery_delegate_c;
class recovery_model_c;
struct tree_node_s;

class recovery_window_c : public QWidget, public Ui::RecoveryForm {
    Q_OBJECT
public:
    // `owner` receives the Back button's click in its slot on_click_recovery_back().
    explicit recovery_window_c(page_owner* owner);
    ~recovery_window_c() override;

    // Starts a scan of `target`, a deep (carving) one when `deep` is set or
    // when the user takes the deep scan offered for a volume no file-system
    // scan fits. -1 while a scan runs, or when no scan starts (a volume that
    // cannot be read is said).
    int scan_volume(const volume_item_s& target, bool deep);
    // Asks for a scan-result file and shows its records; 0 when the page is
    // to be shown, -1 when nothing was loaded (the user is told why).
    int load_results();
    // Makes a running scan end without showing anything.
    void abort_if_busy();
    // Empties the tree and the table and stops polling.
    void reset_page();

    // What the page currently holds, for its owner and for tests.
    const scan_session& session() const { return scan; }
    recovery_base_c& current_engine() const { return scan.engine(); }
    const std::vector<recovery_item_s>& table_rows() const { return rows; }
    const file_ticks& ticks() const { return ticks_; }
    const progress_bar_c& progress() const { return progress_bar; }
    bool has_preview() const { return preview_ready; }
    const recovery_item_s& previewed_item() const { return preview_item; }
    const QString& preview_file() const { return preview_copy; }
    const preview_content& preview_shown() const { return preview; }
    MyQTableView* file_table() const { return table; }
    MyHeaderView* table_header() const { return header; }
    bool export_running() const;
    // The status line (entries read, or bytes scanned) and the count of
    // files found, with those hidden as still on the volume; empty while
    // there is none.
    QString status_text() const;
    QString found_text() const;
    // Said in the preview area when a scan ended without finding a file.
    QString nothing_found_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void on_timer();
    void on_scan_end(scan_end end);
    void on_tree_clicked(const QModelIndex& index);
    void on_list_clicked(const QModelIndex& index);
    void on_current_row(int row);
    void on_recovery_clicked();
    void on_stop_clicked();
    void on_pause_clicked();
    void on_save_result_clicked();
    void on_hide_live(bool hide);
    void on_check_all(bool value);
    void on_sort_column(int column);
    void on_exported(const QString& path, int written, int failed, const QStringList& damaged);

private:
    void setup_progress();
    void setup_tree();
    void setup_table();
    void setup_buttons();
    // Shows or hides the box over the table, which gives it room.
    void show_live_box(bool shown);
    void place_table();
    void connect_signals();
    void tell_load_error(const QString& file, const load_error& error);
    void reset_tree();
    void clear_rows();
    void clear_results();
    void show_scan_buttons();
    // Whether the scan started: then the page polls it, else a volume that
    // cannot be read is said.
    bool began(const scan_start& start);
    int restart_scan();
    void show_tree();
    void fill_rows(const tree_node_s* node);
    void set_table_model();
    void set_tree_model(TreeModel* model);
    void show_preview(const recovery_item_s& item);
    void tick_row(int row, bool on);
    void show_row_ticks();
    void remove_preview_copy();

    page_owner* owner_;
    scan_session scan;
    MyQTableView* table = nullptr;
    TreeModel* tree_model = nullptr;
    recovery_model_c* table_model = nullptr;
    recovery_delegate_c* delegate = nullptr;
    std::vector<recovery_item_s> rows;
    recovery_item_s preview_item;
    progress_bar_c progress_bar;
    QTimer timer;
    MyHeaderView* header = nullptr;
    QMovie* movie = nullptr;
    bool preview_ready = false;
    bool found_nothing = false;
    file_ticks ticks_;
    recovery_file_c* export_thread = nullptr;
    // The preview's copy in the temporary folder, removed when replaced and
    // when the page goes; and what it draws, read once.
    QString preview_copy;
    preview_content preview;
};
