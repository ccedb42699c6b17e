// Runs a program on a new pseudo-terminal of a given size, as its
// controlling terminal, and collects what it writes there.
#pragma once

#include <string>
#include <sys/types.h>
#include <termios.h>
#include <utility>
#include <vector>

namespace textuitest {

class PtySession {
 public:
  // Variables set for the program, as name and value.
  using Environment = std::vector<std::pair<std::string, std::string>>;

  // Starts argv[0] with the rest as arguments, as on an xterm (TERM=xterm,
  // neither COLORTERM nor NO_COLOR), with the variables of environment set.
  PtySession(const std::vector<std::string>& argv, int columns, int rows, const Environment& environment = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Reads output until it contains text at or after offset from (false if
  // the program ended first).
  bool ReadUntil(const std::string& text, std::size_t from = 0);
  // Gives the terminal a new size (the program gets SIGWINCH).
  void Resize(int columns, int rows);
  // Types bytes on the terminal's keyboard.
  void Type(const std::string& bytes);
  void Signal(int signal);
  // Reads until the program ends; its wait status.
  int Finish();
  // The terminal's modes as the program left them (read through the slave side).
  termios Modes() const;

  const std::string& output() const { return output_; }

 private:
  bool ReadSome(int timeoutMs);
  bool Ended();

  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  int status_ = -1;
  std::string output_;
};

}  // namespace textuitest
