// Stepping through the entries a search found, on every host.
#include "host/dos_search_state.h"

namespace host {

DosSearch::DosSearch() : state_(std::make_unique<State>()) {}
DosSearch::~DosSearch() = default;

bool DosSearch::Next() {
  State& state = *state_;
  // Comparing next + 1 rather than next makes an empty search end here too. With 3 entries, next 0
  // and 1 step on and next 2 ends the search.
  if (state.next + 1 >= state.entries.size()) {
    // Parked at the size, next makes Entry() give the blank entry and repeated calls end again,
    // until Restart() sets it back to 0.
    state.next = state.entries.size();
    state.error = ENOENT;
    return false;
  }
  ++state.next;
  return true;
}

const DosEntry& DosSearch::Entry() const {
  // Static because a reference to it is returned and must outlive the call.
  static const DosEntry kNone;
  const State& state = *state_;
  return state.next < state.entries.size() ? state.entries[state.next] : kNone;
}

bool DosSearch::Restart() {
  State& state = *state_;
  state.next = 0;
  // Clears the ENOENT that an earlier pass left when Next() reached the end.
  state.error = state.entries.empty() ? ENOENT : 0;
  return !state.entries.empty();
}

int DosSearch::Error() const { return state_->error; }

bool FileExists(std::string_view dosName) {
  std::optional<std::uint8_t> attributes = FileAttributes(dosName);
  return attributes && (*attributes & (kDirectory | kVolumeLabel)) == 0;
}

}  // namespace host
