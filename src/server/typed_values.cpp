/*
 * Checks the numbers typed into the main window against one table of ranges and words the refusal
 * for the host. CheckStartValues walks the table and hands each box's text to CheckTypedValue,
 * which parses it with ReadWholeNumber; only then are the ports compared for clashes. An empty
 * message means accepted, and the first refusal ends the check. Nothing here changes a box or
 * keeps state between calls.
 */
#include "server/typed_values.h"

#include "common/control_ids.h"
#include "common/text.h"
#include "server/launch_command.h"

namespace korvane {
namespace {

// The order here is the order of refusal at a start: with both the player limit and a port wrong,
// the host is told of the player limit first. Both ends of a range are accepted.
const BoxRule kRules[] = {
    {ids::kMaxPlayersBox, "最大游戏人数", 1, kMaxPlayersLimit},
    {ids::kGamePortBox, "开服游戏端口", kLowestPort, kHighestPort},
    {ids::kQueryPortBox, "列表查询端口", kLowestPort, kHighestPort},
    {ids::kTimedRestartMinutesBox, "自动间隔重启分钟数", 1, kMaxMinutes},
    {ids::kTimedBackupMinutesBox, "自动备份间隔分钟数", 1, kMaxMinutes},
};

}  // namespace

const BoxRule* RuleOf(int box) {
  for (const BoxRule& rule : kRules) {
    if (rule.box == box) return &rule;
  }
  return nullptr;
}

bool ReadWholeNumber(const std::string& text, int64_t* value) {
  // Full-width digits (EF BC 90..99), as an input method types them, are digits.
  std::string digits;
  const std::string trimmed = TrimWhiteSpace(text);
  for (size_t i = 0; i < trimmed.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(trimmed[i]);
    // A full-width digit takes three bytes: EF BC 98 becomes '8', as 0x98 - 0x90 = 8, and the
    // index then skips the two bytes used. Other bytes are copied unchanged and fail the digit
    // test below.
    if (c == 0xEF && i + 2 < trimmed.size() && static_cast<unsigned char>(trimmed[i + 1]) == 0xBC &&
        static_cast<unsigned char>(trimmed[i + 2]) >= 0x90 &&
        static_cast<unsigned char>(trimmed[i + 2]) <= 0x99) {
      digits += static_cast<char>('0' + (static_cast<unsigned char>(trimmed[i + 2]) - 0x90));
      i += 2;
    } else {
      digits += trimmed[i];
    }
  }
  // Eleven digits already exceed every range; more could overflow.
  if (digits.empty() || digits.size() > 11) return false;
  int64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  *value = number;
  return true;
}

std::string CheckTypedValue(int box, const std::string& text) {
  const BoxRule* rule = RuleOf(box);
  if (!rule) return {};
  int64_t value = 0;
  if (ReadWholeNumber(text, &value) && value >= rule->min && value <= rule->max) return {};
  return " 「" + std::string(rule->name) + "」须为 " + std::to_string(rule->min) + " 到 " +
         std::to_string(rule->max) + " 之间的整数, 现在是 “" + text + "”. 请修改后再启动 ";
}

std::string CheckPortsDistinct(const MainView& view, const std::vector<NamedPort>& others) {
  const std::string game = view.Text(ids::kGamePortBox);
  const std::string query = view.Text(ids::kQueryPortBox);
  if (LaunchPortsClash(game, query)) return kLaunchPortsEqualRefused;
  int64_t gamePort = 0, queryPort = 0;
  // An unreadable box leaves its port at 0; these flags keep that 0 from matching an entry below.
  const bool haveGame = ReadWholeNumber(game, &gamePort);
  const bool haveQuery = ReadWholeNumber(query, &queryPort);
  for (const NamedPort& other : others) {
    const char* box = haveGame && gamePort == other.port     ? "开服游戏端口"
                      : haveQuery && queryPort == other.port ? "列表查询端口"
                                                             : nullptr;
    if (box) {
      return " 「" + std::string(box) + "」(" + std::to_string(other.port) + ") 与 " + other.name +
             " 相同, 两者不能使用同一个端口. 请修改其中一个后再启动 ";
    }
  }
  return {};
}

std::string CheckStartValues(const MainView& view, const std::vector<NamedPort>& others) {
  for (const BoxRule& rule : kRules) {
    // A minute count counts only while its checkbox is ticked.
    if (rule.box == ids::kTimedRestartMinutesBox && !view.Checked(ids::kTimedRestartCheckbox)) {
      continue;
    }
    if (rule.box == ids::kTimedBackupMinutesBox && !view.Checked(ids::kTimedBackupCheckbox)) {
      continue;
    }
    std::string refusal = CheckTypedValue(rule.box, view.Text(rule.box));
    if (!refusal.empty()) return refusal;
  }
  // Both ports are readable and in range by now, since their rules are never skipped above.
  return CheckPortsDistinct(view, others);
}

}  // namespace korvane
