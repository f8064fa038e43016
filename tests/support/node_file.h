#pragma once
// Files that are no regular file, made in a test's own directory: a named pipe, a socket, a
// device node (made with mknod there, never reached through a link to /dev).

#include <string>
#include <vector>

#include "tests/support/temp_directory.h"

namespace vantorel::testing {

enum class NodeKind { namedPipe, socket, device };

struct NodeCase {
  const char* what;
  NodeKind kind;
  bool behindLink;  // `name` a symbolic link to the node, which stands under another name
};

// Each kind, under the name itself and behind a symbolic link.
std::vector<NodeCase> NodeCases();

// Makes `c` under `name` in `directory`; empty when made, else why this machine refuses it
// (a device node needs the privilege to make one).
std::string MakeNode(const TempDirectory& directory, const std::string& name, const NodeCase& c);

}  // namespace vantorel::testing
