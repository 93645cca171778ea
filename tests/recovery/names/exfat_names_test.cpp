// Carved files named from exFAT entry sets over a volume our builder filled:
// damaged sets never name a file wrongly, and a loop of folders ends.
#include "exfat_image_builder.h"
#include "platform/bytes/byte_source.h"
#include "platform/bytes/little_endian.h"
#include "recovery/exfat/entry_set.h"
#include "recovery/names/carved_names.h"
#include "recovery/names/remnant_collector.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <functional>

namespace {

constexpr size_t piece = 1 << 20; // what the deep scan shows at a time, here

std::vector<uint8_t> pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + seed);
    return bytes;
}

// A card: /DCIM/Trip/photo.jpg and /DCIM/Trip/movie.mp4 after `fillers`
// small files; the photo as the deep scan carves it.
struct card {
    exfat_image_builder image;
    exfat_image_builder::directory root, dcim, trip;
    exfat_image_builder::file dcim_set, trip_set, photo, movie;
    names::carved_extent carved_photo;

    bool make(const std::string& path, int fillers = 0)
    {
        if (!image.format(path, 8 << 20, 4096))
            return false;
        root = image.root();
        dcim_set = image.add_folder(root, u"DCIM", dcim);
        trip_set = image.add_folder(dcim, u"Trip", trip);
        for (int i = 0; i < fillers; ++i)
            image.add_file(trip, u"filler " + std::u16string(1, char16_t(u'a' + i)) + u".txt", pattern(100, uint8_t(i)));
        photo = image.add_file(trip, u"photo.jpg", pattern(10000, 1));
        movie = image.add_file(trip, u"movie.mp4", pattern(5000, 2));
        carved_photo = {image.cluster_offset(photo.clusters.front()), 10000};
        return true;
    }

    // The origin the deep scan gives the photo when it shows the volume
    // cut at `cuts` and leaves out the stretch after each of `unseen`.
    std::optional<names::file_origin> photo_origin(const std::string& path, std::vector<uint64_t> cuts = {},
                                                   const std::vector<uint64_t>& unseen = {})
    {
        image.save();
        const std::vector<uint8_t> volume = test_support::read_file(path);
        for (uint64_t at = piece; at < volume.size(); at += piece)
            cuts.push_back(at);
        cuts.push_back(volume.size());
        std::sort(cuts.begin(), cuts.end());
        names::remnant_collector collector;
        for (uint64_t from = 0; const uint64_t to : cuts) {
            if (std::find(unseen.begin(), unseen.end(), from) == unseen.end())
                collector.look(from, volume.data() + from, size_t(to - from));
            from = to;
        }
        platform::memory_source source(volume);
        return names::name_carved_files(collector.found(), source, {carved_photo}).front();
    }
};

std::string text(const std::u16string& path)
{
    return QString::fromStdU16String(path).toStdString();
}

TEST(exfat_names, damaged_sets_never_name_a_file_wrongly)
{
    if (!test_support::have_program("mkfs.exfat"))
        return test_support::skip_missing("mkfs.exfat");
    const struct {
        const char* what;
        std::function<void(card&)> damage;
        const char* path; // nothing: not named
    } cases[] = {
        {"sound", [](card&) {}, "/DCIM/Trip/photo.jpg"},
        // The checksum fails, the name hash holds: a time changed.
        {"changed time", [](card& c) { ++*c.image.at(c.photo.position + 12); }, "/DCIM/Trip/photo.jpg"},
        // Both fail: the name is not the one the set was written with.
        {"changed name", [](card& c) { ++*c.image.at(c.photo.entries[2] + 2); }, nullptr},
        {"size past the volume",
         [](card& c) { platform::put_le64(c.image.at(c.photo.entries[1] + 24), uint64_t(1) << 40); }, nullptr},
        // Another set, deleted, started at the photo's cluster too, by
        // another name: which one the carved file is cannot be told.
        {"two names for one start",
         [](card& c) {
             const auto other = c.image.add_file(c.trip, u"other.jpg", pattern(10000, 3), c.photo.clusters, false, 10000);
             c.image.remove(other);
         },
         nullptr},
        // The folder's set gone with the root's: the path starts below it.
        {"lost folder", [](card& c) { *c.image.at(c.dcim_set.position) = 0; }, "/?/Trip/photo.jpg"},
        // The folder's set lost, and a set in Trip naming Trip's parent: a loop.
        {"loop of folders",
         [](card& c) {
             *c.image.at(c.dcim_set.position) = 0;
             exfat_image_builder::directory looped;
             const auto back = c.image.add_folder(c.trip, u"Back", looped);
             c.image.remove(back); // its cluster back to the bitmap, pointed at DCIM's
             platform::put_le32(c.image.at(back.entries[1] + 20), c.dcim.clusters.front());
             platform::put_le16(c.image.at(back.position + 2), exfat::set_checksum(c.image.at(back.position), 3));
         },
         "/?/Back/Trip/photo.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::scratch_dir dir;
        const std::string path = dir.file("card.img");
        card volume;
        ASSERT_TRUE(volume.make(path));
        c.damage(volume);
        const std::optional<names::file_origin> origin = volume.photo_origin(path);
        if (!c.path) {
            EXPECT_FALSE(origin) << text(origin->path);
            continue;
        }
        ASSERT_TRUE(origin);
        EXPECT_EQ(text(origin->path), c.path);
        EXPECT_EQ(origin->source, names::remnant_source::exfat);
        // 2025-04-12 13:25:20 at UTC+2, as the builder stamps every set.
        EXPECT_EQ(origin->created, 1744457120);
    }
}

// A set that runs from one stretch the scan shows into the next goes on
// there; not into a later one, past bytes the scan did not show.
TEST(exfat_names, a_set_goes_on_into_the_next_stretch_shown)
{
    if (!test_support::have_program("mkfs.exfat"))
        return test_support::skip_missing("mkfs.exfat");
    test_support::scratch_dir dir;
    const std::string path = dir.file("card.img");
    card volume;
    ASSERT_TRUE(volume.make(path, 5)); // the photo's set from the 16th entry on
    const uint64_t cut = volume.image.cluster_offset(volume.trip.clusters.front()) + 512;
    ASSERT_LT(volume.photo.position, cut);
    ASSERT_GT(volume.photo.entries.back(), cut);

    const std::optional<names::file_origin> origin = volume.photo_origin(path, {cut});
    ASSERT_TRUE(origin);
    EXPECT_EQ(text(origin->path), "/DCIM/Trip/photo.jpg");
    const std::optional<names::file_origin> past_a_gap = volume.photo_origin(path, {cut, cut + 512}, {cut});
    EXPECT_FALSE(past_a_gap) << text(past_a_gap->path);
}

} // namespace
