// The changes a backend makes to its device (terminal modes, handlers, the
// alternate screen), each with its undo, so that the device can be put back
// on StopToolkit, at exit, on an ending signal and around an outside
// program. Inside textui/platform only.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace textui {

class DeviceChanges {
 public:
  struct Change {
    std::function<void()> apply;
    std::function<void()> undo;
    // Stays while an outside program runs (the signal handlers: a Ctrl-C
    // typed then is meant for the program, not for us).
    bool keptForChild = false;
  };

  void Add(Change change) { changes_.push_back(std::move(change)); }

  // Applies every change added: the device is taken over.
  void TakeOver() {
    taken_ = true;
    for (const Change& change : changes_) change.apply();
  }
  bool Taken() const { return taken_; }
  bool Suspended() const { return suspended_; }
  // Taken over and not handed to an outside program.
  bool Held() const { return taken_ && !suspended_; }

  // Hands the device to an outside program: the changes not kept for it are undone.
  void Suspend() {
    if (!Held()) return;
    Undo(false);
    suspended_ = true;
  }
  // Takes it back: those changes are applied again.
  void Resume() {
    if (!taken_ || !suspended_) return;
    suspended_ = false;
    for (const Change& change : changes_) {
      if (!change.keptForChild) change.apply();
    }
  }

  // Undoes them all, newest first, and forgets them.
  void Restore() {
    if (!taken_) return;
    if (!suspended_) Undo(false);
    Undo(true);
    changes_.clear();
    taken_ = suspended_ = false;
  }

 private:
  // Runs the undos, newest first: those kept for a child (onlyKept) or the others.
  void Undo(bool onlyKept) {
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
      if (change->keptForChild == onlyKept) change->undo();
    }
  }

  std::vector<Change> changes_;
  bool taken_ = false;
  bool suspended_ = false;
};

}  // namespace textui
