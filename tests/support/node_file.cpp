/*
 * Creates pipes, sockets and device nodes for tests, either directly under the wanted name or
 * behind a symbolic link. Failures come back as text rather than as exceptions, and an empty
 * string means that everything was made.
 */
#include "tests/support/node_file.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantorel::testing {

std::vector<NodeCase> NodeCases() {
  std::vector<NodeCase> cases;
  for (const bool behindLink : {false, true}) {
    cases.push_back(
        {behindLink ? "a link to a named pipe" : "a named pipe", NodeKind::namedPipe, behindLink});
    cases.push_back({behindLink ? "a link to a socket" : "a socket", NodeKind::socket, behindLink});
    cases.push_back(
        {behindLink ? "a link to a device node" : "a device node", NodeKind::device, behindLink});
  }
  return cases;
}

std::string MakeNode(const TempDirectory& directory, const std::string& name, const NodeCase& c) {
  // Behind a link the node itself is always called "node", so a directory holds one such case at a
  // time, and `name` must differ from it.
  const std::string nodeName = c.behindLink ? "node" : name;
  const std::string path = directory.PathOf(nodeName);
  int result = 0;
  switch (c.kind) {
    case NodeKind::namedPipe:
      result = ::mkfifo(path.c_str(), 0666);
      break;
    case NodeKind::socket: {
      const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // Equality is refused too, because a byte must remain for the closing zero that address{}
      // provides.
      if (path.size() >= sizeof address.sun_path) return "the directory's name is too long";
      path.copy(address.sun_path, sizeof address.sun_path - 1);
      // Binding is what creates the socket's file; it stays after the descriptor is closed.
      result = ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      ::close(s);
      break;
    }
    case NodeKind::device:
      // The null device's numbers (1, 3): reading it gives nothing, writing it loses the bytes.
      result = ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3));
      if (result != 0) return "mknod is not permitted here: " + std::string(std::strerror(errno));
      break;
  }
  if (result != 0) return std::string("cannot make the node: ") + std::strerror(errno);
  // The target is a bare name, which the system resolves in the link's own directory.
  if (c.behindLink && ::symlink(nodeName.c_str(), directory.PathOf(name).c_str()) != 0) {
    return std::string("cannot make the link: ") + std::strerror(errno);
  }
  return "";
}

}  // namespace vantorel::testing
