// The proof of a test's tree, made as the archive check makes it: each file
// reached from the subdirectory's descriptor by exact names through the
// host's walk, every directory on the way noted, the file's status and the
// CRC of its bytes recorded, once the file system's clock has passed every
// change of them.
#include "tests/doscmd/proven_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "erase_format/erase_proof.h"
#include "erase_format/erase_script_format.h"
#include "host/change_time.h"
#include "host/content_crc.h"
#include "host/crc32.h"
#include "host/entry_at.h"
#include "host/file_open.h"
#include "host/handed_descriptors.h"
#include "host/scratch_file.h"
#include "host/tree_path.h"
#include "tests/doscmd/doscmd_run.h"

namespace doscmdtest {

namespace {

using erase_format::ProvenFile;
using erase_format::ProvenKind;

// How long the file system's clock may take to pass the files' last change.
constexpr auto kClockWait = std::chrono::seconds(30);

// Puts the header first, then one line for each name in order, so a name's index is also its erase
// line's index. A name EraseLine turns down fails the test but still leaves an empty line, which
// keeps later indexes in step.
std::string ScriptText(const std::vector<std::string>& dosNames) {
  std::string text = erase_format::HeaderText();
  for (const std::string& name : dosNames) {
    const std::optional<std::string> line = erase_format::EraseLine(name);
    EXPECT_TRUE(line) << name;
    text += line.value_or("") + std::string(erase_format::kLineEnd);
  }
  return text;
}

// A moment of the file system's clock after every change of the files: a
// change time at or after the moment would keep the file.
timespec MomentAfter(int subdirectoryFd, const std::vector<timespec>& changes) {
  const long long step = host::FileClockStep();
  const auto deadline = std::chrono::steady_clock::now() + kClockWait;
  // Asks for a new moment every 20 ms until no change could fall at or after it. With no changes
  // the first moment will do; after kClockWait the latest one is returned as it is, so the loop
  // ends.
  for (;;) {
    const timespec moment = host::FileSystemNow(subdirectoryFd, -1);
    bool past = true;
    for (const timespec& changed : changes) past = past && !host::MayHaveChangedSince(changed, moment, step);
    if (past || std::chrono::steady_clock::now() > deadline) return moment;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

ProvenTree::ProvenTree(const testsupport::TempTree& tree, const std::string& subdirectory,
                       const std::vector<std::string>& files, const std::set<std::size_t>& unproven)
    : tree_(tree), subdirectoryPath_(tree / subdirectory), scriptPath_(tree / "SUBDEL.BAT") {
  // The work sits in a void method because gtest's ASSERT macros return from the function they are
  // in, which a constructor doesn't allow. A failed ASSERT ends Prove early, and the object still
  // exists.
  Prove(files, unproven);
}

void ProvenTree::Prove(const std::vector<std::string>& files, const std::set<std::size_t>& unproven) {
  std::vector<std::string> names;
  for (const std::string& file : files) names.push_back(DosName(file));
  tree_.WriteFile("SUBDEL.BAT", ScriptText(names));
  script_ = host::OpenForReadingNoFollow(scriptPath_);
  subdirectory_ = host::OpenForReading(subdirectoryPath_);
  proof_ = host::MakeScratchFile("proof");
  ASSERT_TRUE(script_.valid() && subdirectory_.valid() && proof_.valid());

  erase_format::ProofWriter writer(proof_.get(), files.size());
  // The callback holds writer by reference, so writer is declared first and outlives the resolver.
  host::TreeResolver resolver(subdirectory_.get(), [&writer](const host::FileIdentity& parent, std::string_view name,
                                                             const host::FileIdentity& identity) {
    return writer.NoteDirectory(parent, name, identity);
  });
  // One entry for each erase line. Lines skipped below keep the default entry, and it is recorded
  // too. For A.TXT, ../OUT.TXT, C.TXT with unproven {2}, only entry 0 is filled: 1 is not below
  // the subdirectory and 2 is listed.
  std::vector<ProvenFile> proven(files.size());
  std::vector<timespec> changes;
  std::vector<std::uint8_t> buffer(64 << 10);
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::optional<std::string> relative = erase_format::PathBelow(names[i], DosName(""));
    if (unproven.count(i) != 0 || !relative) continue;
    const std::optional<host::TreeResolver::Parent> parent = resolver.OpenParent(*relative);
    ASSERT_TRUE(parent) << files[i];
    const std::optional<host::FileStatus> status = host::StatusAt(parent->directoryFd, parent->name);
    ASSERT_TRUE(status) << files[i];
    const host::UniqueFd file = host::OpenFileAt(parent->directoryFd, parent->name);
    const std::optional<std::uint32_t> crc = host::ContentCrc(file.get(), buffer);
    ASSERT_TRUE(crc) << files[i];
    proven[i] = {ProvenKind::kFile, status->mode,     status->identity, status->size,
                 status->links,     status->modified, status->changed,  *crc};
    changes.push_back(status->changed);
  }
  // Taken only after every status has been read, since it must lie past all the change times
  // collected above.
  const timespec moment = MomentAfter(subdirectory_.get(), changes);
  for (std::size_t i = 0; i < files.size(); ++i) ASSERT_TRUE(writer.Record(i, proven[i]));

  const std::string text = testsupport::ReadFile(scriptPath_);
  std::optional<erase_format::ScriptSeen> seen = erase_format::ScriptStatus(script_.get());
  const std::optional<host::FileStatus> root = host::StatusOf(subdirectory_.get());
  ASSERT_TRUE(seen && root);
  // The CRC covers the whole script text, header included, while the line count below is of erase
  // lines only.
  seen->crc = host::Crc32(0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  seen->lines = files.size();
  ASSERT_TRUE(writer.Finish({*seen, moment, DosName(""), root->identity}));
}

// For subdirectory G, "SUB/B.TXT" gives the DOS form of G/SUB/B.TXT, and "" that of G itself, the
// prefix Prove hands to PathBelow. A leading "../" is cut off and the rest taken from the tree, so
// "../OUT.TXT" names OUT.TXT without any ".." in it.
std::string ProvenTree::DosName(const std::string& relative) const {
  const std::string subdirectory = DosForm(subdirectoryPath_);
  if (relative.empty()) return subdirectory;
  if (relative.starts_with("../")) return DosForm(tree_ / relative.substr(3));
  return DosForm(subdirectoryPath_ + "/" + relative);
}

testsupport::RunResult ProvenTree::RunErase(const std::string& command) const {
  // The order is script, proof, subdirectory. The local must stay alive until RunDoscmd returns,
  // as the command's environment refers to its descriptors. The members stay open, so a case can
  // run the erase more than once.
  const host::HandedDescriptors handed({script_.get(), proof_.get(), subdirectory_.get()});
  EXPECT_TRUE(handed.valid());
  return RunDoscmd(command, tree_.path(), WithEnv("TROVEX_ERASE", handed.Text()));
}

}  // namespace doscmdtest
