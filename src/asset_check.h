// asset_check: what a damaged picture or track would do to the libraries is
// caught here first, from the file's own bytes, so that it is reported and
// its layer or track left out instead of crashing or hanging the demo. Each
// check gives "" when the bytes pass, else what is wrong, in words for the
// viewer.
#ifndef ASSET_CHECK_H
#define ASSET_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The largest picture the demo takes. The scenes keep every picture as a
// 32-bit surface, whose row length SDL 1.2 holds in 16 bits: 16383 pixels at
// 4 bytes is the widest row it can hold. The screen shows 640 x 480 of a
// picture at most, from its top-left corner; 256 MiB decoded still takes one
// made for the largest screens (8K, 7680 x 4320), of which that part shows.
const uint32_t kMaxPictureSide = 16383;
const uint64_t kMaxPictureBytes = 256ull << 20;

// A PNG's signature and IHDR chunk: what the header check reads.
const size_t kPngHeader = 33;

// The signature, the IHDR chunk first, a size within the limits, and a file
// of at most `file_size` bytes being no larger than a picture of that size
// could fill stored uncompressed (png_file_cap).
std::string png_header_problem(std::string_view head, uint64_t file_size);

// The most bytes a PNG file of that header can hold: its rows stored
// uncompressed, in chunks of 1 KiB or more, and 4 MiB of text and colour
// profile chunks beside them.
uint64_t png_file_cap(uint32_t w, uint32_t h, unsigned bit_depth, unsigned colour_type);

// The whole file: the header as above, and every chunk inside the file.
std::string png_problem(std::string_view bytes);

// The whole file decoded by libpng, the one the image library runs, with
// the library loader's settings, its rows thrown away: libpng's own words
// for the first error, which the loader itself would hide behind "Error
// reading the PNG file." and a line of libpng's on standard error; else for
// the first warning (a damaged ancillary chunk), which it would write there.
std::string png_decode_problem(std::string_view bytes);

// An Ogg page's fixed header, the most segments it lists, and the Vorbis
// identification packet: the first page is at most this long.
const size_t kOggHeader = 27 + 255 + 30;

// The first page of an Ogg Vorbis stream: its identification header, with a
// rate (8000 to 192000 Hz) and channel count (1 to 8) the mixer can take.
std::string vorbis_problem(std::string_view head);

// The whole track: its first page as above, then Ogg pages one after
// another to the end of the file, the last of them ending the stream (a
// track cut short is refused, not played in part). `samples`, when given,
// gains the stream's length from its last page (each stream's, when several
// follow one another).
std::string ogg_problem(std::string_view bytes, uint64_t* samples = nullptr);

// The channel count of a track that passed vorbis_problem.
unsigned vorbis_channels(std::string_view head);

#endif
