// A main window in memory: controls as maps, message boxes answered from a
// queue and recorded, timers with their periods and a count of (re)starts.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "common/main_view.h"

namespace korvane::testing {

// One ShowMessage call with its arguments as the caller passed them.
struct ShownMessage {
  std::string text;
  std::string caption;
  unsigned flags;
  bool owned;
};

class FakeMainView : public MainView {
 public:
  std::string Text(int id) const override {
    // Looks up with find, since operator[] would add an entry and cannot be used in a const
    // method; a control never written reads as empty.
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetText(int id, const std::string& text) override {
    texts[id] = text;
    // Keeps repeated and overwritten texts in call order, where the map holds only the last one.
    textWrites.push_back({id, text});
  }
  bool Checked(int id) const override {
    auto it = checks.find(id);
    return it != checks.end() && it->second;
  }
  void SetChecked(int id, bool ticked) override { checks[id] = ticked; }
  void SetTitle(const std::string& t) override { title = t; }
  int TimerPeriod(int timerId) const override {
    auto it = timers.find(timerId);
    return it == timers.end() ? 0 : it->second;
  }
  void SetTimerPeriod(int timerId, int ms) override {
    // The decision comes from ApplyTimerPeriod, so asking for 5000 while 5000 runs adds no start,
    // but going from 5000 to 3000 does.
    switch (ApplyTimerPeriod(TimerPeriod(timerId), ms)) {
      case TimerChange::kStart:
        timers[timerId] = ms;
        ++timerStarts[timerId];
        break;
      case TimerChange::kStop:
        // Zero is also what TimerPeriod gives for an unknown timer, so stopped and never started
        // look alike.
        timers[timerId] = 0;
        break;
      case TimerChange::kNone:
        break;
    }
  }
  int ShowMessage(const std::string& text, const std::string& caption, unsigned flags,
                  bool owned) override {
    // Recorded before an answer is chosen, so boxes that get the default kIdOk are listed too.
    messages.push_back({text, caption, flags, owned});
    if (answers.empty()) return kIdOk;
    int a = answers.front();
    answers.pop_front();
    return a;
  }

  std::map<int, std::string> texts;
  std::vector<std::pair<int, std::string>> textWrites;
  std::map<int, bool> checks;
  std::map<int, int> timers;
  std::map<int, int> timerStarts;
  std::string title;
  std::vector<ShownMessage> messages;
  std::deque<int> answers;  // next answers of message boxes; kIdOk when empty
};

}  // namespace korvane::testing
