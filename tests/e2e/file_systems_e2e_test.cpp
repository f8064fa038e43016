// The same scripted work on every file system that the machine can mount, its bytes compared
// with those of the same work in a plain directory: two --set, a --load of JSON, an --edit, a
// save of the plain dialogue, a --restore and a --check. Each command must end as it does in the
// plain directory (its status, its output, nothing more on standard error) and leave the same
// names with the same bytes (the date of the stamp aside). A file system that keeps no modes or
// owners of its own (FAT, NTFS) or refuses them to the user that serves it (sshfs) gives the new
// file what it gives every file, as the old one had: nothing to tell.
//
// The file systems: loop-mounted ext4, xfs and btrfs images (sparse files), a tmpfs, an overlay
// whose lower directory holds the first file, FAT through FUSE with the file first named in
// small letters, NTFS through ntfs-3g, and sshfs over an sshd of the test's own on 127.0.0.1 (its
// own keys and configuration, run as user 65534). Each one that the machine cannot mount (no root,
// a tool not installed, a refusal of the kernel) is skipped with its reason. Everything is made
// inside the test's own directory, and every mount, loop device and server is undone when the
// test ends, passed or not.
//
// Where the file system ignores the case of names (FAT), a directory that holds "qkt.cnf" and
// "qktcnf.bak" holds the file and its backup.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "config/config_file.h"
#include "tests/control/program_process.h"
#include "tests/support/temp_directory.h"

namespace vantorel::testing {
namespace {

constexpr unsigned nobody = 65534;

// How a tool run ended, and what it wrote (standard output and error together).
struct ToolRun {
  int status = -1;  // -1 where it did not exit
  std::string output;
};

// The tool `name` where it is installed: on the PATH, or in the directories of the system's
// tools that a user's PATH may lack.
std::optional<std::string> FindTool(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const std::string candidate = path.substr(start, end - start) + "/" + name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// Starts `arguments` (the tool's name first) with its output going to the file `log` and no
// standard input; the process, or -1 where it could not be started.
pid_t StartTool(const std::vector<std::string>& arguments, const std::string& log) {
  const std::optional<std::string> tool = FindTool(arguments.front());
  if (!tool) return -1;
  const pid_t child = ::fork();
  if (child != 0) return child;
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
  if (in < 0 || out < 0) ::_exit(127);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(out, 2);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(tool->c_str(), argv.data());
  ::_exit(127);
}

int WaitFor(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Mounts, loop devices and servers, undone in the reverse order when the test ends.
class Undo {
 public:
  ~Undo() {
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) (*step)();
  }
  void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }

 private:
  std::vector<std::function<void()>> steps_;
};

// Unmounts `path`: a FUSE file system may be busy for a moment after the last program that used
// it, so a few tries, then lazily.
void Unmount(const std::string& path) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (::umount2(path.c_str(), 0) == 0 || errno == EINVAL || errno == ENOENT) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::umount2(path.c_str(), MNT_DETACH);
}

// A port of 127.0.0.1 that no server has at the moment; 0 where none is found.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// The bytes with the date of every stamp line masked: the runs compared may fall on two days.
std::string WithoutDates(const std::string& bytes) {
  static const std::regex date("Conf\\. on [0-9]{2}-[0-9]{2}-[0-9]{4}");
  return std::regex_replace(bytes, date, "Conf. on MM-DD-YYYY");
}

// Every name in `directory` but the lock file (made only where not every user may read the
// directory, as the directory's mode on that file system says) with its bytes, dates masked.
// A version of the history without the lines that tell when it was made, and the digest over
// them.
std::string WithoutTimes(const std::string& version) {
  std::string kept;
  std::size_t start = 0;
  while (start < version.size()) {
    std::size_t end = version.find('\n', start);
    end = end == std::string::npos ? version.size() : end + 1;
    const std::string_view line(version.data() + start, end - start);
    if (line.starts_with("time: ")) {
      kept += "time: -\n";
    } else if (line.starts_with("digest: ")) {
      kept += "digest: -\n";
    } else {
      kept += line;
    }
    start = end;
  }
  return WithoutDates(kept);
}

// Every file of `directory` with its bytes, the dates of the stamps masked; the versions of the
// history folder among them.
std::vector<std::pair<std::string, std::string>> Contents(const std::string& directory) {
  std::vector<std::pair<std::string, std::string>> contents;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name == ".QKT.CNF.lock") continue;
    if (entry.is_directory()) {
      for (const auto& version : std::filesystem::directory_iterator(entry.path())) {
        contents.emplace_back(name + "/" + version.path().filename().string(),
                              WithoutTimes(ReadFileBytes(version.path().string())));
      }
      continue;
    }
    contents.emplace_back(name, WithoutDates(ReadFileBytes(entry.path().string())));
  }
  std::sort(contents.begin(), contents.end());
  return contents;
}

// One command of the work: its arguments and its standard input.
struct Step {
  const char* what;
  std::vector<std::string> arguments;
  std::string input;
};

class FileSystemWorkTest : public ::testing::TestWithParam<const char*> {
 protected:
  std::string PathOf(const std::string& name) const { return root.PathOf(name); }

  // Runs `arguments`; its reason where it fails, empty where it succeeds.
  std::string Run(const std::vector<std::string>& arguments) {
    const std::string log = PathOf("tool.log");
    const pid_t child = StartTool(arguments, log);
    if (child < 0) return arguments.front() + " is not installed";
    const int status = WaitFor(child);
    if (status == 0) return "";
    std::string output;
    try {
      output = Trimmed(ReadFileBytes(log));
    } catch (...) {
    }
    return arguments.front() + " failed (status " + std::to_string(status) + "): " + output;
  }

  // The first tool of `tools` that is not installed, with a word; empty where all are.
  static std::string Missing(const std::vector<std::string>& tools) {
    for (const std::string& tool : tools) {
      if (!FindTool(tool)) return tool + " is not installed";
    }
    return "";
  }

  // A new directory of the test's, for a mount point or the files of one.
  std::string Directory(const std::string& name, unsigned bits = 0755) {
    const std::string path = PathOf(name);
    std::filesystem::create_directory(path);
    ::chmod(path.c_str(), bits);
    return path;
  }

  // A sparse image file of `megabytes`: only what the file system writes takes room.
  std::string Image(const std::string& name, int megabytes) {
    const std::string path = PathOf(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::ftruncate(fd, off_t{megabytes} * 1024 * 1024) != 0) {
      ADD_FAILURE() << "cannot make " << path;
    }
    if (fd >= 0) ::close(fd);
    return path;
  }

  // An image made by `mkfs` (its arguments before the image's path), attached to a loop device
  // and mounted on "mnt" as `type`.
  std::string LoopMount(const char* type, int megabytes, std::vector<std::string> mkfs) {
    const std::string image = Image("image", megabytes);
    mkfs.push_back(image);
    if (std::string failed = Missing({mkfs.front(), "losetup"}); !failed.empty()) return failed;
    if (std::string failed = Run(mkfs); !failed.empty()) return failed;
    const std::string log = PathOf("losetup.log");
    const pid_t child = StartTool({"losetup", "--find", "--show", image}, log);
    if (child < 0 || WaitFor(child) != 0) {
      return "no loop device: " + Trimmed(ReadFileBytes(log));
    }
    const std::string device = Trimmed(ReadFileBytes(log));
    undo.Add([this, device] { Run({"losetup", "-d", device}); });
    const std::string mountPoint = Directory("mnt");
    if (::mount(device.c_str(), mountPoint.c_str(), type, MS_NOSUID | MS_NODEV, nullptr) != 0) {
      return std::string("the kernel refused to mount ") + type + ": " + std::strerror(errno);
    }
    undo.Add([mountPoint] { Unmount(mountPoint); });
    return "";
  }

  std::string MountTmpfs(const std::string& mountPoint) {
    if (::mount("vantorel-test", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=8m,mode=0755") != 0) {
      return std::string("the kernel refused to mount a tmpfs: ") + std::strerror(errno);
    }
    undo.Add([mountPoint] { Unmount(mountPoint); });
    return "";
  }

  // A FUSE file system mounted by `command`, whose daemon goes when it is unmounted.
  std::string FuseMount(const std::vector<std::string>& command, const std::string& mountPoint) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse cannot be opened";
    if (std::string failed = Run(command); !failed.empty()) return failed;
    undo.Add([mountPoint] { Unmount(mountPoint); });
    return "";
  }

  // An sshd of the test's own, run as user 65534 with its own host key, configuration and
  // authorized key, on a free port of 127.0.0.1; "served", that user's directory, mounted on
  // "mnt" through sshfs.
  std::string MountSshfs() {
    if (std::string failed = Missing({"sshd", "ssh", "ssh-keygen", "sshfs", "setpriv"});
        !failed.empty()) {
      return failed;
    }
    const std::string served = Directory("served");
    if (::chown(served.c_str(), nobody, nobody) != 0) return "cannot give a directory to 65534";
    for (const char* key : {"host_key", "client_key"}) {
      if (std::string failed =
              Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", PathOf(key)});
          !failed.empty()) {
        return failed;
      }
    }
    std::filesystem::copy_file(PathOf("client_key.pub"), PathOf("authorized_keys"));
    for (const char* file : {"host_key", "authorized_keys"}) {
      if (::chown(PathOf(file).c_str(), nobody, nobody) != 0) return "cannot give keys to 65534";
    }
    const int port = FreePort();
    if (port == 0) return "no free port on 127.0.0.1";
    root.Write("sshd_config", "Port " + std::to_string(port) +
                                  "\nListenAddress 127.0.0.1\nHostKey " + PathOf("host_key") +
                                  "\nAuthorizedKeysFile " + PathOf("authorized_keys") +
                                  "\nPidFile none\nStrictModes no\n"
                                  // The account check of a user without a password is PAM's.
                                  "UsePAM yes\nPasswordAuthentication no\n"
                                  "KbdInteractiveAuthentication no\nPrintMotd no\n"
                                  "Subsystem sftp internal-sftp\n");
    const std::string hostKey = ReadFileBytes(PathOf("host_key.pub"));
    root.Write("known_hosts", "[127.0.0.1]:" + std::to_string(port) + " " +
                                  hostKey.substr(0, hostKey.find(' ', hostKey.find(' ') + 1)) +
                                  "\n");
    root.Write("ssh_config",
               "Host vantorel-test\n  HostName 127.0.0.1\n  Port " + std::to_string(port) +
                   "\n  User nobody\n  IdentityFile " + PathOf("client_key") +
                   "\n  IdentitiesOnly yes\n  UserKnownHostsFile " + PathOf("known_hosts") +
                   "\n  GlobalKnownHostsFile /dev/null\n"
                   "  StrictHostKeyChecking yes\n  BatchMode yes\n  ConnectTimeout 10\n");
    const std::string sshd = *FindTool("sshd");  // sshd wants its absolute path
    const pid_t server = StartTool({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                    sshd, "-D", "-e", "-f", PathOf("sshd_config")},
                                   PathOf("sshd.log"));
    if (server < 0) return "sshd cannot be started";
    undo.Add([server] {
      ::kill(server, SIGTERM);
      WaitFor(server);
    });
    // Listening within five seconds, or not at all.
    bool listening = false;
    for (int wait = 0; wait < 100 && !listening; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      int status = 0;
      if (::waitpid(server, &status, WNOHANG) == server) break;
      listening = ReadFileBytes(PathOf("sshd.log")).find("Server listening") != std::string::npos;
    }
    if (!listening) return "sshd did not start: " + Trimmed(ReadFileBytes(PathOf("sshd.log")));
    const std::string mountPoint = Directory("mnt");
    return FuseMount({"sshfs", "-F", PathOf("ssh_config"), "vantorel-test:" + served, mountPoint},
                     mountPoint);
  }

  // Mounts the file system of the test on "mnt" and makes the work directory in it, holding the
  // example configuration; the reason where it cannot.
  std::string Prepare(const std::string& kind) {
    if (::geteuid() != 0) return "mounting needs root";
    ::chmod(root.path().c_str(), 0755);  // for the server's user
    std::string failed;
    std::string firstName = configFileName;
    if (kind == "ext4") {
      failed = LoopMount("ext4", 16, {"mkfs.ext4", "-q", "-F"});
    } else if (kind == "xfs") {
      failed = LoopMount("xfs", 300, {"mkfs.xfs", "-q", "-f"});
    } else if (kind == "btrfs") {
      failed = LoopMount("btrfs", 120, {"mkfs.btrfs", "-q", "-f"});
    } else if (kind == "tmpfs") {
      failed = MountTmpfs(Directory("mnt"));
    } else if (kind == "overlay") {
      // Its layers on a tmpfs of their own, as an overlay cannot have every file system under
      // it; the first file in the lower layer, copied up by the first save.
      const std::string layers = Directory("layers");
      failed = MountTmpfs(layers);
      if (failed.empty()) {
        for (const char* layer : {"lower", "upper", "work"}) {
          Directory("layers/" + std::string(layer));
        }
        Directory("layers/lower/work");
        root.Write("layers/lower/work/QKT.CNF", ExampleConfig());
        const std::string mountPoint = Directory("mnt");
        const std::string options = "lowerdir=" + layers + "/lower,upperdir=" + layers +
                                    "/upper,workdir=" + layers + "/work";
        if (::mount("overlay", mountPoint.c_str(), "overlay", MS_NOSUID | MS_NODEV,
                    options.c_str()) != 0) {
          return std::string("the kernel refused to mount an overlay: ") + std::strerror(errno);
        }
        undo.Add([mountPoint] { Unmount(mountPoint); });
        work = mountPoint + "/work";
        return "";
      }
    } else if (kind == "fat") {
      const std::string image = Image("image", 8);
      failed = Missing({"mkfs.fat", "fusefat"});
      if (failed.empty()) failed = Run({"mkfs.fat", image});
      if (failed.empty()) {
        failed = FuseMount({"fusefat", "-o", "rw+", image, Directory("mnt")}, PathOf("mnt"));
      }
      firstName = "qkt.cnf";  // found as QKT.CNF by a file system that ignores the case
    } else if (kind == "ntfs") {
      const std::string image = Image("image", 8);
      failed = Missing({"mkntfs", "ntfs-3g"});
      if (failed.empty()) failed = Run({"mkntfs", "-q", "-F", "-f", image});
      if (failed.empty()) failed = FuseMount({"ntfs-3g", image, Directory("mnt")}, PathOf("mnt"));
    } else if (kind == "sshfs") {
      failed = MountSshfs();
    }
    if (!failed.empty()) return failed;
    work = PathOf("mnt/work");
    std::filesystem::create_directory(work);
    std::ofstream(work + "/" + firstName, std::ios::binary) << ExampleConfig();
    return "";
  }

  TempDirectory root;
  Undo undo;
  std::string work;  // the directory of the work on the file system of the test
};

TEST_P(FileSystemWorkTest, TheWorkLeavesTheBytesThatItLeavesInAPlainDirectory) {
  if (const std::string reason = Prepare(GetParam()); !reason.empty()) {
    GTEST_SKIP() << "skipped: " << GetParam() << ": " << reason;
  }
  const std::string plain = Directory("plain");
  root.Write("plain/QKT.CNF", ExampleConfig());
  // The same mode for both (a directory that not every user may read has a lock file).
  struct stat mode {};
  ASSERT_EQ(::stat(work.c_str(), &mode), 0);
  ::chmod(plain.c_str(), mode.st_mode & 07777);
  // A temporary that an ended run left, removed by the next run in both.
  const std::string stale = ".QKT.CNF.999999999.tmp";
  root.Write("plain/" + stale, "left");
  std::ofstream(work + "/" + stale, std::ios::binary) << "left";

  Directory("tmp", 0700);  // the runs' TMPDIR
  root.Write("changes.json",
             "{\"format\": \"vantorel-config/1\", \"feederLevelHi\": 50, \"dcCount\": 2, \"dcs\": "
             "[{\"value\": 8, \"hiLoss\": 1.5, \"loLoss\": 0.5}, {\"value\": 11, \"hiLoss\": "
             "1.25, \"loLoss\": 0.75}]}\n");
  // The editor writes the form over in place, as the shell does: no file of its own beside it.
  // The editor saves as many do, by a new file renamed over the form: fusefat refuses to write
  // a file of more than one cluster over again after emptying it.
  root.Write("editor.sh",
             "#!/bin/sh\nedited=$(sed -e 's/^trunkLevelLo=.*/trunkLevelLo=37/' \"$1\") &&\n"
             "printf '%s\\n' \"$edited\" >\"$1.new\" && mv \"$1.new\" \"$1\"\n");
  ::chmod(PathOf("editor.sh").c_str(), 0755);
  Launch launch;
  launch.environment = {"TMPDIR=" + PathOf("tmp"), "EDITOR=" + PathOf("editor.sh"), "TERM=dumb",
                        "VISUAL="};
  // The dialogue: the category menu, a new system name among the global defaults, the others
  // left as they are, then quit and write.
  const std::string dialogue = "2\n1\nDIALOGUE\n" + std::string(18, '\n') + "4\n";
  const Step steps[] = {
      {"--set", {"--set", "topEndFrequency=550"}, ""},
      {"a second --set", {"--set", "systemFile=SOUTH", "dcs.1.hiLoss=1.75"}, ""},
      {"--load of JSON", {"--load", PathOf("changes.json")}, ""},
      {"--edit", {"--edit"}, ""},
      {"the dialogue's save", {}, dialogue},
      {"--restore", {"--restore", backupFileName}, ""},
      {"--check", {"--check"}, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const Outcome there = RunConfigProgram(work, step.arguments, step.input, launch);
    const Outcome here = RunConfigProgram(plain, step.arguments, step.input, launch);
    ASSERT_EQ(here.status, 0) << here.err;
    EXPECT_EQ(there.status, here.status) << there.err;
    EXPECT_EQ(there.err, here.err);
    EXPECT_EQ(WithoutDates(there.out), WithoutDates(here.out));
    ASSERT_EQ(Contents(work), Contents(plain));
  }
  // The work was done: the first file kept as the backup, the stale temporary gone.
  EXPECT_EQ(ReadFileBytes(work + "/" + backupFileName), ExampleConfig());
  EXPECT_FALSE(std::filesystem::exists(work + "/" + stale));
}

// Where the file system ignores the case of names (FAT), "qkt.cnf" and "qktcnf.bak" are the
// file and its backup: loaded, saved over, compared, never a second backup beside them; and the
// temporary that an ended run left is still found and removed.
class CaseIgnoredTest : public FileSystemWorkTest {};

TEST_P(CaseIgnoredTest, NamesInSmallLettersAreTheFilesWhereTheCaseIsIgnored) {
  if (const std::string reason = Prepare(GetParam()); !reason.empty()) {
    GTEST_SKIP() << "skipped: " << GetParam() << ": " << reason;
  }
  for (const auto& entry : std::filesystem::directory_iterator(work)) {
    std::filesystem::remove(entry.path());
  }
  std::ofstream(work + "/qkt.cnf", std::ios::binary) << ExampleConfig();
  if (!std::filesystem::exists(work + "/QKT.CNF")) {
    GTEST_SKIP() << "skipped: " << GetParam() << " tells small letters from capitals";
  }
  std::ofstream(work + "/qktcnf.bak", std::ios::binary) << ExampleConfig();
  std::ofstream(work + "/.QKT.CNF.999999999.tmp", std::ios::binary) << "left";
  Launch launch;
  launch.environment = {"TMPDIR=" + Directory("tmp", 0700)};

  const Outcome got = RunConfigProgram(work, {"--get", "topEndFrequency"}, "", launch);
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out, "450\n");
  const Outcome set = RunConfigProgram(work, {"--set", "topEndFrequency=550"}, "", launch);
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.err, "");
  const Outcome diff = RunConfigProgram(work, {"--diff"}, "", launch);
  EXPECT_EQ(diff.status, 1) << diff.err;
  EXPECT_EQ(diff.out, "-topEndFrequency=450\n+topEndFrequency=550\n");
  const Outcome check = RunConfigProgram(work, {"--check"}, "", launch);
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  // Two names, whatever case the file system gives the replaced one: the backup untouched.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(work)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name != ".QKT.CNF.LOCK") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".QKT.CNF.HISTORY", "QKT.CNF", "QKTCNF.BAK"}));
  EXPECT_EQ(ReadFileBytes(work + "/QKTCNF.BAK"), ExampleConfig());
  // The history holds the file as it was found and the save.
  const Outcome history = RunConfigProgram(work, {"--history"}, "", launch);
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_TRUE(history.out.starts_with("2  ")) << history.out;
  EXPECT_NE(history.out.find("\n1  "), std::string::npos) << history.out;
  EXPECT_NE(history.out.find("found"), std::string::npos) << history.out;
}

INSTANTIATE_TEST_SUITE_P(FileSystems, FileSystemWorkTest,
                         ::testing::Values("ext4", "xfs", "btrfs", "tmpfs", "overlay", "fat",
                                           "ntfs", "sshfs"),
                         [](const ::testing::TestParamInfo<const char*>& instance) {
                           return std::string(instance.param);
                         });

// The file systems here that may ignore the case of names.
INSTANTIATE_TEST_SUITE_P(FileSystems, CaseIgnoredTest, ::testing::Values("fat", "ntfs"),
                         [](const ::testing::TestParamInfo<const char*>& instance) {
                           return std::string(instance.param);
                         });

}  // namespace
}  // namespace vantorel::testing
