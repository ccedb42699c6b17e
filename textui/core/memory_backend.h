// The memory backend: holds the screen for tests, which read its cells and
// cursor and script its keys.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "textui/core/cell.h"
#include "textui/core/key.h"

namespace textui {

class Backend;
class MemoryBackend;

// Called whenever the toolkit waits for a key and no scripted key is left;
// returns the key to deliver (tests look at the screen here).
using KeySource = std::function<Key(MemoryBackend&)>;
// Called after each picture is presented, for the pictures no wait for a
// key shows (a progress line drawn between two steps).
using PresentObserver = std::function<void(MemoryBackend&)>;

std::shared_ptr<MemoryBackend> MakeMemoryBackend();

class MemoryBackend {
 public:
  virtual ~MemoryBackend() = default;
  // Keys delivered in order before the key source is asked.
  virtual void QueueKeys(const std::deque<Key>& keys) = 0;
  // Text typed as kChar keys.
  virtual void QueueText(std::u32string_view text) = 0;
  virtual void SetKeySource(KeySource source) = 0;
  virtual void SetPresentObserver(PresentObserver observer) = 0;
  // The screen as last presented.
  virtual Cell CellAt(int column, int row) const = 0;       // 1-based
  virtual std::string RowText(int row) const = 0;           // UTF-8, 80 characters
  virtual int CursorColumn() const = 0;
  virtual int CursorRow() const = 0;
  virtual bool CursorVisible() const = 0;
  // The next allocation of a window, block or menu part fails (once).
  virtual void FailNextAllocation() = 0;
  // Asked by the toolkit before each such allocation: true once after
  // FailNextAllocation.
  virtual bool TakeAllocationFailure() = 0;
  // Number of times the toolkit waited for a key.
  virtual int KeyWaits() const = 0;
  // Whether the toolkit last asked for the mouse to be reported.
  virtual bool MouseReported() const = 0;
  // The backend itself, as the toolkit talks to it.
  virtual std::shared_ptr<Backend> AsBackend() = 0;
};

// Keys by name, for scripts.
Key CharKey(char32_t ch);
Key NamedKey(KeyCode code);

}  // namespace textui
