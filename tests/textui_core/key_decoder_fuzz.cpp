// Fuzz target of the key decoder: any bytes, cut into reads and pauses by
// the input itself, must decode without a crash, never give an empty key,
// and hold nothing once the pause has passed, whether or not a cursor
// report is awaited (an odd first byte awaits one).
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "textui/core/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  textui::KeyDecoder decoder;
  std::vector<textui::Key> keys;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (size > 0 && (data[0] & 1) != 0) decoder.ExpectCursorReport();
  // Each chunk: one byte giving its length (low 4 bits) and the pause after
  // it (high 4 bits, in steps of 5 ms), then that many bytes.
  std::size_t at = 0;
  while (at < input.size()) {
    const auto control = static_cast<unsigned char>(input[at++]);
    const std::size_t length = std::min<std::size_t>(control & 0x0F, input.size() - at);
    decoder.Feed(input.substr(at, length), keys);
    at += length;
    decoder.Idle((control >> 4) * 5, keys);
  }
  decoder.Idle(textui::kEscapePauseMs, keys);
  if (decoder.Holding()) std::abort();
  for (const textui::Key& key : keys) {
    if (key.code == textui::KeyCode::kNone) std::abort();
  }
  return 0;
}
