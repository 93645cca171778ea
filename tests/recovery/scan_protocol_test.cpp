// The scan session's protocol over a fake engine, made from a table of the
// same shape as the program's: what the session asks of its engine at each
// step of a scan, and how it judges each end.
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

const QString fake_device = QStringLiteral(R"(\\?\Volume{fa4e0000-0000-0000-0000-000000000001})");

// What every fake engine of one case shares with the test: the calls they
// received, in order, and whether their scans may end.
struct fake_scans {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> calls;
    bool released = false;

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
    result_tree results() const override
    {
        scans_.add("results");
        return result_tree::of_carved(records_, groups_);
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
        return carving_ ? fake_device : QString();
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

volume_item_s fake_volume()
{
    volume_item_s volume;
    volume.file_system = QStringLiteral("FAKE");
    volume.volume_name = fake_device + u'\\';
    return volume;
}

using calls = std::vector<std::string>;

TEST(scan_protocol, each_end_of_a_scan_is_asked_of_its_engine_and_judged)
{
    using S = scan_session;
    const struct {
        const char* what;
        std::function<void(scan_session&, fake_scans&)> events; // while the scan waits
        int stop_code;
        bool found;
        calls after_run;
    } cases[] = {
        {"run to its end", [](S&, fake_scans& f) { f.release(); }, stop_none, true,
         {"ended", "complete", "results"}},
        {"stopped: the results so far, as far as it came", [](S& s, fake_scans&) { s.stop(); }, stop_by_user,
         true, {"stop", "ended", "results"}},
        {"abandoned: nothing kept", [](S& s, fake_scans&) { s.abandon(); }, stop_abandon, false,
         {"abandon", "ended", "reset"}},
        {"abandoned and waited for: its end is no one's", [](S& s, fake_scans&) { s.abandon(); s.finish_abandoned(); },
         stop_none, false, {"abandon", "abandon", "ended", "reset"}},
        {"paused, then resumed", [](S& s, fake_scans& f) {
             EXPECT_TRUE(s.toggle_pause());
             f.release(); // held by the pause until the resume
             EXPECT_TRUE(s.toggle_pause());
         }, stop_none, true, {"pause", "resume", "ended", "complete", "results"}},
        {"paused, then stopped", [](S& s, fake_scans&) {
             EXPECT_TRUE(s.toggle_pause());
             s.stop();
         }, stop_by_user, true, {"pause", "stop", "ended", "results"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake_scans scans;
        const engine_table table = fake_table(scans);
        scan_session session(table);
        ASSERT_TRUE(session.fits(fake_volume(), false));
        ASSERT_TRUE(session.start(fake_volume(), false));
        EXPECT_TRUE(session.busy());
        EXPECT_EQ(session.engine_name(), "fake");
        scans.wait_for("run");
        c.events(session, scans);
        session.engine().wait();
        const scan_end end = session.finish();
        EXPECT_FALSE(session.busy());
        EXPECT_EQ(end.stop_code, c.stop_code);
        EXPECT_EQ(end.found, c.found);
        EXPECT_EQ(session.tree().empty(), !c.found);
        calls expected = {"scope", "volume", "run"};
        expected.insert(expected.end(), c.after_run.begin(), c.after_run.end());
        EXPECT_EQ(scans.taken(), expected);
        // Handled once: asked again, the session only tells how it stands.
        EXPECT_EQ(session.finish().found, c.found);
        EXPECT_EQ(scans.taken(), expected);
    }
}

// A loaded result file is no scan: nothing is busy, and finish() tells how
// the loaded results stand. Only the carving engine's results are saved.
TEST(scan_protocol, a_loaded_result_is_complete_and_only_the_carver_saves)
{
    test_support::scratch_dir dir;
    const QString file = QString::fromStdString(dir.file("found.sav"));
    test_support::make_sparse_file(file.toStdString(), 64);
    fake_scans scans;
    const engine_table table = fake_table(scans);
    scan_session session(table);
    EXPECT_FALSE(session.save(file)); // no engine yet

    load_error error;
    ASSERT_TRUE(session.load(file, {fake_volume()}, error));
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(session.engine_name(), "fake carver");
    EXPECT_EQ(scans.taken(), (calls{"load", "volume", "complete", "results"}));
    const scan_end end = session.finish();
    EXPECT_EQ(end.stop_code, stop_none);
    EXPECT_TRUE(end.found);
    EXPECT_EQ(session.tree().folders().size(), 2u);
    EXPECT_TRUE(session.save(file));
    EXPECT_EQ(scans.taken(), (calls{"load", "volume", "complete", "results", "save"}));

    ASSERT_TRUE(session.start(fake_volume(), false));
    scans.release();
    session.engine().wait();
    session.finish();
    EXPECT_FALSE(session.save(file));
    EXPECT_EQ(scans.taken().back(), "save");
}

} // namespace
