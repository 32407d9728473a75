/*
 * Checks that the scheduled-task settings survive reading and writing as INI text, and that
 * webhook messages and logged addresses come out in the right form. Settings pass through GBK
 * bytes as they would on disk, with a default standing in for a missing or unusable value. The
 * webhook half works on plain strings and sends nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "automation/schedule_settings.h"
#include "automation/webhook.h"
#include "common/text.h"

namespace korvane {
namespace {

// Builds the document from GBK bytes, so the Chinese section name goes through the same decoding
// as a stored file.
IniDocument Section(const std::string& lines) {
  return IniDocument::FromBytes(Utf8ToGbk("[计划任务]\r\n" + lines));
}

TEST(ScheduleSettings, DefaultsWhenMissing) {
  const ScheduleSettings s = ReadScheduleSettings(IniDocument());
  EXPECT_EQ(s.restartTimes, "");
  EXPECT_EQ(s.restartMemoryGb, 0);
  EXPECT_EQ(s.restartMemoryChecks, 3);
  EXPECT_EQ(s.updateCheckMinutes, 30);
  EXPECT_FALSE(s.alwaysValidate);
  EXPECT_EQ(s.webhookUrl, "");
}

// Each case sets one key and expects defaults for the rest, so a bad value cannot disturb its
// neighbours. Zero differs by key: 0 checks falls back to 3, but 0 minutes is kept because it
// means off.
TEST(ScheduleSettings, ReadsTypedValuesAndFallsBackOnJunk) {
  struct Case {
    const char* line;
    double memoryGb;
    int checks;
    int minutes;
    bool always;
  } cases[] = {
      {"Restart_Memory_GB=12", 12, 3, 30, false},
      {"Restart_Memory_GB=7.5", 7.5, 3, 30, false},
      {"Restart_Memory_GB=-4", 0, 3, 30, false},
      {"Restart_Memory_GB=lots", 0, 3, 30, false},
      {"Restart_Memory_GB=1.2.3", 0, 3, 30, false},
      {"Restart_Memory_Checks=5", 0, 5, 30, false},
      {"Restart_Memory_Checks=0", 0, 3, 30, false},
      {"Restart_Memory_Checks=x", 0, 3, 30, false},
      {"Update_Check_Minutes=0", 0, 3, 0, false},  // off
      {"Update_Check_Minutes=120", 0, 3, 120, false},
      {"Update_Check_Minutes=-5", 0, 3, 30, false},
      {"Update_Check_Minutes=", 0, 3, 30, false},
      {"Always_Validate=1", 0, 3, 30, true},
      {"Always_Validate=true", 0, 3, 30, false},  // only "1" ticks, as elsewhere
  };
  for (const Case& c : cases) {
    const ScheduleSettings s = ReadScheduleSettings(Section(std::string(c.line) + "\r\n"));
    // Exact comparison of doubles works here because 7.5 and the whole numbers have exact binary
    // forms.
    EXPECT_EQ(s.restartMemoryGb, c.memoryGb) << c.line;
    EXPECT_EQ(s.restartMemoryChecks, c.checks) << c.line;
    EXPECT_EQ(s.updateCheckMinutes, c.minutes) << c.line;
    EXPECT_EQ(s.alwaysValidate, c.always) << c.line;
  }
}

// Every value differs from its default, so a key lost on the way would show up when read back.
TEST(ScheduleSettings, WritesAllKeysAndReadsThemBack) {
  ScheduleSettings s;
  s.restartTimes = "04:00,16:00";
  s.restartMemoryGb = 7.5;
  s.restartMemoryChecks = 4;
  s.updateCheckMinutes = 0;
  s.alwaysValidate = true;
  s.webhookUrl = "https://chat.example/api/webhooks/1/secret";
  IniDocument ini;
  WriteScheduleSettings(ini, s);
  // Compares the whole text, which fixes the key order, the CRLF line ends and the section being
  // created in an empty document.
  EXPECT_EQ(GbkToUtf8(ini.ToBytes()),
            "[计划任务]\r\n"
            "Restart_Times=04:00,16:00\r\n"
            "Restart_Memory_GB=7.5\r\n"
            "Restart_Memory_Checks=4\r\n"
            "Update_Check_Minutes=0\r\n"
            "Always_Validate=1\r\n"
            "Webhook_URL=https://chat.example/api/webhooks/1/secret\r\n");
  const ScheduleSettings back = ReadScheduleSettings(IniDocument::FromBytes(ini.ToBytes()));
  EXPECT_EQ(back.restartTimes, s.restartTimes);
  EXPECT_EQ(back.restartMemoryGb, s.restartMemoryGb);
  EXPECT_EQ(back.restartMemoryChecks, s.restartMemoryChecks);
  EXPECT_EQ(back.updateCheckMinutes, s.updateCheckMinutes);
  EXPECT_EQ(back.alwaysValidate, s.alwaysValidate);
  EXPECT_EQ(back.webhookUrl, s.webhookUrl);

  // Trailing zeros and a bare decimal point are dropped, a negative figure is written as 0, and
  // 12.999 rounds up to 13 while 0.25 keeps both decimals.
  const struct {
    double gb;
    const char* text;
  } figures[] = {{8, "8"}, {7.5, "7.5"}, {0.25, "0.25"}, {0, "0"}, {-1, "0"}, {12.999, "13"}};
  for (const auto& f : figures) EXPECT_EQ(FormatGigabytes(f.gb), f.text) << f.gb;
}

TEST(Webhook, PayloadIsContentJson) {
  EXPECT_EQ(WebhookPayload("服务端已重启"), "{\"content\":\"服务端已重启\"}");
  // Quotes, line breaks and backslashes must be escaped, or they would end the JSON string early
  // or make it invalid.
  EXPECT_EQ(WebhookPayload("say \"hi\"\n\\"), "{\"content\":\"say \\\"hi\\\"\\n\\\\\"}");
  // Bytes that are no UTF-8 do not make the body invalid.
  EXPECT_EQ(WebhookPayload("a\xFF" "b"), "{\"content\":\"a\xEF\xBF\xBD" "b\"}");

  // The limit counts characters, not bytes: 2100 characters of three bytes each are cut to 2000,
  // which is 6000 bytes, and no character is split.
  std::string chinese;
  for (int i = 0; i < 2100; ++i) chinese += "崩";
  const std::string cut = WebhookPayload(chinese);
  std::string expected = "{\"content\":\"";
  for (int i = 0; i < 2000; ++i) expected += "崩";
  EXPECT_EQ(cut, expected + "\"}");
}

// Only scheme, host and port are kept; path, query and user:password are dropped, since each can
// carry the secret. Text lacking a scheme or a host gives an empty string, so none of it reaches
// the log.
TEST(Webhook, LogsTheAddressWithoutItsSecret) {
  const struct {
    const char* url;
    const char* logged;
  } cases[] = {
      {"https://discord.com/api/webhooks/123/AbCdEf", "https://discord.com/…"},
      {"http://127.0.0.1:8080/hook?token=x", "http://127.0.0.1:8080/…"},
      {"https://user:pw@chat.example/hook", "https://chat.example/…"},
      {"chat.example/hook", ""},
      {"https://", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WebhookUrlForLog(c.url), c.logged) << c.url;
}

}  // namespace
}  // namespace korvane
