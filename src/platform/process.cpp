/*
 * Searches a process table supplied by the caller, without asking the system itself. Server image
 * names are matched with ASCII case folded. Descendants are gathered from parent ids, with
 * creation times ruling out reused ids.
 */
#include "platform/process.h"

#include <map>

namespace korvane {

const char* const kServerImageNames[2] = {"PalServer-Win64-Shipping-Cmd.exe",
                                          "PalServer-Win64-Test-Cmd.exe"};

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

bool IsServerImageName(const std::string& imageName) {
  for (const char* name : kServerImageNames) {
    if (EqualIgnoringAsciiCase(imageName, name)) return true;
  }
  return false;
}

uint32_t FindServerProcessIn(const std::vector<ProcessEntry>& table, uint32_t parentPid) {
  if (parentPid == 0) return 0;
  for (const ProcessEntry& e : table) {
    if (e.parentPid == parentPid && e.pid != 0 && IsServerImageName(e.imageName)) return e.pid;
  }
  return 0;
}

std::vector<uint32_t> ProcessTreeOf(const std::vector<ProcessEntry>& table, uint32_t rootPid,
                                    uint64_t rootCreatedAt) {
  std::vector<uint32_t> tree;
  if (rootPid == 0) return tree;
  // Members found so far, with their creation times.
  std::map<uint32_t, uint64_t> members;
  members[rootPid] = rootCreatedAt;
  for (const ProcessEntry& e : table) {
    if (e.pid == rootPid) {
      // The table's own time wins; the caller's fills in when the row has none.
      members[rootPid] = e.createdAt ? e.createdAt : rootCreatedAt;
      tree.push_back(rootPid);
    }
  }
  // Breadth first: each pass adds the children of the members found so far.
  for (;;) {
    std::vector<uint32_t> wave;
    for (const ProcessEntry& e : table) {
      // Skipping known members lets the loop end even when parent ids form a cycle.
      if (e.pid == 0 || e.pid == e.parentPid || members.count(e.pid)) continue;
      auto parent = members.find(e.parentPid);
      if (parent == members.end()) continue;
      // With a parent created at 500, a child at 400 is rejected and one at 500 kept; a 0 on
      // either side skips the test.
      if (parent->second != 0 && e.createdAt != 0 && e.createdAt < parent->second) continue;
      wave.push_back(e.pid);
    }
    if (wave.empty()) break;
    // Members are added only after the full scan, so a grandchild waits for the next pass wherever
    // its row stands, which keeps parents first.
    for (uint32_t pid : wave) {
      for (const ProcessEntry& e : table) {
        if (e.pid == pid) members[pid] = e.createdAt;
      }
      tree.push_back(pid);
    }
  }
  return tree;
}

}  // namespace korvane
