// The memory backend: the test double of a terminal. It keeps the picture
// last presented, delivers scripted keys, and never really sleeps.
#include "textui/core/memory_backend.h"

#include <utility>

#include "textui/core/backend.h"
#include "textui/core/screen_buffer.h"

namespace textui {

namespace {

class MemoryScreen final : public MemoryBackend, public Backend, public std::enable_shared_from_this<MemoryScreen> {
 public:
  // MemoryBackend: what tests see and script.
  void QueueKeys(const std::deque<Key>& keys) override { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
  void QueueText(std::u32string_view text) override {
    for (char32_t ch : text) keys_.push_back(CharKey(ch));
  }
  void SetKeySource(KeySource source) override { source_ = std::move(source); }
  void SetPresentObserver(PresentObserver observer) override { observer_ = std::move(observer); }
  Cell CellAt(int column, int row) const override { return picture_.Get(column, row); }
  std::string RowText(int row) const override {
    std::u32string text;
    for (int column = 1; column <= kScreenColumns; ++column) text.push_back(picture_.Get(column, row).ch);
    return EncodeUtf8(text);
  }
  int CursorColumn() const override { return picture_.cursorColumn; }
  int CursorRow() const override { return picture_.cursorRow; }
  bool CursorVisible() const override { return picture_.cursorVisible; }
  void FailNextAllocation() override { failNext_ = true; }
  bool TakeAllocationFailure() override { return std::exchange(failNext_, false); }
  int KeyWaits() const override { return keyWaits_; }
  bool MouseReported() const override { return mouseReported_; }
  std::shared_ptr<Backend> AsBackend() override { return std::shared_ptr<Backend>(shared_from_this(), this); }

  // Backend: what the toolkit asks.
  void Present(const ScreenBuffer& screen) override {
    picture_ = screen;
    if (observer_) observer_(*this);
  }
  // A wait (timeoutMs -1) takes a queued key, else asks the key source, else
  // gives Esc, so a test that scripted too few keys ends instead of hanging.
  // A poll (timeoutMs >= 0) only takes a queued key.
  Key ReadKey(int timeoutMs) override {
    if (!keys_.empty()) {
      if (timeoutMs < 0) ++keyWaits_;
      const Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (timeoutMs >= 0) return Key{};
    ++keyWaits_;
    return source_ ? source_(*this) : NamedKey(KeyCode::kEscape);
  }
  void ForgetPicture() override {}
  void SuspendForChild() override {}
  void ResumeAfterChild() override {}
  void Restore() override {}
  void Pause(int /*milliseconds*/) override {}
  void ReportMouse(bool on) override { mouseReported_ = on; }

 private:
  ScreenBuffer picture_;
  std::deque<Key> keys_;
  KeySource source_;
  PresentObserver observer_;
  bool failNext_ = false;
  int keyWaits_ = 0;
  bool mouseReported_ = false;
};

}  // namespace

std::shared_ptr<MemoryBackend> MakeMemoryBackend() { return std::make_shared<MemoryScreen>(); }

Key CharKey(char32_t ch) { return Key{KeyCode::kChar, ch}; }
Key NamedKey(KeyCode code) { return Key{code, 0}; }

}  // namespace textui
