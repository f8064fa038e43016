// The floor of a scripted change: the bare safe save of a file's bytes, as a program of its own
// linked as the program is (the C library alone at run time), so that its start costs what a
// lean program's does. Reads SOURCE, writes its bytes to a new file
// in DIR, syncs it, renames it over DIR/QKT.CNF and syncs the directory.
//
//   safe_save_baseline DIR SOURCE

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

bool WriteAll(int fd, const char* bytes, ssize_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, static_cast<size_t>(size));
    if (n <= 0) return false;
    bytes += n;
    size -= n;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  char buffer[65536];
  char temporary[4096];
  char target[4096];
  std::snprintf(temporary, sizeof temporary, "%s/QKT.CNF.new", argv[1]);
  std::snprintf(target, sizeof target, "%s/QKT.CNF", argv[1]);
  const int in = ::open(argv[2], O_RDONLY | O_CLOEXEC);
  if (in < 0) return 1;
  const ssize_t size = ::read(in, buffer, sizeof buffer);
  ::close(in);
  if (size < 0) return 1;
  const int out = ::open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0 || !WriteAll(out, buffer, size) || ::fsync(out) != 0 || ::close(out) != 0) return 1;
  if (::rename(temporary, target) != 0) return 1;
  const int dir = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) return 1;
  ::close(dir);
  return 0;
}
