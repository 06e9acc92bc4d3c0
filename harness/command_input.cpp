/*
 * Reads typed commands from a file descriptor on its own thread and sorts them into a queue per
 * board. Read cuts the input into lines, Handle parses each and checks its board, and Take hands a
 * board's queue over to the calling thread. The mutex guards only the queues; the stop flag is
 * atomic. The destructor sets the flag and joins the thread, so the descriptor and the message
 * printer must outlive the object.
 */
#include "command_input.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "options.hpp"

namespace {

// How often the reader looks up from a quiet input to see whether to stop.
constexpr int kStopCheckMs = 100;

struct CommandWord {
  const char* word;
  std::optional<RegisterWrite::Kind> kind;  // none: a set-point by label
};
constexpr CommandWord kCommandWords[] = {
    {"set", std::nullopt},
    {"write-multi", RegisterWrite::Kind::Multiple},
    {"write", RegisterWrite::Kind::Single},
};

}  // namespace

std::optional<RegisterWrite> ParseCommandLine(const std::string& line, bool force,
                                              std::string& error) {
  // Cleared first, because a nullopt result with an empty error means a blank line or a comment,
  // while one with a text means a bad command.
  error.clear();
  std::string text = line;
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
    text.pop_back();
  }
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos || text[start] == '#') return std::nullopt;
  text = text.substr(start);
  if (text.rfind("--", 0) == 0) text = text.substr(2);
  for (const CommandWord& command : kCommandWords) {
    const std::string word = command.word;
    if (text.compare(0, word.size(), word) != 0) continue;
    std::string argument = text.substr(word.size());
    // The word must end here. For "write-multi 5=1,2" the entry "write" would leave "-multi
    // 5=1,2", which starts with neither separator and is passed over.
    if (argument.empty() || (argument[0] != ' ' && argument[0] != '=')) continue;
    // Skips the separators in front, so "set=LABEL=3" and "set  LABEL=3" both give "LABEL=3"; a
    // command of separators alone gives an empty argument.
    argument = argument.substr(argument.find_first_not_of(" =", 0) == std::string::npos
                                   ? argument.size()
                                   : argument.find_first_not_of(" =", 0));
    return ParseWriteCommand(command.kind, argument, force, error);
  }
  error = "expected --set LABEL=VALUE, --write ADDR=VALUE or --write-multi ADDR=V1,V2,...";
  return std::nullopt;
}

// The thread starts inside the initializer list. It is safe to use the other members there only
// because reader_ is declared last; keep it last.
CommandInput::CommandInput(int fd, bool force, std::vector<std::uint32_t> dataIds,
                           LinePrinter& messages)
    : fd_(fd), force_(force), dataIds_(std::move(dataIds)), messages_(messages), reader_([this] {
        Read();
      }) {}

CommandInput::~CommandInput() {
  stop_ = true;
  reader_.join();
}

std::vector<RegisterWrite> CommandInput::Take(std::uint32_t dataId) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<RegisterWrite> taken;
  const auto queued = queued_.find(dataId);
  if (queued != queued_.end()) taken.swap(queued->second);
  return taken;
}

void CommandInput::Read() {
  std::string pending;
  char buffer[4096];
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, kStopCheckMs);
    // A timeout and a failed poll both lead back to the stop check.
    if (ready <= 0) continue;
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;  // the end of the input: no more commands
    pending.append(buffer, static_cast<std::size_t>(n));
    // One read may bring several lines or part of one; an unfinished tail stays in pending until
    // its line break arrives.
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      Handle(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  }
  // A last line without a line break still counts at the end of the input, but not when the object
  // is being destroyed.
  if (!pending.empty() && !stop_) Handle(pending);
}

void CommandInput::Handle(const std::string& line) {
  std::string error;
  std::optional<RegisterWrite> write = ParseCommandLine(line, force_, error);
  if (write) {
    const bool single = dataIds_.size() == 1;
    if (!write->dataId && !single) {
      error = "in site mode a command names its board: --set DATA_ID:LABEL=VALUE";
    } else if (write->dataId &&
               std::find(dataIds_.begin(), dataIds_.end(), *write->dataId) == dataIds_.end()) {
      error = "no board has data id " + std::to_string(*write->dataId);
    } else {
      // front() is sound here: with an empty board list one of the branches above has already set
      // an error.
      const std::uint32_t dataId = write->dataId.value_or(dataIds_.front());
      std::lock_guard<std::mutex> lock(mutex_);
      queued_[dataId].push_back(std::move(*write));
      return;
    }
  }
  if (!error.empty()) messages_.Print("ventaro-host: command '" + line + "' not taken: " + error);
}
