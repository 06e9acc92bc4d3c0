#pragma once
#include <atomic>

// Reads and writes a host-owned member whatever the host declared it as. The
// stand-in host makes dataValid_ and roundTime_ std::atomic, so a value query
// on another thread reads each whole and sees the time before the flag; a
// host that declares them plain gets plain reads and writes.
template <class T>
T LoadHostMember(const T& member) {
  return member;
}

template <class T>
T LoadHostMember(const std::atomic<T>& member) {
  return member.load();
}

template <class T>
void StoreHostMember(T& member, const T& value) {
  member = value;
}

template <class T>
void StoreHostMember(std::atomic<T>& member, const T& value) {
  member.store(value);
}
