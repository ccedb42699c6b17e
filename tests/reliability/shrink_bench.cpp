/*
 * Lays out a working directory W with a subdirectory to shrink and bystander files, runs trovexcl
 * on it, and checks the result against what was recorded beforehand. A test writes its files first
 * and then calls Start, which takes the tree record and sets up the guard that the later checks
 * compare with. Shrink and Restore both go through Run, which merges the caller's options with the
 * suite's defaults. The checks look up the archive's name on disk when they run, since its letter
 * case isn't fixed. The free functions at the end supply the search path, executable scripts and
 * repeatable noise data.
 */
#include "tests/reliability/shrink_bench.h"

#include <strings.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/support/run_program.h"

namespace reliability {

ShrinkBench::ShrinkBench(std::string name) : name_(std::move(name)) {
  temp_.MakeDirectory("W/" + name_);
  temp_.WriteFile("W/NOTES.TXT", "the user's own file beside the subdirectory\n");
  temp_.WriteFile("W/SIBLING/KEEP.TXT", "a sibling's file\n");
  temp_.WriteFile("W/SIBLING/SUB/DEEP.DAT", std::string(3000, 's'));
}

// Compares without regard to case and returns the spelling found on disk, so for GAMES a file
// games.DRS comes back as games.DRS. A directory that can't be opened gives an empty loop and so
// the default name, not an exception.
std::string ShrinkBench::archiveName() const {
  const std::string wanted = name_ + ".drs";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(tree(), error)) {
    const std::string found = entry.path().filename().string();
    if (strcasecmp(found.c_str(), wanted.c_str()) == 0) return found;
  }
  return wanted;
}

void ShrinkBench::WriteFile(const std::string& relative, const std::string& content) const {
  temp_.WriteFile("W/" + name_ + "/" + relative, content);
}

void ShrinkBench::WriteSampleTree() const {
  WriteFile("README.TXT", "read me\r\n");
  WriteFile("GAME.EXE", std::string(70000, 'x') + "end");
  WriteFile("EMPTY.DAT", "");
  WriteFile("SAVE/SLOT1.SAV", "slot one");
  WriteFile("SAVE/SLOT2.SAV", std::string(5000, '2'));
  WriteFile("SAVE/OLD/SLOT0.SAV", "older");
  WriteFile("DATA/LEVELS/L1.MAP", std::string(20000, 'm'));
  WriteFile("DATA/LEVELS/L2.MAP", "short map");
  temp_.MakeDirectory("W/" + name_ + "/DATA/EMPTYDIR");
  // A user's files were written well before the shrink, so a later edit is
  // newer than the archived copy even where times are kept to the second.
  const auto anHourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree())) {
    if (entry.is_regular_file()) std::filesystem::last_write_time(entry.path(), anHourAgo);
  }
}

// Without the record, before_ stays as it was, empty on a new bench, so the checks that take no
// expected tree have nothing to compare with. The guard must exist before ExpectOutsideUntouched,
// which dereferences it.
void ShrinkBench::Start(bool recordTree) {
  if (recordTree) before_ = RecordTree(tree());
  guard_ = std::make_unique<OutsideGuard>(temp_.path(), std::set<std::string>{"W/" + name_});
}

RunOptions ShrinkBench::BaseOptions() const {
  RunOptions options;
  options.directory = work();
  options.setEnv["PATH"] = pathFirst_.empty() ? ProgramSearchPath() : pathFirst_ + ":" + ProgramSearchPath();
  options.unsetEnv = {"COMSPEC"};
  return options;
}

RunResult ShrinkBench::Run(const std::string& flag, RunOptions options) const {
  RunOptions base = BaseOptions();
  if (options.directory.empty()) options.directory = base.directory;
  // emplace leaves an existing key alone, so a PATH set by the caller wins over the default one.
  for (const auto& [key, value] : base.setEnv) options.setEnv.emplace(key, value);
  options.unsetEnv.insert(options.unsetEnv.end(), base.unsetEnv.begin(), base.unsetEnv.end());
  // The launcher's words come first, so the program and its arguments become the launcher's own:
  // setpriv, its options, then trovexcl -Z GAMES.
  std::vector<std::string> argv = launcher_;
  argv.insert(argv.end(), {program_.empty() ? testsupport::BinPath("trovexcl") : program_, flag, name_});
  return RunBounded(argv, options);
}

void ShrinkBench::InterpreterBeside(const std::string& interpreter) {
  if (interpreter.empty()) {
    program_.clear();
    return;
  }
  const std::filesystem::path beside = programs_.path();
  // create_symlink fails on an existing name, so the link of an earlier call goes first; remove
  // takes the link itself, not its target. The copy of trovexcl is kept between calls.
  std::filesystem::remove(beside / "doscmd");
  if (!std::filesystem::exists(beside / "trovexcl")) {
    std::filesystem::copy_file(testsupport::BinPath("trovexcl"), beside / "trovexcl");
  }
  std::filesystem::create_symlink(interpreter, beside / "doscmd");
  program_ = beside / "trovexcl";
}

void ShrinkBench::ExpectNothingLost(const std::set<std::string>& ignore) const { ExpectNothingLost(before_, ignore); }

void ShrinkBench::ExpectNothingLost(const TreeRecord& expected, const std::set<std::string>& ignore) const {
  // The qualification is needed: the member functions of the same name hide the namespace's one.
  reliability::ExpectNothingLost(expected, tree(), archiveName(), ignore);
}

void ShrinkBench::ExpectOutsideUntouched(bool leftoverScriptAllowed) const {
  std::set<std::string> allowed;
  if (leftoverScriptAllowed) allowed.insert("W/SUBDEL.BAT");
  guard_->ExpectUntouched(allowed);
}

void ShrinkBench::ExpectTreeRestored(bool extrasAllowed) const { ExpectTreeRestored(before_, extrasAllowed); }

void ShrinkBench::ExpectTreeRestored(const TreeRecord& expected, bool extrasAllowed) const {
  TreeRecord now = RecordTree(tree());
  TreeRecord want = expected;
  // The archive is dropped from both sides, so it counts neither as extra when it remains nor as
  // missing when the expected tree already held it.
  now.erase(archiveName());
  want.erase(archiveName());
  std::vector<std::string> differences;
  for (const auto& [path, entry] : want) {
    auto it = now.find(path);
    if (it == now.end()) differences.push_back("missing " + path);
    else if (!SameContent(entry, it->second)) differences.push_back("differs " + path);
  }
  for (const auto& [path, entry] : now) {
    if (!want.count(path) && !extrasAllowed) differences.push_back("extra " + path);
  }
  EXPECT_TRUE(differences.empty()) << "tree after restore:\n" << Lines(differences);
}

void ShrinkBench::ExpectShrunk() const {
  std::vector<std::string> left;
  for (const auto& [path, entry] : RecordTree(tree())) {
    // Anything that isn't a directory counts as left over, symbolic links included; emptied
    // directories may stay.
    if (entry.type != EntryType::kDirectory && path != archiveName()) left.push_back(path);
  }
  EXPECT_TRUE(left.empty()) << "left in the tree after the shrink:\n" << Lines(left);
  EXPECT_FALSE(testsupport::PathExists(work() + "/SUBDEL.BAT"));
}

}  // namespace reliability

namespace reliability {
std::string ProgramSearchPath() {
  return std::filesystem::path(testsupport::BinPath("trovexcl")).parent_path().string() + ":/usr/bin:/bin";
}

void WriteExecutable(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
  // This replaces the mode with 0700, so group and others get no access whatever the umask was.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::string NoiseBytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  // Adding one keeps seed 0 from starting at state zero. Unsigned arithmetic wraps by definition,
  // so a seed gives the same bytes on every run.
  std::uint64_t state = 0x9E3779B97F4A7C15ull * (seed + 1);
  for (char& byte : bytes) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The top byte is used because the low bits of such a generator, taken modulo a power of two,
    // repeat after short periods.
    byte = static_cast<char>(state >> 56);
  }
  return bytes;
}
}  // namespace reliability
