/*
 * Drives all boards that share one transport from a single thread, so their requests never
 * overlap. The thread repeatedly asks NextTurn for a board, then runs either its waiting commands
 * or a full round, until it is stopped or the requested rounds are done. Boards must all be added
 * before Start, because the thread walks the list without a lock. mutex_ guards the stop and wake
 * flags and the figures that Snapshot reads from other threads.
 */
#include "line.hpp"

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration Interval(const Board& board) {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(board.Config().intervalSeconds));
}

}  // namespace

Line::Line(std::string name, std::string describe,
           std::unique_ptr<vhost::ModbusTransport> transport, LinePrinter& messages)
    : name_(std::move(name)),
      describe_(std::move(describe)),
      transport_(std::move(transport)),
      messages_(messages) {}

// The thread uses this object's members, so it must have ended before they go; a turn already
// running is waited for.
Line::~Line() {
  Stop();
  Join();
}

Board& Line::Add(std::unique_ptr<Board> board) {
  board->Attach([this] {
    {
      // Setting the flag under the lock keeps a wake-up from slipping in between NextTurn's check
      // and its sleep.
      const std::lock_guard<std::mutex> lock(mutex_);
      woken_ = true;
    }
    wake_.notify_one();
  });
  boards_.push_back(std::move(board));
  return *boards_.back();
}

bool Line::OpenFirst(std::string& error) {
  const bool open = transport_->Open();
  const std::lock_guard<std::mutex> lock(mutex_);
  open_ = open;
  // The caller gets this first result through error, so ReportOpenState later prints only a change
  // from it.
  openReported_ = true;
  if (!open) error = "cannot open line " + describe_ + ": " + transport_->OpenError();
  return open;
}

void Line::Start(int rounds, Clock::time_point start, std::function<void()> onFinished) {
  rounds_ = rounds;
  onFinished_ = std::move(onFinished);
  const auto count = static_cast<Clock::rep>(boards_.size());
  for (std::size_t i = 0; i < boards_.size(); ++i) {
    Board& board = *boards_[i];
    // Spreads the first rounds over one interval: three boards at 60 s start at 0, 20 and 40 s.
    board.firstStart_ = start + Interval(board) * static_cast<Clock::rep>(i) / count;
    board.nextStart_ = board.firstStart_;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    started_ = Clock::now();
  }
  // Started last, so the thread sees the schedule and settings written above without locking.
  thread_ = std::thread([this] { Run(); });
}

void Line::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
}

void Line::Join() {
  if (thread_.joinable()) thread_.join();
}

LineSnapshot Line::Snapshot() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  LineSnapshot s;
  s.name = name_;
  s.address = describe_;
  s.open = open_;
  s.busy = busy_;
  // A default time point means the line hasn't started, which shows as zero elapsed time.
  s.elapsed = started_ == Clock::time_point{} ? Clock::duration{} : Clock::now() - started_;
  return s;
}

// With rounds_ at zero a line that has boards never finishes; with a limit, waiting commands are
// still carried out first.
bool Line::Done() const {
  return std::all_of(boards_.begin(), boards_.end(), [this](const auto& b) {
    return rounds_ > 0 && b->roundsRun_ >= rounds_ && !b->HasCommands();
  });
}

Board* Line::NextTurn(bool& commandsOnly) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stop_) return nullptr;
    // Cleared before the boards are scanned, so a command arriving during the scan sets it again
    // and the wait below returns at once.
    woken_ = false;
    lock.unlock();
    // Commands first: an operator's write should not wait for the rounds of
    // every other board of the line.
    for (const auto& board : boards_) {
      if (board->HasCommands()) {
        commandsOnly = true;
        return board.get();
      }
    }
    Board* next = nullptr;
    for (const auto& board : boards_) {
      if (rounds_ > 0 && board->roundsRun_ >= rounds_) continue;
      // On equal times the board added first wins.
      if (next == nullptr || board->nextStart_ < next->nextStart_) next = board.get();
    }
    lock.lock();
    if (next == nullptr) {
      if (Done()) return nullptr;
      // All rounds are done but a command came in after the scan, so another pass picks it up.
      continue;
    }
    if (next->nextStart_ <= Clock::now()) {
      commandsOnly = false;
      return next;
    }
    // Whether woken or due, the loop scans again instead of returning next, since a command may
    // now take precedence.
    wake_.wait_until(lock, next->nextStart_, [this] { return stop_ || woken_; });
  }
}

void Line::Run() {
  bool commandsOnly = false;
  while (Board* board = NextTurn(commandsOnly)) {
    const Board::Driving driving(*board);
    const Clock::time_point start = Clock::now();
    if (commandsOnly) {
      board->RunCommands(*transport_, true);
    } else {
      RunRound(*board);
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    // Waiting between turns isn't counted, so busy against elapsed time shows how loaded the line
    // is.
    busy_ += Clock::now() - start;
  }
  // Runs on the line's own thread, after a stop as well, so it must not call Join.
  if (onFinished_) onFinished_();
}

void Line::RunRound(Board& board) {
  // The next start is counted from the schedule, not the actual start, so small delays don't add
  // up: at a 60 s interval, a round due at 0 and begun at 5 is followed at 60. One begun at 130
  // makes the next due at 130.
  const Clock::time_point scheduled = board.nextStart_;
  const Clock::time_point start = Clock::now();
  // A round that overran its interval is followed at once, without a burst
  // of rounds to catch up.
  board.nextStart_ = std::max(scheduled + Interval(board), start);
  const int number = ++board.roundsRun_;
  {
    const std::lock_guard<std::mutex> lock(board.mutex_);
    board.snapshot_.polling = true;
  }

  // The boards share the transport, so the unit has to be chosen anew for each round.
  transport_->SelectUnit(board.Config().unit);
  // The callback lets commands run in the middle of a round, and its result tells the round
  // whether one of them calls for abandoning it.
  RoundReport report = ::RunRound(board.Device(), *transport_, number, [this, &board] {
    if (!board.HasCommands()) return false;
    board.RunCommands(*transport_, false);
    return board.HasAbandoningCommand();
  });
  // The master opens the line again at each request while it is absent.
  const std::string openError = transport_->OpenError();
  ReportOpenState(openError.empty(), openError);
  report.lag = start - scheduled;
  {
    const std::lock_guard<std::mutex> lock(board.mutex_);
    board.snapshot_.polling = false;
  }
  board.RecordRound(report);
  // Hooks run on the line's thread without board.mutex_ held; a slow one delays every board of the
  // line.
  for (const Board::Hook& hook : board.eachRound_) hook(board, report);
  if (report.completed) {
    for (const Board::Hook& hook : board.completedRound_) hook(board, report);
  }
}

void Line::ReportOpenState(bool open, const std::string& why) {
  bool tell = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Tells only a change or the first result, so a line that stays absent isn't reported every
    // round.
    tell = open != open_ || !openReported_;
    open_ = open;
    openReported_ = true;
  }
  if (!tell) return;
  // A single board's line is named by its address already.
  const std::string which =
      "ventaro-host: line " + name_ + (name_ == describe_ ? "" : " (" + describe_ + ")");
  messages_.Print(open
                      ? which + " open"
                      : which + " cannot be opened: " + why + "; retried at its boards' intervals");
}
