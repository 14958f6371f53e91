/*
 * Runs a program as a child process and returns its exit code and captured texts. Start forks and
 * ExecChild sets up the child; VyrWaitProgram then collects the result. VyrRunProgram does both in
 * one call, while VyrStartTool leaves the wait to the caller, who can signal the child in between
 * and must keep the capture folder until then.
 */
#include "VyrToolRunner.h"

#include "VyrIoTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace {

// In the child, between fork and exec: async-signal-safe calls only.
[[noreturn]] void ExecChild(const char* program, char* const* argv, const SVyrRunOptions& options, const char* outPath,
                            const char* errPath) {
  // Blocked signals survive exec, so the mask is emptied for the program.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // A child of a background shell job inherits ignored SIGINT and SIGQUIT.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    sigaction(sig, &dfl, nullptr);
  }
  const int in = open(options.stdinPath.c_str(), O_RDONLY);
  const int out = open(outPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(errPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
    _exit(127);
  }
  // Set last, just before exec; 0 means no limit.
  if (options.addressSpace != 0) {
    const rlimit limit{options.addressSpace, options.addressSpace};
    if (setrlimit(RLIMIT_AS, &limit) != 0) {
      _exit(127);
    }
  }
  // Returns only on failure. _exit then leaves the parent's copied buffers unflushed.
  execve(program, argv, environ);
  _exit(127);
}

SVyrStartedRun Start(const std::string& program, const std::vector<std::string>& args, const std::string& capture,
                     const SVyrRunOptions& options) {
  SVyrStartedRun run{0, capture + "/out", capture + "/err"};
  const std::string outPath = options.stdoutPath.empty() ? run.outPath : options.stdoutPath;
  // Built before the fork, since the child may not allocate. `argv` points into these strings, so
  // `words` must not change afterwards.
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  run.pid = fork();
  if (run.pid < 0) {
    throw std::runtime_error("cannot start " + program);
  }
  if (run.pid == 0) {
    ExecChild(program.c_str(), argv.data(), options, outPath.c_str(), run.errPath.c_str());
  }
  return run;
}

} // namespace

SVyrToolRun VyrWaitProgram(const SVyrStartedRun& run) {
  int status = 0;
  if (waitpid(run.pid, &status, 0) != run.pid) {
    throw std::runtime_error("cannot wait for a child");
  }
  // Follows the shell's convention, so a crash is never mistaken for success.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {code, VyrReadBytes(run.outPath), VyrReadBytes(run.errPath)};
}

SVyrToolRun VyrRunProgram(const std::string& program, const std::vector<std::string>& args,
                          const SVyrRunOptions& options) {
  // Captured through files: no pipe can fill up and stall the child.
  const CVyrTempDir capture;
  // Both files are read into strings before `capture` is destroyed.
  return VyrWaitProgram(Start(program, args, capture.GetPath(), options));
}

SVyrToolRun VyrRunTool(const std::vector<std::string>& args, const SVyrRunOptions& options) {
  return VyrRunProgram(VYRSAMPLE_PATH, args, options);
}

SVyrStartedRun VyrStartTool(const std::vector<std::string>& args, const std::string& capture,
                            const SVyrRunOptions& options) {
  return Start(VYRSAMPLE_PATH, args, capture, options);
}

// GCC defines the macro, Clang answers through __has_feature. That test is nested because a
// preprocessor without __has_feature could not parse it in the same condition.
bool VyrUnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}
