// The rows of the backup manager's list. After some weeks of periodic
// backups the store holds thousands of points; their folder names come in
// a moment, but reading every info file costs seconds on a slow file
// system. So the rows are the store's folders, newest first, shown at once;
// a row's time is read from its info file the first time it is asked for
// (the rows in view), a scan on a thread of its own reads the others, and
// a folder that turns out to hold no point leaves the list.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backups/scan_thread.h"

namespace korvane {

// The display time of the point in folder `name`; nothing when the folder
// holds no point. Called on the window's thread and on the scan's.
using PointTimeReader = std::function<std::optional<std::string>(const std::string& name)>;

class PointRows {
 public:
  explicit PointRows(PointTimeReader read) : read_(std::move(read)) {}

  // Starts over with these folders, in the order they show; none is read.
  void Reset(std::vector<std::string> newestFirst);

  size_t Count() const { return shown_.size(); }
  const std::string& Name(size_t row) const { return folders_[shown_[row]].name; }
  // The row's display time, read now when it has not been read yet; empty
  // for a folder found to hold no point (it leaves at the next Drop).
  const std::string& Time(size_t row);

  // What was read elsewhere of `folder`, an index into the names given to
  // Reset (a row number only until the first Drop).
  void Take(size_t folder, std::optional<std::string> time);

  // Removes the rows found to hold no point (read once more first); false
  // when none went. The
  // selected row `*selected` (-1: none) follows its folder; when that
  // folder went, the row now in its place is selected (the new last row
  // when it was the last), -1 when no rows are left.
  bool Drop(int* selected);

  // Every folder has been read and every non-point dropped: the rows are
  // the store's points.
  bool Settled() const { return unread_ == 0 && !dropPending_; }
  std::vector<std::string> Names() const;

 private:
  enum class State { kUnread, kPoint, kNone };
  struct Folder {
    std::string name;
    std::string time;
    State state = State::kUnread;
  };
  void Set(Folder& folder, std::optional<std::string> time);

  PointTimeReader read_;
  std::vector<Folder> folders_;
  std::vector<size_t> shown_;  // the folders of the rows, ascending
  size_t unread_ = 0;
  bool dropPending_ = false;
};

// Reads folders' times on a thread of its own, in the order given (the
// top rows first); the window's thread takes what has come in.
class PointTimeScan {
 public:
  // Starts over (an earlier scan is stopped first, and nothing it read is
  // taken afterwards).
  void Start(std::vector<std::string> names, PointTimeReader read);
  // Stops the thread between two folders and waits for it.
  void Stop() { scan_.Stop(); }

  struct Found {
    std::vector<std::pair<size_t, std::optional<std::string>>> times;  // index, time
    bool finished = false;  // every folder has been read
  };
  // What was read since the last Take.
  Found Take() { return scan_.Take(); }

 private:
  ScanThread<Found> scan_;
};

}  // namespace korvane
