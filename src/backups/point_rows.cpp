#include "backups/point_rows.h"

#include <algorithm>

namespace korvane {

void PointRows::Reset(std::vector<std::string> newestFirst) {
  folders_.clear();
  shown_.clear();
  folders_.reserve(newestFirst.size());
  shown_.reserve(newestFirst.size());
  for (std::string& name : newestFirst) {
    shown_.push_back(folders_.size());
    folders_.push_back(Folder{std::move(name), std::string(), State::kUnread});
  }
  unread_ = folders_.size();
  dropPending_ = false;
}

void PointRows::Set(Folder& folder, std::optional<std::string> time) {
  if (folder.state != State::kUnread) return;
  --unread_;
  if (time) {
    folder.state = State::kPoint;
    folder.time = std::move(*time);
  } else {
    folder.state = State::kNone;
    dropPending_ = true;
  }
}

const std::string& PointRows::Time(size_t row) {
  Folder& folder = folders_[shown_[row]];
  if (folder.state == State::kUnread) Set(folder, read_ ? read_(folder.name) : std::nullopt);
  return folder.time;
}

void PointRows::Take(size_t folder, std::optional<std::string> time) {
  if (folder < folders_.size()) Set(folders_[folder], std::move(time));
}

bool PointRows::Drop(int* selected) {
  if (!dropPending_) return false;
  dropPending_ = false;
  const bool hadSelection = selected && *selected >= 0 && *selected < static_cast<int>(Count());
  const size_t selectedFolder = hadSelection ? shown_[*selected] : 0;
  // A folder leaves only when a second read agrees: on Windows a virus
  // scanner or an indexer holding the info file for a moment fails a read
  // of a good point.
  for (size_t f : shown_) {
    Folder& folder = folders_[f];
    if (folder.state != State::kNone || !read_) continue;
    if (std::optional<std::string> time = read_(folder.name)) {
      folder.state = State::kPoint;
      folder.time = std::move(*time);
    }
  }
  const size_t before = shown_.size();
  shown_.erase(std::remove_if(shown_.begin(), shown_.end(),
                              [this](size_t f) { return folders_[f].state == State::kNone; }),
               shown_.end());
  if (hadSelection) {
    // The first row at or after the selected folder: the folder itself
    // when it stayed, else the one that moved up into its place.
    const auto at = std::lower_bound(shown_.begin(), shown_.end(), selectedFolder);
    if (shown_.empty()) {
      *selected = -1;
    } else {
      *selected = static_cast<int>(std::min<size_t>(at - shown_.begin(), shown_.size() - 1));
    }
  }
  return shown_.size() != before;
}

std::vector<std::string> PointRows::Names() const {
  std::vector<std::string> names;
  names.reserve(shown_.size());
  for (size_t f : shown_) names.push_back(folders_[f].name);
  return names;
}

void PointTimeScan::Start(std::vector<std::string> names, PointTimeReader read) {
  scan_.Start([names = std::move(names), read = std::move(read)](ScanThread<Found>& scan) {
    for (size_t i = 0; i < names.size() && !scan.Stopping(); ++i) {
      std::optional<std::string> time = read(names[i]);
      scan.Add([&](Found& found) { found.times.emplace_back(i, std::move(time)); });
    }
    scan.Add([&](Found& found) { found.finished = !scan.Stopping(); });
  });
}

}  // namespace korvane
