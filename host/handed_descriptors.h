// Descriptors handed to the next program this process starts, by number in
// its environment: the erase's interpreter gets the erase script, its proof
// and the subdirectory so, and never looks them up by name. On POSIX copies
// that are inherited across exec; on Windows inheritable duplicates of the
// handles, named by their values. Programs started while the copies live
// inherit them: start only the one they are meant for meanwhile.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class HandedDescriptors {
 public:
  explicit HandedDescriptors(std::initializer_list<int> fds);
  ~HandedDescriptors();
  HandedDescriptors(const HandedDescriptors&) = delete;
  HandedDescriptors& operator=(const HandedDescriptors&) = delete;

  // False when a copy could not be made.
  bool valid() const {
    return std::none_of(copies_.begin(), copies_.end(), [](long long copy) { return copy < 0; });
  }
  // The copies' numbers, "<n>:<n>:...", in the order given, as the started
  // program takes them with TakeHandedDescriptor.
  std::string Text() const {
    std::string text;
    for (long long copy : copies_) text += (text.empty() ? "" : ":") + std::to_string(copy);
    return text;
  }

 private:
  std::vector<long long> copies_;  // -1 where none was made
};

// In the started program: the descriptor a number of the handed text
// names, from now on this process's own and not inherited by programs it
// starts; nullopt when the text is no number or names nothing open.
std::optional<int> TakeHandedDescriptor(std::string_view number);

}  // namespace host
