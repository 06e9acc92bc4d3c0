#pragma once
#include <memory>
#include <string>
#include <thread>

#include "router.hpp"

namespace httplib {
class Server;
}

namespace console {

// The console on a TCP port, served by cpp-httplib's thread pool. Requests
// go to the router; nothing is logged, so no token reaches a log.
class ConsoleServer {
 public:
  // Binds host:port (port 0: any free port) and serves on a thread of its
  // own until Stop.
  static std::unique_ptr<ConsoleServer> Start(Router& router, ConsoleState& state,
                                              const std::string& host, int port,
                                              std::string& error);
  ~ConsoleServer();
  ConsoleServer(const ConsoleServer&) = delete;
  ConsoleServer& operator=(const ConsoleServer&) = delete;

  int Port() const { return port_; }
  // Ends the live streams, stops listening and waits for the requests under way.
  void Stop();

 private:
  explicit ConsoleServer(ConsoleState& state);

  ConsoleState& state_;
  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
  int port_ = 0;
};

// "http://127.0.0.1:8080/": the address a person types, IPv6 in brackets.
std::string ConsoleAddress(const std::string& host, int port);

}  // namespace console
