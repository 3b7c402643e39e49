#pragma once

// What the memory benchmarks share: the peak resident size of this process,
// and this program run again with other arguments, so that a measurement
// starts from a fresh process.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace folion::bench {

// VmHWM of this process, in bytes; -1 when the system does not say.
inline long PeakResident() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  return -1;
}

// Runs this program with args and returns the first bytes (up to 127) it
// wrote to standard output, or nullopt when it could not run or failed.
inline std::optional<std::string> RunSelf(std::vector<std::string> args) {
  int channel[2];
  if (::pipe(channel) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, channel[0]);
  std::string self = "/proc/self/exe";
  std::vector<char*> argv{self.data()};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(channel[1]);
  char text[128] = {};
  const ssize_t got = spawned == 0 ? ::read(channel[0], text, sizeof text - 1) : -1;
  ::close(channel[0]);
  int status = 0;
  if (spawned == 0) ::waitpid(child, &status, 0);
  if (got <= 0 || status != 0) return std::nullopt;
  return std::string(text, static_cast<std::size_t>(got));
}

}  // namespace folion::bench
