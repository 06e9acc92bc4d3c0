#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <streambuf>
#include <string>

// Standard output's stream buffer while the console runs. The plug-in writes
// its diagnostic lines through std::cout and names no device in them; each
// line thread drives one device at a time, so the line a thread completes
// belongs to the board that thread drives (Board::DrivenOnThisThread). Every
// line still goes on, whole, to file descriptor 1 (the diagnostic target),
// and then to the sink with its board.
class DiagTee : public std::streambuf {
 public:
  using Sink = std::function<void(std::uint32_t dataId, const std::string& line)>;

  // Takes std::cout's place until destroyed.
  explicit DiagTee(Sink sink);
  ~DiagTee() override;
  DiagTee(const DiagTee&) = delete;
  DiagTee& operator=(const DiagTee&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  void Take(const char* s, std::size_t n);
  void Emit(const std::string& line);

  Sink sink_;
  std::streambuf* previous_;
  std::mutex writeMutex_;
};
