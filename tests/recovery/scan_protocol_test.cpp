// The scan session's protocol over a fake engine, made from a table of the
// same shape as the program's: what the session asks of its engine at each
// step of a scan, and how it judges each end.
#include "fat_only_disk.h"
#include "recovery/engine_table.h"
#include "recovery/scan_session.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// What every fake engine of one case shares with the test: the calls they
// received, in order, whether their scans may end, and the device a
// scan-result file names.
struct fake_scans {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> calls;
    bool released = false;
    QString device;

    void add(const std::string& call)
    {
        std::lock_guard lock(mutex);
        add_locked(call);
    }
    void add_locked(const std::string& call)
    {
        calls.push_back(call);
        changed.notify_all();
    }
    // Lets a scan that is not paused end by itself.
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    void wait_for(const std::string& call)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return std::find(calls.begin(), calls.end(), call) != calls.end(); });
    }
    std::vector<std::string> taken()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
};

// Records each call it receives. Its scan waits until it is stopped, or
// released and not paused; it finds one file, which the carving kind keeps
// in a scan-result file.
class fake_engine : public recovery_base_c {
public:
    fake_engine(fake_scans& scans, bool carving) : scans_(scans), carving_(carving)
    {
        records_.resize(1);
        groups_["bin"] = {0};
    }
    ~fake_engine() override { stop_and_wait(); }

    void set_volume(const volume_item_s&) override { scans_.add("volume"); }
    double progress() const override
    {
        std::lock_guard lock(scans_.mutex);
        return progress_;
    }
    void set_progress(double progress) override
    {
        std::lock_guard lock(scans_.mutex);
        scans_.add_locked(progress == 1.0 ? "complete" : "progress");
        progress_ = progress;
    }
    void set_stop(int code) override
    {
        std::lock_guard lock(scans_.mutex);
        scans_.add_locked(code == stop_abandon ? "abandon" : "stop");
        stop_ = code;
    }
    int stop_code() const override
    {
        std::lock_guard lock(scans_.mutex);
        return stop_;
    }
    int paused() const override
    {
        std::lock_guard lock(scans_.mutex);
        return paused_;
    }
    void set_paused(int flag) override
    {
        std::lock_guard lock(scans_.mutex);
        scans_.add_locked(flag ? "pause" : "resume");
        paused_ = flag;
    }
    int64_t entries_read() const override { return 0; }
    void reset() override
    {
        std::lock_guard lock(scans_.mutex);
        scans_.add_locked("reset");
        progress_ = 0;
        stop_ = paused_ = 0;
    }
    int recover_file(int64_t, QString) override { return -1; }
    result_tree results(const carved_listing&) const override
    {
        scans_.add("results");
        return result_tree::of_carved(records_, groups_, {}, carved_layout::by_type);
    }
    bool carves() const override { return carving_; }
    void set_scope(const deep_scope&) override { scans_.add("scope"); }
    int save_results(const QByteArray&) const override
    {
        scans_.add("save");
        return carving_ ? 0 : -1;
    }
    QString read_results(const QByteArray&) override
    {
        scans_.add("load");
        return carving_ ? scans_.device : QString();
    }

protected:
    void run() override
    {
        std::unique_lock lock(scans_.mutex);
        scans_.add_locked("run");
        scans_.changed.wait(lock, [this] { return stop_ != 0 || (scans_.released && paused_ == 0); });
        scans_.add_locked("ended");
    }

private:
    fake_scans& scans_;
    const bool carving_;
    std::vector<raw_file_s> records_;
    result_tree::carved_groups groups_;
    double progress_ = 0;
    int stop_ = 0;
    int paused_ = 0;
};

engine_table fake_table(fake_scans& scans)
{
    return {
        {QStringLiteral("fake"), [](const QString& fs, bool deep) { return !deep && fs == u"FAKE"; },
         [&scans] { return std::make_unique<fake_engine>(scans, false); }},
        {QStringLiteral("fake carver"), [](const QString&, bool deep) { return deep; },
         [&scans] { return std::make_unique<fake_engine>(scans, true); }},
    };
}

// The one volume of a blank disk image, whose bytes a scan can open, named
// for the fake engines.
volume_item_s fake_volume(const std::string& image)
{
    test_support::make_sparse_file(image, 65536);
    volume_item_s volume = only_disk_volume(image);
    volume.file_system = QStringLiteral("FAKE");
    return volume;
}

using calls = std::vector<std::string>;

// Each way a scan ends, and a loaded result file, which is no scan: what the
// engine was asked, and how the session judges the end.
TEST(scan_protocol, each_end_is_asked_of_its_engine_and_judged)
{
    test_support::scratch_dir dir;
    const QString file = QString::fromStdString(dir.file("found.sav"));
    test_support::make_sparse_file(file.toStdString(), 64);
    const volume_item_s volume = fake_volume(dir.file("disk.img"));
    using S = scan_session;
    using F = fake_scans;
    // A scan of the fake volume, waiting in its engine for what comes next.
    const auto scan = [&volume](S& s, F& f) {
        ASSERT_TRUE(s.start(volume, false));
        f.wait_for("run");
    };
    const calls scanned = {"scope", "volume", "run"};
    const struct {
        const char* what;
        std::function<void(S&, F&)> begin;
        std::function<void(S&, F&)> events;
        bool busy; // after begin
        const char* engine;
        int stop_code;
        bool found;
        calls expected;
    } cases[] = {
        {"run to its end", scan, [](S&, F& f) { f.release(); }, true, "fake", stop_none, true,
         {"ended", "complete", "results"}},
        {"stopped: the results so far, as far as it came", scan, [](S& s, F&) { s.stop(); }, true, "fake",
         stop_by_user, true, {"stop", "ended", "results"}},
        {"abandoned: nothing kept", scan, [](S& s, F&) { s.abandon(); }, true, "fake", stop_abandon, false,
         {"abandon", "ended", "reset"}},
        {"abandoned and waited for: its end is no one's", scan,
         [](S& s, F& f) {
             s.abandon();
             f.wait_for("ended"); // the wait must hold whether the scan ended already or not
             s.finish_abandoned();
         },
         true, "fake", stop_none, false, {"abandon", "ended", "abandon", "reset"}},
        {"paused, then resumed", scan,
         [](S& s, F& f) {
             EXPECT_TRUE(s.toggle_pause());
             f.release(); // held by the pause until the resume
             EXPECT_TRUE(s.toggle_pause());
         },
         true, "fake", stop_none, true, {"pause", "resume", "ended", "complete", "results"}},
        {"paused, then stopped", scan,
         [](S& s, F&) {
             EXPECT_TRUE(s.toggle_pause());
             s.stop();
         },
         true, "fake", stop_by_user, true, {"pause", "stop", "ended", "results"}},
        {"a loaded result file: complete, and nothing runs",
         [&](S& s, F&) {
             load_error error;
             ASSERT_TRUE(s.load(file, {volume}, error));
         },
         [](S& s, F&) { EXPECT_FALSE(s.toggle_pause()); }, false, "fake carver", stop_none, true,
         {"load", "volume", "complete", "results"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake_scans scans;
        scans.device = volume.volume_name.chopped(1); // as a scan-result file names it
        const engine_table table = fake_table(scans);
        scan_session session(table);
        c.begin(session, scans);
        EXPECT_EQ(session.busy(), c.busy);
        EXPECT_EQ(session.engine_name(), c.engine);
        c.events(session, scans);
        session.engine().wait();
        const scan_end end = session.finish();
        EXPECT_FALSE(session.busy());
        EXPECT_EQ(end.stop_code, c.stop_code);
        EXPECT_EQ(end.found, c.found);
        EXPECT_EQ(session.tree().empty(), !c.found);
        calls expected = c.busy ? scanned : calls();
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(scans.taken(), expected);
        // Handled once: asked again, the session only tells how it stands.
        EXPECT_EQ(session.finish().found, c.found);
        EXPECT_EQ(scans.taken(), expected);
    }
}

} // namespace
