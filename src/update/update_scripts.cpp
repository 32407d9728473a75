#include "update/update_scripts.h"

#include <vector>

#include "common/settings.h"
#include "common/text.h"

namespace korvane {
namespace {

const std::string kEcho = "@echo.";
std::string Blanks(size_t n) { return std::string(n, ' '); }
std::string Rule() { return kEcho + " " + std::string(65, '-'); }
std::string EchoBlank() { return kEcho + Blanks(3); }

// The first thirteen lines, shared by both scripts: title, colours and the
// banner naming the program.
std::vector<std::string> Banner() {
  return {
      "@ECHO OFF",
      "title Vennport - 专用下载更新游戏服务端脚本 [幻兽帕鲁_Palworld]",
      "",
      "color 3f",
      "",
      Rule(),
      kEcho + Blanks(18) + "[ Korvane 游戏服务端更新 ]" + Blanks(32),
      kEcho + Blanks(11) + "准备下载更新 《 幻兽帕鲁_Palworld 》" + Blanks(2) + "游戏服务端",
      Rule(),
      EchoBlank(),
      EchoBlank(),
      "",
      ":: 下面写执行的代码段 ↓↓↓",
  };
}

// Banner, then `lead`, the SteamCMD command, and the closing block that
// reports `doneMessage`; the manual script ends with "pause" and a line end.
std::string Script(const std::vector<std::string>& lead, const std::string& doneMessage,
                   bool pause) {
  std::vector<std::string> lines = Banner();
  lines.insert(lines.end(), lead.begin(), lead.end());
  for (const std::string& line :
       {std::string(kSteamCmdCommand), std::string(), std::string(),
        std::string(":: 上面写执行的代码段 ↑↑↑"), std::string(), std::string("color 4f"),
        EchoBlank(), EchoBlank(), Rule(), kEcho + Blanks(3) + doneMessage + Blanks(27), Rule(),
        EchoBlank(), EchoBlank()}) {
    lines.push_back(line);
  }
  if (pause) lines.push_back("pause");
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  if (!pause) text.resize(text.size() - 2);  // no line end after the last line
  return Utf8ToGbk(text);
}

}  // namespace

std::string AutoUpdateScript() {
  // Started without a working directory of its own: the panel's run
  // directory holds the data directory.
  return Script({"", "cd PaLWorld_Data", ""}, "\t\t本身启动服务端自动检查更新任务完成", false);
}

std::string ManualUpdateScript() {
  return Script({"", ""}, "本次请求任务已完成,请检查目录 \\steamapps\\common 中服务端文件", true);
}

}  // namespace korvane
