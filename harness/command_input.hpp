#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "line_printer.hpp"
#include "register_write.hpp"

// One line of --commands: "--set LABEL=VALUE", "--write ADDR=VALUE" or
// "--write-multi ADDR=V1,V2,...", the same as on the command line (the
// leading dashes may be left out). An empty line or one starting with # is
// no command: nothing and no error.
std::optional<RegisterWrite> ParseCommandLine(const std::string& line, bool force,
                                              std::string& error);

// Commands a person types while the rounds run. A thread of its own reads
// them, one per line, and keeps them per board; each board's line thread
// takes its own after a completed round and queues them on the board, so a
// write runs between two rounds, never beside a round's exchange. A line
// that is no command, or names no board of the run, is reported on messages
// and skipped. With one board a command needs no DATA_ID: in front.
class CommandInput {
 public:
  CommandInput(int fd, bool force, std::vector<std::uint32_t> dataIds, LinePrinter& messages);
  ~CommandInput();
  CommandInput(const CommandInput&) = delete;
  CommandInput& operator=(const CommandInput&) = delete;

  // The commands for the board read since the last call, in the order read.
  std::vector<RegisterWrite> Take(std::uint32_t dataId);

 private:
  void Read();
  void Handle(const std::string& line);

  int fd_;
  bool force_;
  std::vector<std::uint32_t> dataIds_;
  LinePrinter& messages_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::map<std::uint32_t, std::vector<RegisterWrite>> queued_;
  std::thread reader_;
};
