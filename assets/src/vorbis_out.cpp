// Encodes a rendered track with libvorbisenc (quality-based VBR) into an Ogg file.
#include "vorbis_out.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>

namespace {

// False on a short write of either the header or the body.
bool write_page(FILE* f, const ogg_page& page) {
  return std::fwrite(page.header, 1, page.header_len, f) ==
             static_cast<size_t>(page.header_len) &&
         std::fwrite(page.body, 1, page.body_len, f) ==
             static_cast<size_t>(page.body_len);
}

// Hands finished blocks to the stream and writes every page that fills up.
bool drain(vorbis_dsp_state& vd, vorbis_block& vb, ogg_stream_state& os, FILE* f) {
  // Packets pass through the bitrate manager, which is why vorbis_analysis gets no packet to fill.
  // Pages not yet full stay in the stream for a later call or the final flush. After a failed
  // write the loop still empties the encoder, and ok remembers the failure.
  ogg_packet packet;
  ogg_page page;
  bool ok = true;
  while (vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    while (vorbis_bitrate_flushpacket(&vd, &packet)) {
      ogg_stream_packetin(&os, &packet);
      while (ogg_stream_pageout(&os, &page)) ok = write_page(f, page) && ok;
    }
  }
  return ok;
}

}  // namespace

bool write_ogg(const std::string& path, const Track& track, const std::string& title,
               int serial) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    return false;
  }
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 2, kSampleRate, 0.5f) != 0) {
    std::fprintf(stderr, "assetgen: vorbis_encode_init_vbr failed for %s\n",
                 path.c_str());
    std::fclose(f);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", title.c_str());
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);

  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  // The three headers must precede any audio, in this order. Flushing them at once makes the audio
  // start on a fresh page.
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  bool ok = true;
  while (ogg_stream_flush(&os, &page)) ok = write_page(f, page) && ok;

  const size_t chunk = 4096;
  for (size_t at = 0; at < track.left.size(); at += chunk) {
    // The last chunk may be shorter: 10000 samples go in as 4096, 4096 and 1808. track.right must
    // be at least as long as track.left.
    size_t n = std::min(chunk, track.left.size() - at);
    float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
    for (size_t i = 0; i < n; ++i)
      buf[0][i] = track.left[at + i], buf[1][i] = track.right[at + i];
    vorbis_analysis_wrote(&vd, static_cast<int>(n));
    ok = drain(vd, vb, os, f) && ok;
  }
  // Zero samples marks the end of the stream, letting the encoder release its last blocks. The
  // flush then writes the final partial page.
  vorbis_analysis_wrote(&vd, 0);
  ok = drain(vd, vb, os, f) && ok;
  while (ogg_stream_flush(&os, &page)) ok = write_page(f, page) && ok;

  // The encoder state refers to vi, so vi is cleared last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  // Buffered data may only reach the disk on closing, so a failure here counts too. The file is
  // closed even when ok is already false, and a partial file stays in place.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "assetgen: writing %s failed\n", path.c_str());
  return ok;
}
