// Fuzz target: a track through the check and the mixer's whole load, on an
// open audio device (the dummy driver) at the demo's own rate and format.
#include "loader.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::set_up();
  if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write("data/track.ogg", data, size);
  Mix_Chunk* chunk = load_track("data/track.ogg");
  if (chunk) Mix_FreeChunk(chunk);
  return 0;
}
