/*
 * Checks the two helpers that keep exported names inside the export folder. safe_file_name
 * replaces separators, names made only of dots, empty names and control characters with
 * underscores, and shortens a name to whole characters within 255 UTF-8 bytes while keeping its
 * extension. destination_path is checked to place every name directly in the given folder.
 */
#include "recovery/safe_name.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

TEST(safe_file_name, replaces_what_could_leave_the_folder)
{
    const struct {
        // Three dots, a question mark and a leading # pass unchanged; each slash and backslash
        // becomes one underscore, while each dot of "." or ".." becomes one.
        QString name, expected;
    } cases[] = {
        {"report.doc", "report.doc"},
        {"#PORT.DOC", "#PORT.DOC"},
        {"..", "__"},
        {".", "_"},
        {"", "_"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"..\\..\\boot.ini", ".._.._boot.ini"},
        {"/abs", "_abs"},
        {QString("a") + QChar(0) + "b\n\x1f" + QChar(0x7f) + QChar(0x9b), "a_b____"},
        {"...", "..."},
        {"?.txt", "?.txt"},
    };
    // NUL, newline, 0x1F, DEL and the C1 control 0x9B each become an underscore.
    for (const auto& c : cases)
        EXPECT_EQ(safe_file_name(c.name), c.expected) << c.name.toStdString();
}

TEST(safe_file_name, shortens_long_names_before_their_extension)
{
    const QString cjk(300, QChar(0x4E2D)); // three UTF-8 bytes each
    const QString shortened = safe_file_name(cjk + ".jpg");
    EXPECT_LE(shortened.toUtf8().size(), 255);
    EXPECT_TRUE(shortened.endsWith(".jpg"));
    // 83 characters take 249 bytes, which with ".jpg" makes 253; one more character would make
    // 256, past the limit.
    EXPECT_EQ(shortened.size(), 83 + 4);

    QString emoji;
    for (int i = 0; i < 100; ++i)
        emoji += QString::fromUcs4(U"\U0001F600", 1);
    const QString cut = safe_file_name(emoji);
    // Each emoji is four UTF-8 bytes, so 63 fit in 252 bytes and a 64th would need 256.
    EXPECT_EQ(cut.toUtf8().size(), 252) << "whole characters only";
    EXPECT_FALSE(cut.back().isHighSurrogate());
}

TEST(destination_path, stays_in_the_folder)
{
    const QDir folder("/tmp/out");
    for (const QString& name : {QString(".."), QString("../x"), QString("/etc/x"), QString("a\\b"),
                                QString("")}) {
        const QFileInfo info(destination_path(folder, name));
        // absolutePath is the folder that holds the result, so every name, including an empty one,
        // must end up directly in /tmp/out.
        EXPECT_EQ(info.absolutePath(), "/tmp/out") << name.toStdString();
    }
}

} // namespace
