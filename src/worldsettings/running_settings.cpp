#include "worldsettings/running_settings.h"

#include <cmath>
#include <cstdlib>

#include "common/text.h"
#include "worldsettings/setting_value.h"

namespace korvane {
namespace {

// A whole text that is a decimal number ("1.000000", "-3", "2.5e3").
bool AsNumber(const std::string& text, double* out) {
  if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

// A list value, (Steam,Xbox) as the file writes it or ["Steam","Xbox"] as
// the API does, as its items without brackets, quotes and blanks; any other
// value with its quoting undone.
std::string Normalised(const std::string& value) {
  const std::string text = DecodedValue(value);
  if (text.empty() || (text.front() != '(' && text.front() != '[')) return text;
  std::string out;
  for (char c : text) {
    if (c == '(' || c == ')' || c == '[' || c == ']' || c == '"' || c == ' ') continue;
    out.push_back(c);
  }
  return out;
}

bool IsBoolWord(const std::string& lower) { return lower == "true" || lower == "false"; }

}  // namespace

bool SameRunningValue(const std::string& fileValue, const std::string& runningValue) {
  const std::string file = DecodedValue(fileValue);
  double a = 0, b = 0;
  if (AsNumber(file, &a) && AsNumber(runningValue, &b)) {
    return std::fabs(a - b) <= 1e-6 * std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
  }
  const std::string fileLower = LowerAscii(file), runningLower = LowerAscii(runningValue);
  if (IsBoolWord(fileLower) && IsBoolWord(runningLower)) return fileLower == runningLower;
  return Normalised(fileValue) == Normalised(runningValue);
}

std::vector<int> RowsDifferingFromRunning(const WorldSettings& settings,
                                          const std::vector<RunningSetting>& running) {
  std::vector<int> rows;
  for (size_t i = 0; i < settings.rows.size(); ++i) {
    const SettingRow& row = settings.rows[i];
    for (const RunningSetting& setting : running) {
      if (LowerAscii(setting.key) != LowerAscii(row.key)) continue;
      if (!SameRunningValue(row.value, setting.value)) rows.push_back(static_cast<int>(i));
      break;
    }
  }
  return rows;
}

}  // namespace korvane
