#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

// Reads a fuzz input front to back. Past its end every read yields zeros or
// nothing, so every input, however short, drives a whole run.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return pos_ >= size_; }

  std::uint8_t Byte() { return Take<std::uint8_t>(); }

  // A value of T from its native bytes; trailing bytes missing read as zero.
  template <class T>
  T Take() {
    static_assert(std::is_trivially_copyable_v<T>, "T is copied from raw bytes");
    T value{};
    const std::size_t n = std::min(sizeof value, size_ - pos_);
    std::memcpy(&value, data_ + pos_, n);
    pos_ += n;
    return value;
  }

  // Up to length bytes as text.
  std::string Text(std::size_t length) {
    const std::size_t n = std::min(length, size_ - pos_);
    std::string text(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return text;
  }

  std::string Rest() { return Text(size_ - pos_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};
