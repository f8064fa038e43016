// The file procedure of a run's save over a whole record: the backup that keeps the first old
// file, the new file, and a failure at any step that leaves "QKT.CNF" exactly as it was.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/failure.h"
#include "config/save_file.h"
#include "tests/config/config_test_support.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::FaultFileSystem;
using testing::FileOperation;
using testing::TempDirectory;
using Names = std::vector<std::string>;

constexpr const char* oldFile =
    "\"OLD\"\r\n450\r\n1,2,3,4,5,6\r\n3.5\r\n0\r\n0\r\n0\r\n0\r\n"
    "1,2,3,4\r\n5,6\r\n0\r\n0\r\n\"Conf. on 01-02-1990 for OLD\"\r\n";

SystemConfig SampleConfig() {
  return testing::RecordOf({
      "systemFile=MAINLINE",
      "topEndFrequency=450",
      "dcCount=2",
      "dcs.1.value=8",
      "dcs.1.hiLoss=1.5",
      "dcs.1.loLoss=.5",
      "dcs.2.value=12",
      "dcs.2.hiLoss=1",
      "dcs.2.loLoss=.75",
      "tapCount=1",
      "taps.1.value=4",
      "taps.1.hiLoss4Port=1",
      "taps.1.loLoss4Port=2",
      "taps.1.hiLoss2Port=3",
      "taps.1.loLoss2Port=4",
      "ampModuleCount=2",
      "ampModules.1.name=AMP1",
      "ampModules.1.number=7",
      "ampModules.2.name=AMP2",
      "stationCount=1",
      "stations.1.name=STATION",
      "fwdEqCount=1",
      "fwdEqs.1.name=EQ",
      "fwdEqs.1.hiAtten=1",
      "fwdEqs.1.loAtten=2",
      "bridgerCount=2",
      "bridgers.1.id=B1",
      "bridgers.1.hiAtten=3",
      "bridgers.1.loAtten=4",
      "bridgers.2.id=B2",
      "bridgers.2.hiAtten=5",
      "bridgers.2.loAtten=6",
  });
}

// The location that a failure while writing each line of SampleConfig's file carries.
const std::vector<int> sampleLineLocations = {2130, 2140, 2150, 2160, 2170, 2190, 2190, 2220,
                                              2240, 2270, 2290, 2300, 2290, 2300, 2330, 2350,
                                              2380, 2390, 2400, 2420, 2450, 2470, 2470, 2590};

constexpr Date today{3, 7, 1991};

SystemConfig Stamped(SystemConfig config) {
  config.stampLine = StampLine(today, config.systemFile);
  return config;
}

// A directory for one save: the real file system there, the fault file system over it, and the
// record to save.
struct Session {
  TempDirectory directory;
  PosixFileSystem disk{directory.path()};
  FaultFileSystem files{disk};
  SystemConfig config;
};

// The save of a run, stamped as it stamps it.
SaveFileResult Save(Session& s) {
  return SaveConfigFile(s.files, Stamped(s.config));
}

class SaveProcedureTest : public ::testing::Test {
 protected:
  SaveProcedureTest() { session.config = SampleConfig(); }

  void WriteOldFile(unsigned bits = 0644) {
    session.directory.Write(configFileName, oldFile);
    ::chmod(session.directory.PathOf(configFileName).c_str(), bits);
  }
  std::string Read(const char* name) { return session.directory.Read(name); }
  Names FilesLeft() { return session.directory.Names(); }

  Session session;
};

TEST_F(SaveProcedureTest, FirstSaveKeepsTheOldFileAsTheBackup) {
  WriteOldFile(0640);
  Save(session);

  EXPECT_EQ(Read(backupFileName), oldFile);
  EXPECT_EQ(Read(configFileName), ConfigFileText(Stamped(SampleConfig())));
  EXPECT_EQ(LoadConfig(session.disk), Stamped(SampleConfig()));
  EXPECT_EQ(FilesLeft(), (Names{"QKT.CNF", "QKTCNF.BAK"}));
  EXPECT_EQ(session.directory.PermissionBits(configFileName), 0640u);
  for (const std::string& entry : session.files.log) {  // the old file is never moved away
    EXPECT_NE(entry.rfind("rename QKT.CNF", 0), 0u) << entry;
    EXPECT_NE(entry.rfind("remove QKT.CNF", 0), 0u) << entry;
  }
}

TEST_F(SaveProcedureTest, AnExistingBackupIsNeverReplaced) {
  WriteOldFile();
  session.directory.Write(backupFileName, "the first old file");
  Save(session);
  EXPECT_EQ(Read(backupFileName), "the first old file");
  EXPECT_EQ(Read(configFileName), ConfigFileText(Stamped(SampleConfig())));

  session.config.systemFile = "SECOND";  // a later save overwrites only QKT.CNF
  Save(session);
  EXPECT_EQ(Read(backupFileName), "the first old file");
  EXPECT_EQ(LoadConfig(session.disk).stampLine, "Conf. on 03-07-1991 for SECOND");
  EXPECT_EQ(FilesLeft(), (Names{"QKT.CNF", "QKTCNF.BAK"}));
}

TEST_F(SaveProcedureTest, WithNoOldFileCreatesItAndNoBackup) {
  mode_t old = ::umask(077);
  session.config = SystemConfig{};
  Save(session);
  ::umask(old);
  std::string text = Read(configFileName);
  EXPECT_EQ(text, ConfigFileText(Stamped(SystemConfig{})));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
  EXPECT_EQ(FilesLeft(), (Names{"QKT.CNF"}));
  EXPECT_EQ(session.directory.PermissionBits(configFileName), 0600u);  // 0666 less the umask
}

TEST_F(SaveProcedureTest, KeepsThePermissionBitsOfTheOldFile) {
  for (unsigned bits : {0600u, 0640u, 0664u, 0604u}) {
    WriteOldFile(bits);
    Save(session);
    EXPECT_EQ(session.directory.PermissionBits(configFileName), bits);
  }
}

TEST_F(SaveProcedureTest, WithoutLinksTheBackupIsAnExclusiveCopy) {
  for (int error : {EPERM, EXDEV, ENOTSUP, EMLINK}) {
    SCOPED_TRACE(error);
    Session s;
    s.config = SampleConfig();
    s.directory.Write(configFileName, oldFile);
    ::chmod(s.directory.PathOf(configFileName).c_str(), 0600);
    s.files.FailAt(FileOperation::link, 0, error);
    Save(s);
    EXPECT_EQ(s.directory.Read(backupFileName), oldFile);
    EXPECT_EQ(s.directory.PermissionBits(backupFileName), 0600u);
    EXPECT_EQ(s.directory.Read(configFileName), ConfigFileText(Stamped(SampleConfig())));
    EXPECT_EQ(s.directory.Names(), (Names{"QKT.CNF", "QKTCNF.BAK"}));
  }
}

TEST_F(SaveProcedureTest, TheCopyNeverReplacesAnExistingBackup) {
  WriteOldFile();
  session.directory.Write(backupFileName, "the first old file");
  session.files.FailAt(FileOperation::link, 0, EXDEV);
  Save(session);
  EXPECT_EQ(Read(backupFileName), "the first old file");
  EXPECT_EQ(Read(configFileName), ConfigFileText(Stamped(SampleConfig())));
  EXPECT_EQ(session.directory.Names(), (Names{"QKT.CNF", "QKTCNF.BAK"}));  // no copy left
}

TEST_F(SaveProcedureTest, ABackupThatCannotBeMadeIsNoReasonNotToSave) {
  struct Case {
    const char* what;
    FileOperation operation;
    int error;
  };
  for (Case c : {Case{"link fails", FileOperation::link, EIO},
                 Case{"copy cut short", FileOperation::write, ENOSPC},
                 Case{"copy not synced", FileOperation::sync, EIO},
                 Case{"copy not closed", FileOperation::close, EIO},
                 Case{"copy not named", FileOperation::linkAs, EIO},
                 Case{"copy not moved into place", FileOperation::renameNoReplace, EIO},
                 Case{"copy not created", FileOperation::createAnonymous, EACCES}}) {
    SCOPED_TRACE(c.what);
    Session s;
    s.config = SampleConfig();
    s.directory.Write(configFileName, oldFile);
    if (c.operation != FileOperation::link) s.files.FailAt(FileOperation::link, 0, EXDEV);
    s.files.FailAt(c.operation, 1, c.error, 5);
    Save(s);
    EXPECT_EQ(s.directory.Read(configFileName), ConfigFileText(Stamped(SampleConfig())));
    EXPECT_EQ(s.directory.Names(), (Names{"QKT.CNF"}));  // no partial backup
  }
}

// A failure at each step: the old file stays byte for byte, nothing else is left behind, and
// the report carries the step's code and location. The backup made before the new file goes
// again with the failure: only one that was there before the save stays.
TEST_F(SaveProcedureTest, AFailureAtAnyStepLeavesTheOldFileAsItWas) {
  struct Case {
    const char* what;
    FileOperation operation;
    int error;
    Failure expected;
    bool onlyWithBackup = false;  // without one, the step's refusal is no failure
  };
  const Case cases[] = {
      {"stat refused", FileOperation::status, EACCES, {FailureCode::pathFileAccessError, 2120}},
      {"old file write-protected",
       FileOperation::checkWritable,
       EACCES,
       {FailureCode::pathFileAccessError, 2120},
       true},
      {"create read-only",
       FileOperation::createAnonymous,
       EROFS,
       {FailureCode::diskWriteProtected, 2120}},
      {"create full", FileOperation::createAnonymous, ENOSPC, {FailureCode::diskFull, 2120}},
      {"mode not kept", FileOperation::setPermissionBits, EIO, {FailureCode::deviceIoError, 2120}},
      {"sync", FileOperation::sync, EIO, {FailureCode::deviceIoError, 2590}},
      {"named", FileOperation::linkAs, ENOSPC, {FailureCode::diskFull, 2590}},
      {"close", FileOperation::close, EIO, {FailureCode::deviceIoError, 2590}},
      {"close full", FileOperation::close, ENOSPC, {FailureCode::diskFull, 2590}},
      {"rename busy", FileOperation::rename, EBUSY, {FailureCode::fileError, 2590}},
      {"rename directory gone", FileOperation::rename, ENOENT, {FailureCode::fileNotFound, 2590}},
  };
  for (bool backupExists : {false, true}) {
    for (const Case& c : cases) {
      if (c.onlyWithBackup && !backupExists) continue;
      SCOPED_TRACE(std::string(c.what) + (backupExists ? ", backup exists" : ""));
      Session s;
      s.config = SampleConfig();
      s.directory.Write(configFileName, oldFile);
      if (backupExists) s.directory.Write(backupFileName, "first");
      s.files.FailAt(c.operation, 1, c.error);
      try {
        Save(s);
        ADD_FAILURE() << "the save did not fail";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure, c.expected);
      }
      EXPECT_EQ(s.directory.Read(configFileName), oldFile);
      // A backup that this save made goes with its failure; one that was there stays.
      if (backupExists) {
        EXPECT_EQ(s.directory.Read(backupFileName), "first");
        EXPECT_EQ(s.directory.Names(), (Names{"QKT.CNF", "QKTCNF.BAK"}));
      } else {
        EXPECT_EQ(s.directory.Names(), (Names{"QKT.CNF"}));
      }
    }
  }
}

// The file goes to the disk in one write. Where the disk takes only part of it and then no
// more, the report carries the location of the line that holds the first byte not written, for
// every line.
TEST_F(SaveProcedureTest, AFailureAtEachWriteCarriesTheLocationOfItsLine) {
  const std::string text = ConfigFileText(Stamped(SampleConfig()));
  {
    Session dry;
    dry.config = SampleConfig();
    Save(dry);
    EXPECT_EQ(dry.files.writes, std::vector<std::string>{text});
  }
  std::size_t lineStart = 0;
  for (std::size_t line = 0; line < sampleLineLocations.size(); ++line) {
    const std::size_t lineEnd = text.find("\r\n", lineStart) + 2;
    for (std::size_t written : {lineStart, (lineStart + lineEnd) / 2, lineEnd - 1}) {
      SCOPED_TRACE("line " + std::to_string(line + 1) + ", " + std::to_string(written) +
                   " bytes written");
      Session s;
      s.config = SampleConfig();
      s.directory.Write(configFileName, oldFile);
      s.directory.Write(backupFileName, "first");
      s.files.FailAt(FileOperation::write, 1, ENOSPC, written);
      s.files.FailAt(FileOperation::write, 2, ENOSPC);  // the rest, tried a line at a time
      try {
        Save(s);
        ADD_FAILURE() << "the save did not fail";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure, (Failure{FailureCode::diskFull, sampleLineLocations[line]}));
      }
      EXPECT_EQ(s.directory.Read(configFileName), oldFile);
      EXPECT_EQ(s.directory.Names(), (Names{"QKT.CNF", "QKTCNF.BAK"}));
    }
    lineStart = lineEnd;
  }
  EXPECT_EQ(lineStart, text.size());
}

// A disk that refuses the one write of the whole file may still take it a line at a time.
TEST_F(SaveProcedureTest, AWriteRefusedForSpaceIsTriedAgainALineAtATime) {
  const std::string text = ConfigFileText(Stamped(SampleConfig()));
  for (std::size_t written : {std::size_t{0}, std::size_t{7}, text.size() - 1}) {
    SCOPED_TRACE(written);
    Session s;
    s.config = SampleConfig();
    s.directory.Write(configFileName, oldFile);
    s.files.FailAt(FileOperation::write, 1, ENOSPC, written);
    Save(s);
    EXPECT_EQ(s.directory.Read(configFileName), text);
    EXPECT_EQ(s.directory.Read(backupFileName), oldFile);
    ASSERT_GE(s.files.writes.size(), 2u);
    EXPECT_EQ(s.files.writes[1].back(), '\n');  // a line, or the rest of one
  }
  Session other;  // any other error is reported at once
  other.config = SampleConfig();
  other.files.FailAt(FileOperation::write, 1, EIO, 20);
  EXPECT_THROW(Save(other), Failure);
  EXPECT_EQ(other.files.Count(FileOperation::write), 1);
}

// Once the new file has replaced the old one, a directory that refuses to sync does not undo
// the save: the new file is complete and in place.
TEST_F(SaveProcedureTest, ADirectorySyncFailureAfterTheRenameKeepsTheSave) {
  WriteOldFile();
  session.files.FailAt(FileOperation::syncDirectory, 0, EIO);
  Save(session);
  EXPECT_EQ(Read(configFileName), ConfigFileText(Stamped(SampleConfig())));
  EXPECT_EQ(FilesLeft(), (Names{"QKT.CNF", "QKTCNF.BAK"}));
}

TEST_F(SaveProcedureTest, ATemporaryNameInUseIsLeftAloneAndAnotherTaken) {
  WriteOldFile();
  std::string taken = ".QKT.CNF." + std::to_string(::getpid()) + ".tmp";
  session.directory.Write(taken, "somebody's");
  Save(session);
  EXPECT_EQ(Read(taken.c_str()), "somebody's");
  EXPECT_EQ(Read(configFileName), ConfigFileText(Stamped(SampleConfig())));
  EXPECT_EQ(FilesLeft(), (Names{taken, "QKT.CNF", "QKTCNF.BAK"}));
}

// A real full disk: a small tmpfs, filled up before the save.
class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    if (::mount("tmpfs", session.directory.path().c_str(), "tmpfs", 0, "size=16k") != 0) {
      GTEST_SKIP() << "mounting a small tmpfs was refused (errno " << errno << ")";
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(session.directory.path().c_str(), MNT_DETACH);
  }

  Session session;
  bool mounted = false;
};

TEST_F(FullDiskTest, ReportsDiskFullAndLeavesTheOldFile) {
  session.directory.Write(configFileName, oldFile);
  session.directory.Write(backupFileName, "first");
  {
    std::ofstream filler(session.directory.PathOf("filler"), std::ios::binary);
    std::string page(4096, 'x');
    for (int i = 0; i < 64 && filler.write(page.data(), page.size()); ++i) filler.flush();
  }
  session.config = SampleConfig();
  try {
    Save(session);
    ADD_FAILURE() << "the save did not fail";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, FailureCode::diskFull);
    EXPECT_EQ(failure.location, 2130);
  }
  EXPECT_EQ(session.directory.Read(configFileName), oldFile);
  EXPECT_EQ(session.directory.Names(), (Names{"QKT.CNF", "QKTCNF.BAK", "filler"}));
}

}  // namespace
}  // namespace vantorel
