// VyrViewCommand.h: `vyrsample view IMAGE [--port N] [--page N]`, the
// interactive viewer: a server on 127.0.0.1 (CVyrViewServer) that serves one
// page until Ctrl-C.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

/// vyrsample view IMAGE [--port N] [--page N]
struct SVyrViewRequest {
  std::string image;
  /// 0: a free port.
  int port = 0;
  int page = 0;
};

/// Adds the subcommand "view" to `app`, its arguments stored in `*request`;
/// returns it.
CLI::App* VyrAddViewCommand(CLI::App& app, SVyrViewRequest* request);

/// Serves `request`'s image until SIGINT or SIGTERM: prints the address (with
/// its token) on standard output, a note on standard error. Returns 0 after a
/// clean stop; throws CVyrToolError when the image cannot be read or the port
/// cannot be bound.
int VyrRunView(const SVyrViewRequest& request);
