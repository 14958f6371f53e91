#include "VyrViewCommand.h"

#include "VyrArgumentChecks.h"
#include "VyrToolError.h"

#include "VyrViewServer.h"
#include <vyr/VyrImageFile.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <signal.h>
#include <thread>
#include <unistd.h>

CLI::App* VyrAddViewCommand(CLI::App& app, SVyrViewRequest* request) {
  CLI::App* view = app.add_subcommand("view", "Draw regions on the image in a browser and watch their profiles");
  view->footer("Examples:\n"
               "  vyrsample view cells.png\n"
               "  vyrsample view stack.tif --page 2 --port 8123\n"
               "\nServes one page on 127.0.0.1 until Ctrl-C and prints its address, which\n"
               "carries a random token: open it in a browser on this machine. Requests\n"
               "without the token, or addressed to another host name, are refused; the\n"
               "server reads nothing but IMAGE. The page's downloads and its \"copy command\"\n"
               "give the bytes and the command line of `vyrsample line|circle|arc|path`.");
  view->add_option("IMAGE", request->image, CVyrImageFile::FormatNames() + " file")->required();
  view->add_option("--port", request->port, "port on 127.0.0.1 (default 0: a free one)")->check(CLI::Range(0, 65535));
  view->add_option("--page", request->page, "page of a TIFF stack, from 0 (default 0)")->check(VyrPageCheck());
  return view;
}

int VyrRunView(const SVyrViewRequest& request) {
  // Ctrl-C and SIGTERM are taken by sigwait below, in this thread: blocked
  // here before any thread starts, every server thread inherits the mask.
  sigset_t stopping;
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGINT);
  sigaddset(&stopping, SIGTERM);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &stopping, &previous);
  std::signal(SIGPIPE, SIG_IGN);
  struct SRestore {
    sigset_t mask;
    ~SRestore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{previous};

#if defined(__GLIBC__)
  // A download's profile and bytes (up to hundreds of MiB) are freed once
  // sent; mapped on their own, they go back to the system then, where the
  // heaps of the worker threads would keep them and grow with each one.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  CVyrViewServer server(request.image, request.page);
  server.Bind(request.port);
  std::printf("%s\n", server.GetUrl().c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "vyrsample view: serving %s on 127.0.0.1 only; Ctrl-C stops\n", request.image.c_str());

  std::atomic<bool> failed{false};
  std::thread serving([&server, &failed] {
    if (!server.Serve()) {
      failed = true;
      kill(getpid(), SIGTERM); // wakes the sigwait below
    }
  });
  int signal = 0;
  sigwait(&stopping, &signal);
  server.Stop();
  serving.join();
  if (failed) {
    throw CVyrToolError("view: the server stopped: cannot accept connections");
  }
  std::fprintf(stderr, "vyrsample view: stopped\n");
  return 0;
}
