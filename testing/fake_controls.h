// Controls for tests: they keep the state the operations define and record every call.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "window/contract/control_ops.h"

namespace orvane::testing {

// Stands in for the window's controls: the constructor seeds captions and button flags from
// kControls by each row's kind, and every override keeps state in public fields that the test
// reads or sets. Nearly every call appends one line to `log`; position and item-text calls can be
// left out with log_positions and log_items. The progress calls go to `bar`, and one `items` list
// serves every list control. on_add and on_keep_alive let a test act partway through a run.
class FakeControls : public ControlOps {
 public:
  FakeControls() {
    for (const ControlRow& s : kControls) {
      if (s.kind == 控件类型::标签) captions[s.id] = std::string(s.text);
      if (s.kind == 控件类型::按钮) disabled[s.id] = s.enabled ? 0 : 1;
    }
  }

  std::string caption(控件 c) const override {
    log.push_back("caption " + name(c));
    // at() throws std::out_of_range for a control whose caption was neither seeded nor set.
    return captions.at(c);
  }
  void set_caption(控件 c, const std::string& text) override {
    log.push_back("set_caption " + name(c) + " " + text);
    captions[c] = text;
  }
  void set_disabled(控件 c, int flag) override {
    log.push_back("set_disabled " + name(c) + " " + std::to_string(flag));
    // Any nonzero flag is stored as 1, while the log keeps the value given, e.g. 5.
    disabled[c] = flag != 0 ? 1 : 0;
  }
  int ticked(控件 c) const override {
    log.push_back("ticked " + name(c));
    // Every control reports the same `tick`, which the test sets.
    return tick;
  }
  void set_maximum(控件 c, int v) override {
    log.push_back("set_maximum " + name(c) + " " + std::to_string(v));
    bar.set_maximum(v);
  }
  void set_position(控件 c, int v) override {
    if (log_positions) log.push_back("set_position " + name(c) + " " + std::to_string(v));
    bar.set_position(v);
    // One entry per call, even when log_positions is false.
    shown_after_each.push_back(bar.shown());
  }
  int position(控件 c) const override {
    if (log_positions) log.push_back("position " + name(c));
    return bar.position();
  }
  void clear(控件 c) override {
    log.push_back("clear " + name(c));
    // Empties the single shared list, whichever control is named.
    items.clear();
  }
  int add_item(控件, const std::string& text) override {
    items.push_back(text);
    // The hook runs after the append, so it sees the new item; the index returned is size - 1,
    // e.g. 0 for the first.
    if (on_add) on_add();
    return static_cast<int>(items.size()) - 1;
  }
  int item_count(控件 c) const override {
    log.push_back("item_count " + name(c));
    return static_cast<int>(items.size());
  }
  std::string item_text(控件 c, int index) const override {
    if (log_items) log.push_back("item_text " + name(c) + " " + std::to_string(index));
    // An index out of range gives an empty string instead of throwing.
    if (index < 0 || index >= static_cast<int>(items.size())) return {};
    return items[static_cast<std::size_t>(index)];
  }
  void message_box(const std::string& message, const std::string& box_details) override {
    log.push_back("message_box " + message);
    messages.push_back(message);
    details.push_back(box_details);
  }
  void keep_alive() override {
    ++kept_alive;
    if (on_keep_alive) on_keep_alive();
  }
  std::string browse_for_folder(const std::string& prompt) override {
    log.push_back("browse " + prompt);
    // Once `picks` is used up, each browse returns an empty string.
    if (picks.empty()) return {};
    std::string pick = picks.front();
    picks.pop_front();
    return pick;
  }

  static std::string name(控件 c) { return std::string(row_of(c).name); }

  std::map<控件, std::string> captions;
  std::map<控件, int> disabled;
  int tick = 0;
  ProgressValues bar;
  std::vector<std::string> items;
  std::vector<std::string> messages;
  std::vector<std::string> details;  // the details area of each message box
  int kept_alive = 0;
  std::deque<std::string> picks;  // what the folder browser gives, in turn
  std::function<void()> on_add;
  std::function<void()> on_keep_alive;  // what arrives while the window keeps itself alive
  bool log_positions = true;
  std::vector<int> shown_after_each;  // what the bar shows after each set_position
  bool log_items = true;
  // Mutable so that the const overrides can log too.
  mutable std::vector<std::string> log;
};

}  // namespace orvane::testing
