#include "server/work_gate.h"

#include "common/message_box.h"
#include "common/text.h"
#include "server/activity_log.h"

namespace korvane {
namespace {

// What is asked for, as the end of "请等待…完成后再…".
const char* WantedText(ServerWork wanted) {
  switch (wanted) {
    case ServerWork::kStart: return "启动服务端";
    case ServerWork::kUpdate: return "更新服务端";
    case ServerWork::kRestore: return "还原存档";
    case ServerWork::kModInstall: return "安装模组";
  }
  return "";
}

}  // namespace

namespace {

struct Busy {
  const char* doing = nullptr;  // "正在还原存档"
  const char* done = nullptr;   // "还原", as in "请等待还原完成"
};

Busy BusyFor(ServerWork wanted, const RunningWork& running) {
  // A change never waits for itself: each refuses a second one of its kind
  // on its own (one worker, one script, one install at a time).
  if (running.restoring && wanted != ServerWork::kRestore) return {"正在还原存档", "还原"};
  if (running.updating && wanted != ServerWork::kUpdate) return {"正在更新游戏服务端", "更新"};
  if (running.installingMod && wanted != ServerWork::kModInstall) return {"正在安装模组", "安装"};
  return {};
}

}  // namespace

std::string WorkRefusal(ServerWork wanted, const RunningWork& running) {
  const Busy busy = BusyFor(wanted, running);
  if (!busy.doing) return std::string();
  return std::string(" ") + busy.doing + ", 请等待" + busy.done + "完成后再" + WantedText(wanted) +
         " ";
}

bool WorkGate::Allows(ServerWork wanted, bool attended) {
  const RunningWork running = running_();
  const std::string refusal = WorkRefusal(wanted, running);
  if (refusal.empty()) {
    // What a person goes ahead with decides what comes next; a start
    // going ahead is the one that waited.
    if (attended || wanted == ServerWork::kStart) startWaits_ = false;
    return true;
  }
  // A refused start leaves the server down: it is one of the failures the
  // host looks for (错误, 重启). Nobody waits at an automatic one: the log
  // alone says it.
  const bool waits = !attended && wanted == ServerWork::kStart;
  const std::string line =
      attended ? TrimWhiteSpace(refusal)
               : std::string("自动") + WantedText(wanted) + (waits ? "推迟: " : "未执行: ") +
                     BusyFor(wanted, running).doing + (waits ? ", 完成后再启动" : "");
  startWaits_ = startWaits_ || waits;
  log_.Write(wanted == ServerWork::kStart ? log_kind::kStartFailed : log_kind::kWorkRefused, line);
  if (attended) view_.ShowMessage(refusal, kWorkRefusedCaption, kMbIconInformation);
  return false;
}

bool WorkGate::TakeWaitingStart() {
  if (!startWaits_ || !Free()) return false;
  startWaits_ = false;
  return true;
}

}  // namespace korvane
