/*
 * Gathers every carver into the fixed order in which their headers are tried, and runs one
 * candidate through a carver's hooks: measure first, then validate when the carver has one. A size
 * of 0, or one above the reader's limit, ends the candidate before validation, so validate only
 * sees sizes within bounds.
 */
#include "libcarve/carver.h"

namespace libcarve {

extern const carver jpg_carver, png_carver, gif_carver, bmp_carver, tif_carver, ico_carver, psd_carver,
    pdf_carver, rtf_carver, html_carver, xml_carver, ole_carver, zip_carver, sqlite_carver, gz_carver,
    bz2_carver, xz_carver, sevenzip_carver, rar_carver, elf_carver, exe_carver, riff_carver, mp3_carver,
    ogg_carver, flac_carver, mp4_carver, mkv_carver, mpg_carver;
extern const carver tar_carver, sfnt_carver, woff_carver, aiff_carver, au_carver, heif_carver,
    asf_carver, flv_carver, evtx_carver, regf_carver, pst_carver, lnk_carver, ps_carver, eml_carver;

std::span<const carver* const> all_carvers()
{
    // Strong signatures first; mp3 frame sync, the weakest, last.
    static const carver* const list[] = {
        &jpg_carver,  &png_carver,  &gif_carver,  &tif_carver,      &psd_carver, &pdf_carver,
        &ole_carver,  &zip_carver,  &sqlite_carver, &gz_carver,     &bz2_carver, &xz_carver,
        &sevenzip_carver, &rar_carver, &elf_carver, &exe_carver,    &riff_carver, &ogg_carver,
        &flac_carver, &heif_carver, &mp4_carver,  &mkv_carver,  &mpg_carver,      &ico_carver, &bmp_carver,
        &sfnt_carver, &woff_carver, &aiff_carver, &au_carver, &asf_carver, &flv_carver, &evtx_carver,
        &regf_carver, &pst_carver, &lnk_carver, &tar_carver,
        &ps_carver,   &rtf_carver,  &xml_carver,  &html_carver, &eml_carver,
        &mp3_carver,
    };
    return list;
}

found_file carve_one(const carver& c, reader& r)
{
    found_file file = c.measure(r);
    if (file.size == 0 || file.size > r.limit())
        return {};
    // validate may trim, rename or reject by returning size 0, and its result is returned as it
    // is.
    if (c.validate)
        file = c.validate(r, file);
    return file;
}

} // namespace libcarve
