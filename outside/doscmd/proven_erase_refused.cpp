// The shrink's erase where the host has no walk by file identity to prove
// each file with (Windows, so far): an erase script handed over is refused
// as a whole and nothing is erased, so that no file goes without the proof
// that it is the very file the check read.
#include "host/environment.h"
#include "erase_format/erase_script_format.h"
#include "host/name_lookup.h"
#include "outside/doscmd/proven_erase.h"

namespace doscmd {

std::optional<HandedErase> HandedEraseScript() {
  // Whatever it names: the erase it asks for can't be done here.
  if (!host::GetEnvironment(erase_format::kHandedEraseVariable)) return std::nullopt;
  return HandedErase{};
}

bool NamesHandedEraseScript(std::string_view word) {
  return HandedEraseScript() && (host::EqualIgnoringCase(word, erase_format::kEraseScriptCommand) ||
                                 host::EqualIgnoringCase(word, erase_format::kEraseScriptFile));
}

std::unique_ptr<ProvenEraser> ProvenEraser::Open(const HandedErase&, std::string& error) {
  error = "The shrink's erase by proof is not available on this system";
  return nullptr;
}

// Open gives no eraser here, so the batch runner never asks for the
// script's text or an erase; these answer "nothing erased" all the same.
std::optional<std::string> CheckedScriptText(const HandedErase&, const erase_format::ProofReader&) {
  return std::nullopt;
}

EraseLinesResult ProvenEraser::Erase(const std::vector<std::string>&, std::uint64_t) { return {1, false}; }

EraseLinesResult ProvenEraser::Finish() { return {1, false}; }

}  // namespace doscmd
