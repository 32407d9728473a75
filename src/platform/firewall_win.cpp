/*
 * Reads, adds and removes Windows Firewall rules over COM. Read, Add and Remove each open a policy
 * object of their own, so no state is kept between calls. Read turns COM rules into plain
 * FirewallRule values, Add builds a COM rule from such a value, and Remove deletes by name until a
 * lookup finds nothing. Interface pointers and strings sit in small owning wrappers, which lets a
 * failed step return early without leaking them. Failures come back as a Status that carries the
 * HRESULT.
 */
#include "platform/firewall_win.h"

#include <windows.h>

#include <netfw.h>
#include <oleauto.h>

#include <cstdio>

#include "common/wide_win.h"

namespace korvane {

namespace {

// The firewall's classes (netfw.h declares their interfaces only).
const CLSID kClsidNetFwPolicy2 = {0xE2B3C97F, 0x6AE1, 0x41AC,
                                  {0x81, 0x7A, 0xF6, 0xF9, 0x21, 0x66, 0xD7, 0xDD}};
const CLSID kClsidNetFwRule = {0x2C5BC43E, 0x3369, 0x4C33,
                               {0xAB, 0x0C, 0xBE, 0x94, 0x69, 0x67, 0x7A, 0xF4}};

// A COM pointer that releases what it holds; not copyable.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  // For calls that return an interface through a pointer argument. They overwrite the slot without
  // releasing it, so the old reference has to go first.
  T** Out() {
    Reset();
    return &p_;
  }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

// A BSTR that frees itself.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const std::string& utf8) : b_(SysAllocString(Wide(utf8).c_str())) {}
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return b_; }
  // Frees the old string first, so one Bstr can serve several getters in turn, as in ReadRule.
  BSTR* Out() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  // The length comes from the BSTR itself, not from a terminator. A null BSTR is COM's other form
  // of the empty string.
  std::string Text() const { return b_ ? Narrow(std::wstring(b_, SysStringLen(b_))) : ""; }

 private:
  BSTR b_ = nullptr;
};

// Denied access (0x80070005) becomes kUnauthorized, with a hint that administrator rights are
// needed; other codes become kSystem. The formatted code takes 10 characters and a terminator,
// within the 16 of the buffer.
Status ComFailure(const char* what, HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  const bool denied = hr == E_ACCESSDENIED || hr == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  return Failed(denied ? ErrorCode::kUnauthorized : ErrorCode::kSystem,
                std::string(what) + " (" + code + (denied ? ", 需要管理员权限" : "") + ")");
}

Status OpenPolicy(ComPtr<INetFwPolicy2>& policy) {
  const HRESULT hr = CoCreateInstance(kClsidNetFwPolicy2, nullptr, CLSCTX_INPROC_SERVER,
                                      __uuidof(INetFwPolicy2),
                                      reinterpret_cast<void**>(policy.Out()));
  if (FAILED(hr)) return ComFailure("无法打开 Windows 防火墙", hr);
  return {};
}

// A getter that fails leaves its field at the FirewallRule default, so one unreadable property
// does not lose the rule: without a readable protocol, for example, it stays kFwProtocolAny.
FirewallRule ReadRule(INetFwRule* r) {
  FirewallRule rule;
  Bstr text;
  if (SUCCEEDED(r->get_Name(text.Out()))) rule.name = text.Text();
  VARIANT_BOOL enabled = VARIANT_FALSE;
  // VARIANT_TRUE is -1, not 1, hence the comparison with VARIANT_FALSE.
  if (SUCCEEDED(r->get_Enabled(&enabled))) rule.enabled = enabled != VARIANT_FALSE;
  NET_FW_RULE_DIRECTION direction = NET_FW_RULE_DIR_IN;
  if (SUCCEEDED(r->get_Direction(&direction))) rule.inbound = direction == NET_FW_RULE_DIR_IN;
  NET_FW_ACTION action = NET_FW_ACTION_ALLOW;
  if (SUCCEEDED(r->get_Action(&action))) rule.allow = action == NET_FW_ACTION_ALLOW;
  LONG number = 0;
  if (SUCCEEDED(r->get_Protocol(&number))) rule.protocol = number;
  if (SUCCEEDED(r->get_Profiles(&number))) rule.profiles = number;
  // A rule of a protocol without ports (ICMP, any) refuses to tell them.
  if (SUCCEEDED(r->get_LocalPorts(text.Out()))) rule.localPorts = text.Text();
  if (SUCCEEDED(r->get_ApplicationName(text.Out()))) rule.application = text.Text();
  if (SUCCEEDED(r->get_RemoteAddresses(text.Out()))) rule.remoteAddresses = text.Text();
  return rule;
}

}  // namespace

// Clears the caller's state first, so nothing from an earlier read survives. A failure further on
// can leave it partly filled; the Status tells whether it is complete.
Status WinFirewall::Read(FirewallState* state) {
  *state = FirewallState{};
  ComPtr<INetFwPolicy2> policy;
  if (Status opened = OpenPolicy(policy); !opened) return opened;
  long profiles = 0;
  HRESULT hr = policy->get_CurrentProfileTypes(&profiles);
  if (FAILED(hr)) return ComFailure("无法读取当前网络类型", hr);
  state->activeProfiles = profiles;
  // The struct defaults to true; it starts false here so that only an active profile can set it.
  state->enabledOnActive = false;
  for (NET_FW_PROFILE_TYPE2 p : {NET_FW_PROFILE2_DOMAIN, NET_FW_PROFILE2_PRIVATE,
                                 NET_FW_PROFILE2_PUBLIC}) {
    // The profile types are bits: with profiles at 6 (private 2 and public 4), domain (1) is
    // skipped.
    if (!(profiles & p)) continue;
    VARIANT_BOOL on = VARIANT_TRUE;
    // A profile whose switch cannot be read counts as on.
    if (FAILED(policy->get_FirewallEnabled(p, &on)) || on != VARIANT_FALSE) {
      state->enabledOnActive = true;
    }
  }
  ComPtr<INetFwRules> rules;
  hr = policy->get_Rules(rules.Out());
  // A success code with a null pointer would still crash the next call, so both are tested.
  if (FAILED(hr) || !rules.get()) return ComFailure("无法读取防火墙规则", hr);
  ComPtr<IUnknown> enumUnknown;
  hr = rules->get__NewEnum(enumUnknown.Out());
  if (FAILED(hr) || !enumUnknown.get()) return ComFailure("无法列出防火墙规则", hr);
  ComPtr<IEnumVARIANT> items;
  hr = enumUnknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(items.Out()));
  if (FAILED(hr)) return ComFailure("无法列出防火墙规则", hr);
  for (;;) {
    VARIANT item;
    VariantInit(&item);
    ULONG fetched = 0;
    // The enumerator answers S_FALSE once no rule is left.
    if (items->Next(1, &item, &fetched) != S_OK || fetched == 0) break;
    if (item.vt == VT_DISPATCH && item.pdispVal) {
      ComPtr<INetFwRule> rule;
      // QueryInterface takes a reference of its own, so the rule stays valid independently of the
      // variant.
      if (SUCCEEDED(item.pdispVal->QueryInterface(__uuidof(INetFwRule),
                                                  reinterpret_cast<void**>(rule.Out())))) {
        state->rules.push_back(ReadRule(rule.get()));
      }
    }
    // Releases the reference the enumerator handed over in the variant; without this, each rule
    // listed would leak.
    VariantClear(&item);
  }
  return {};
}

Status WinFirewall::Add(const FirewallRule& wanted) {
  ComPtr<INetFwPolicy2> policy;
  if (Status opened = OpenPolicy(policy); !opened) return opened;
  ComPtr<INetFwRules> rules;
  HRESULT hr = policy->get_Rules(rules.Out());
  if (FAILED(hr) || !rules.get()) return ComFailure("无法读取防火墙规则", hr);
  ComPtr<INetFwRule> rule;
  hr = CoCreateInstance(kClsidNetFwRule, nullptr, CLSCTX_INPROC_SERVER, __uuidof(INetFwRule),
                        reinterpret_cast<void**>(rule.Out()));
  if (FAILED(hr)) return ComFailure("无法创建防火墙规则", hr);
  Bstr name(wanted.name);
  Bstr ports(wanted.localPorts);
  // An empty address list means any address, which the firewall writes as "*".
  Bstr remote(wanted.remoteAddresses.empty() ? "*" : wanted.remoteAddresses);
  Bstr grouping("Korvane");
  // The protocol goes first: a rule of any protocol takes no port list.
  const HRESULT steps[] = {
      rule->put_Name(name.get()),
      rule->put_Protocol(wanted.protocol),
      wanted.localPorts.empty() ? S_OK : rule->put_LocalPorts(ports.get()),
      rule->put_RemoteAddresses(remote.get()),
      rule->put_Direction(wanted.inbound ? NET_FW_RULE_DIR_IN : NET_FW_RULE_DIR_OUT),
      rule->put_Action(wanted.allow ? NET_FW_ACTION_ALLOW : NET_FW_ACTION_BLOCK),
      rule->put_Profiles(wanted.profiles),
      rule->put_Grouping(grouping.get()),
      rule->put_Enabled(wanted.enabled ? VARIANT_TRUE : VARIANT_FALSE),
  };
  // The setters have already run, in list order; this reports the first failure. Returning here
  // leaves the firewall unchanged, because the rule is not yet in its collection.
  for (HRESULT step : steps) {
    if (FAILED(step)) return ComFailure("无法设置防火墙规则", step);
  }
  // Left unset, the property lets the rule match any program, which is what an empty path means.
  if (!wanted.application.empty()) {
    Bstr app(wanted.application);
    hr = rule->put_ApplicationName(app.get());
    if (FAILED(hr)) return ComFailure("无法设置防火墙规则的程序", hr);
  }
  // Only this call puts the finished rule into the firewall.
  hr = rules->Add(rule.get());
  if (FAILED(hr)) return ComFailure("无法添加防火墙规则", hr);
  return {};
}

Status WinFirewall::Remove(const std::string& name) {
  ComPtr<INetFwPolicy2> policy;
  if (Status opened = OpenPolicy(policy); !opened) return opened;
  ComPtr<INetFwRules> rules;
  HRESULT hr = policy->get_Rules(rules.Out());
  if (FAILED(hr) || !rules.get()) return ComFailure("无法读取防火墙规则", hr);
  Bstr wanted(name);
  // Remove takes one rule of the name at a time; rules may share a name.
  for (int round = 0; round < 64; ++round) {
    ComPtr<INetFwRule> found;
    // The lookup comes before the removal, so a name without rules succeeds at once. With three
    // rules of the name, rounds 0 to 2 remove them and round 3 returns.
    if (FAILED(rules->Item(wanted.get(), found.Out())) || !found.get()) return {};
    hr = rules->Remove(wanted.get());
    if (FAILED(hr)) return ComFailure("无法移除防火墙规则", hr);
  }
  // The round limit keeps a rule that stays in place after removal from looping forever.
  return Failed(ErrorCode::kSystem, "防火墙规则 " + name + " 移除后仍然存在");
}

}  // namespace korvane
