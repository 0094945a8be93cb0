// asset_check: a PNG's header, chunk layout and decoding, and an Ogg Vorbis
// track's identification header and pages, read from the bytes before any
// loader of the libraries sees them.
#include "asset_check.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef __EMSCRIPTEN__  // the web build decodes pictures with stb_image
#include <png.h>
#endif

static uint32_t be32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<unsigned char>(b[at + 3]);
}

static uint64_t le(std::string_view b, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

static std::string size_problem(uint32_t w, uint32_t h) {
  uint64_t decoded = uint64_t{w} * h * 4;
  if (w >= 1 && h >= 1 && w <= kMaxPictureSide && h <= kMaxPictureSide &&
      decoded <= kMaxPictureBytes)
    return "";
  return "its size is " + std::to_string(w) + " x " + std::to_string(h) +
         "; a picture must be 1 x 1 to " + std::to_string(kMaxPictureSide) + " x " +
         std::to_string(kMaxPictureSide) + " and at most " +
         std::to_string(kMaxPictureBytes >> 20) + " MiB decoded";
}

uint64_t png_file_cap(uint32_t w, uint32_t h, unsigned bit_depth, unsigned colour_type) {
  unsigned channels = colour_type == 2   ? 3
                      : colour_type == 4 ? 2
                      : colour_type == 6 ? 4
                                         : 1;
  uint64_t row = (uint64_t{w} * channels * std::min(bit_depth, 16u) + 7) / 8 + 1;
  // Interlacing's seven passes add under two rows' filter bytes and
  // roundings a row; deflate's stored blocks 5 bytes in 65535; chunks of
  // 1 KiB or more their 12 bytes of framing.
  uint64_t data = row * h + 4ull * h + 16;
  return data + data / 64 + data / 8192 + (4ull << 20) + 64;
}

static const char kSignature[] = "\x89PNG\r\n\x1a\n";

std::string png_header_problem(std::string_view head, uint64_t file_size) {
  if (head.compare(0, 8, std::string_view(kSignature, 8)) != 0) return "not a PNG image";
  if (head.size() < 16) return "a chunk at byte 8 is cut short";
  if (head.compare(12, 4, "IHDR") != 0 || be32(head, 8) < 13)
    return "it does not begin with IHDR";
  if (head.size() < kPngHeader) return "a chunk at byte 8 is cut short";
  uint32_t w = be32(head, 16), h = be32(head, 20);
  std::string size = size_problem(w, h);
  if (!size.empty()) return size;
  uint64_t cap = png_file_cap(w, h, static_cast<unsigned char>(head[24]),
                              static_cast<unsigned char>(head[25]));
  if (file_size <= cap) return "";
  return "it is " + std::to_string(file_size) + " bytes; a " + std::to_string(w) + " x " +
         std::to_string(h) + " picture file holds at most " + std::to_string(cap) +
         " bytes";
}

std::string png_problem(std::string_view bytes) {
  std::string head = png_header_problem(bytes.substr(0, kPngHeader), bytes.size());
  if (!head.empty()) return head;
  // Each chunk: length, type, data, CRC; the decoder trusts the lengths.
  for (size_t at = 8; at < bytes.size();) {
    if (bytes.size() - at < 12)
      return "a chunk at byte " + std::to_string(at) + " is cut short";
    uint32_t length = be32(bytes, at);
    std::string type(bytes.substr(at + 4, 4));
    if (length > bytes.size() - at - 12)
      return "the " + type + " chunk at byte " + std::to_string(at) + " claims " +
             std::to_string(length) + " bytes, past the end of the file (" +
             std::to_string(bytes.size()) + " bytes)";
    if (type == "IEND") break;
    at += 12 + static_cast<size_t>(length);
  }
  return "";
}

#ifndef __EMSCRIPTEN__
namespace {

// libpng's reading from memory, and the words of its first error and
// first warning.
struct png_source {
  std::string_view bytes;
  size_t at;
  char error[200];
  char warning[200];
};

}  // namespace

static void png_read_bytes(png_structp png, png_bytep out, png_size_t n) {
  png_source* src = static_cast<png_source*>(png_get_io_ptr(png));
  if (n > src->bytes.size() - src->at) png_error(png, "the file ends inside a chunk");
  std::memcpy(out, src->bytes.data() + src->at, n);
  src->at += n;
}

static void png_failed(png_structp png, png_const_charp message) {
  png_source* src = static_cast<png_source*>(png_get_error_ptr(png));
  std::snprintf(src->error, sizeof src->error, "%s", message);
  png_longjmp(png, 1);
}

// A warning leaves the picture readable, but the image library's libpng would
// write it on standard error: a damaged chunk is damage all the same.
static void png_warned(png_structp png, png_const_charp message) {
  png_source* src = static_cast<png_source*>(png_get_error_ptr(png));
  if (!src->warning[0]) std::snprintf(src->warning, sizeof src->warning, "%s", message);
}

// What the image library asks of libpng (8 bits a channel, a byte a pixel,
// grey expanded, several transparent palette entries expanded, grey with
// alpha as colour), then every row of every pass and the chunks after them.
// Only plain data lives here: libpng's errors jump out of it.
static bool png_reads(png_structp png, png_infop info, png_bytep* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_set_strip_16(png);
  png_set_packing(png);
  png_byte type = png_get_color_type(png, info);
  if (type == PNG_COLOR_TYPE_GRAY) png_set_expand(png);
  png_bytep trans = nullptr;
  int entries = 0;
  if (type == PNG_COLOR_TYPE_PALETTE &&
      png_get_tRNS(png, info, &trans, &entries, nullptr) != 0) {
    int clear = 0, other = 0;
    for (int i = 0; i < entries; ++i) {
      clear += trans[i] == 0;
      other += trans[i] != 0 && trans[i] != 255;
    }
    if (clear > 1 || other > 0) png_set_expand(png);
  }
  if (type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *row = static_cast<png_bytep>(std::malloc(png_get_rowbytes(png, info)));
  if (!*row) png_error(png, "Out of memory");
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
      png_read_row(png, *row, nullptr);
  png_read_end(png, info);
  return true;
}

std::string png_decode_problem(std::string_view bytes) {
  png_source src = {bytes, 0, "libpng could not start", ""};
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, png_failed, png_warned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  png_bytep row = nullptr;
  bool read = info != nullptr;
  if (read) {
    png_set_read_fn(png, &src, png_read_bytes);
    read = png_reads(png, info, &row);
  }
  std::free(row);
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  return read ? src.warning : src.error;
}
#else
std::string png_decode_problem(std::string_view) {
  return "";
}
#endif

// The first page: "OggS", 27 header bytes, its segment table, then the
// first packet: 1, "vorbis", version, channels, rate.
static size_t vorbis_packet(std::string_view b) {
  return 27 + static_cast<unsigned char>(b[26]);
}

std::string vorbis_problem(std::string_view head) {
  if (head.size() < 27 || head.compare(0, 4, "OggS") != 0)
    return "not an Ogg Vorbis track";
  size_t packet = vorbis_packet(head);
  if (head.size() < packet + 16) return "its first page is cut short";
  if (head[packet] != 1 || head.compare(packet + 1, 6, "vorbis") != 0)
    return "its first page holds no Vorbis identification header";
  unsigned channels = vorbis_channels(head);
  uint64_t rate = le(head, packet + 12, 4);
  if (rate < 8000 || rate > 192000)
    return "its sample rate is " + std::to_string(rate) +
           " Hz; a track must be 8000 to 192000 Hz";
  if (channels < 1 || channels > 8)
    return "it has " + std::to_string(channels) + " channels; a track must have 1 to 8";
  return "";
}

unsigned vorbis_channels(std::string_view head) {
  return static_cast<unsigned char>(head[vorbis_packet(head) + 11]);
}

std::string ogg_problem(std::string_view bytes, uint64_t* samples) {
  std::string head = vorbis_problem(bytes.substr(0, kOggHeader));
  if (!head.empty()) return head;
  bool ended = false;
  for (size_t at = 0; at < bytes.size();) {
    std::string where = "its page at byte " + std::to_string(at);
    if (bytes.compare(at, 4, "OggS") != 0)
      return "no Ogg page at byte " + std::to_string(at);
    size_t left = bytes.size() - at, segments = 0, body = 0;
    if (left >= 27) segments = static_cast<unsigned char>(bytes[at + 26]);
    if (left < 27 + segments) return where + " is cut short";
    for (size_t i = 0; i < segments; ++i)
      body += static_cast<unsigned char>(bytes[at + 27 + i]);
    if (body > left - 27 - segments)
      return where + " claims " + std::to_string(body) +
             " bytes, past the end of the file (" + std::to_string(bytes.size()) +
             " bytes)";
    ended = (bytes[at + 5] & 4) != 0;  // the stream's last page
    // Streams may follow one another; each counts its samples from 0.
    if (ended && samples) *samples += le(bytes, at + 6, 8);
    at += 27 + segments + body;
  }
  return ended ? "" : "it is cut short: its stream has no last page";
}
