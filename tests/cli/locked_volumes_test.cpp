// volumes and scan, in process, for a user who may not open the disk: the
// volumes are listed, and a scan of one says why it cannot read it.
#include "cli/commands.h"
#include "locked_machine.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cerrno>
#include <cstring>

namespace {

struct said {
    int status;
    std::string out, err;
};

struct locked_volumes : testing::Test {
    test_support::scratch_dir dir;
    test_support::locked_machine machine{dir};

    void SetUp() override { machine.install(); }
    void TearDown() override { test_support::use_disks({}); }

    static said run(int (*command)(const arguments&), const QString& name, const QStringList& positional,
                    const QStringList& flags)
    {
        arguments args;
        args.command = name;
        args.positional = positional;
        args.flags = flags;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = 0;
        {
            test_support::without_file_overrides as_a_user;
            status = command(args);
        }
        std::string out = testing::internal::GetCapturedStdout();
        return {status, out, testing::internal::GetCapturedStderr()};
    }
};

TEST_F(locked_volumes, are_listed_with_what_the_system_tells_of_them)
{
    const said listed = run(command_volumes, "volumes", {}, {});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    const QString out = QString::fromStdString(listed.out);
    const auto row = [&](const std::string& mount_path, const char* rest) {
        return QRegularExpression("\\n\\d  " + QRegularExpression::escape(QString::fromStdString(mount_path)) + rest);
    };
    // A volume that cannot be read and is not mounted tells its partition's
    // size and no free space; a mounted one tells its free space.
    EXPECT_TRUE(out.contains(row((machine.roots.dev / "sda2").string(), " +LUKS +512\\.00M +- +0 +2 ")))
        << listed.out;
    EXPECT_TRUE(out.contains(row((machine.roots.dev / "sda3").string(), " +4\\.00M +- +0 +3 "))) << listed.out;
    EXPECT_TRUE(out.contains(row(machine.mounted_folder, " +root +ext4 +\\S+ +[0-9.]+[KMGT]? +0 +1 ")))
        << listed.out;
}

// Whichever scan is asked for, and whether a file-system scan fits or not, a
// volume that cannot be read is refused first, with why.
TEST_F(locked_volumes, a_scan_of_one_fails_and_says_why)
{
    const std::string why = "cannot open " + machine.disk_node + " for reading: " + std::strerror(EACCES) +
                            ", nor did udisks2 open it (Not authorized to perform operation): run as root, "
                            "or join the `disk` group";
    const struct {
        const char* volume;
        QStringList flags;
        std::string mount_path;
    } rows[] = {
        {"3", {"--quiet"}, machine.mounted_folder},
        {"3", {"--quiet", "--deep"}, machine.mounted_folder},
        {"1", {"--quiet", "--deep"}, (machine.roots.dev / "sda2").string()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.volume) + " " + r.flags.join(' ').toStdString());
        const said scanned = run(command_scan, "scan", {QString::fromLatin1(r.volume)}, r.flags);
        EXPECT_EQ(scanned.status, 1);
        EXPECT_EQ(scanned.out, "");
        EXPECT_EQ(scanned.err, "zorvane-cli: cannot scan " + r.mount_path + ": " + why + "\n");
    }
}

} // namespace
