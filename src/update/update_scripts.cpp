#include "update/update_scripts.h"

#include <vector>

#include "app/tool_settings.h"
#include "common/text.h"

namespace korvane {
namespace {

const std::string kEcho = "@echo.";
std::string Blanks(size_t n) { return std::string(n, ' '); }
std::string Rule() { return kEcho + " " + std::string(65, '-'); }
std::string EchoBlank() { return kEcho + Blanks(3); }

// The first thirteen lines, shared by both scripts: title, colours and the
// banner with the maker's address.
std::vector<std::string> Banner() {
  return {
      "@ECHO OFF",
      "title Vennport - 专用下载更新游戏服务端脚本 [幻兽帕鲁_Palworld]",
      "",
      "color 3f",
      "",
      Rule(),
      kEcho + Blanks(18) + "[ Vennport信息 - " + kMakerAddress + " ]" + Blanks(32),
      kEcho + Blanks(11) + "准备下载更新 《 幻兽帕鲁_Palworld 》" + Blanks(2) + "游戏服务端",
      Rule(),
      EchoBlank(),
      EchoBlank(),
      "",
      ":: 下面写执行的代码段 ↓↓↓",
  };
}

std::string Join(const std::vector<std::string>& head, const std::vector<std::string>& tail,
                 bool finalLineEnd) {
  std::string text;
  for (const auto* part : {&head, &tail}) {
    for (const std::string& line : *part) text += line + "\r\n";
  }
  if (!finalLineEnd) text.resize(text.size() - 2);
  return Utf8ToGbk(text);
}

}  // namespace

std::string AutoUpdateScript() {
  return Join(Banner(),
              {
                  "",
                  // Started without a working directory of its own: the
                  // panel's run directory holds the data directory.
                  "cd PaLWorld_Data",
                  "",
                  kSteamCmdCommand,
                  "",
                  "",
                  ":: 上面写执行的代码段 ↑↑↑",
                  "",
                  "color 4f",
                  EchoBlank(),
                  EchoBlank(),
                  Rule(),
                  kEcho + Blanks(3) + "\t\t本身启动服务端自动检查更新任务完成" + Blanks(27),
                  Rule(),
                  EchoBlank(),
                  EchoBlank(),
              },
              false);
}

std::string ManualUpdateScript() {
  return Join(Banner(),
              {
                  "",
                  "",
                  kSteamCmdCommand,
                  "",
                  "",
                  ":: 上面写执行的代码段 ↑↑↑",
                  "",
                  "color 4f",
                  EchoBlank(),
                  EchoBlank(),
                  Rule(),
                  kEcho + Blanks(3) + "本次请求任务已完成,请检查目录 \\steamapps\\common 中服务端文件" +
                      Blanks(27),
                  Rule(),
                  EchoBlank(),
                  EchoBlank(),
                  "pause",
              },
              true);
}

}  // namespace korvane
