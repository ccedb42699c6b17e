// Deflating a buffer held whole in one call: a whole small file at its
// level, or the start of a chunk at the fastest level to judge whether it
// shrinks. libdeflate where the build has it, else zlib; the build files
// choose. Either gives a raw deflate stream ending with the final block,
// so the archive's format is the same, whichever made it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zipio {

class WholeDeflater {
 public:
  // level 1..9. Throws std::bad_alloc when memory runs short.
  explicit WholeDeflater(int level);
  ~WholeDeflater();
  WholeDeflater(const WholeDeflater&) = delete;
  WholeDeflater& operator=(const WholeDeflater&) = delete;

  // The room the output of size bytes may need at most.
  std::size_t Bound(std::size_t size) const;
  // Deflates data into out; the bytes made, 0 when they do not fit in room.
  std::size_t Deflate(const std::uint8_t* data, std::size_t size, std::uint8_t* out, std::size_t room);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zipio
