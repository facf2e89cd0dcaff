// COMPRESS, UNCOMP and UNCOMP-s on real files, and a package's whole road
// from a node's staging directory to the hub's game directory and back.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/gamedata/files.h"
#include "outside/package_id.h"
#include "platform/site_id.h"
#include "outside/zip_testutil.h"
#include "tests/testutil.h"

namespace kavro::testing {
namespace {

namespace fs = std::filesystem;

// The six change files a node sends. They are on both the staging list and the list of members the
// hub takes, so tests of either side loop over them.
const std::vector<std::string> kChangeFiles = {"ZMUSER.WHT", "ZMSHIP.WHT", "ZMSECT.WHT",
                                               "ZMPORT.WHT", "ZMPLAN.WHT", "ZMCORP.WHT"};

// Starts programs with the test's own directory as current directory, so relative names in their
// arguments refer to the files a test has just written.
class PackageTest : public GameDirTest {
 protected:
  RunResult Run(const std::string& program, const std::vector<std::string>& args) {
    return RunBinary(program, args, dir_.path());
  }
  RunResult Shell(const std::string& tool, const std::vector<std::string>& args) {
    return RunBinary(tool, args, dir_.path());
  }
  // Moves a file's modification time back, so that a test can fix the order of filing without
  // waiting between writes.
  void Age(const std::string& name, int seconds_ago) {
    fs::last_write_time(Path(name), fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
  }
  // A node package as Info-ZIP's zip makes it: ID stored, the rest deflated.
  void ZipNodePackage(const std::string& archive, const std::string& site) {
    // The files are gathered in a directory of their own and zip runs inside it, so the members
    // get bare names without a path.
    MakeDirectory(Path("src-" + site));
    std::string src = Path("src-" + site);
    WriteFileBytes(src + "/ID", site + "\r\n");
    WriteFileBytes(src + "/ZMUSER.WHT", std::string(2000, 'U') + site);
    // Not on the hub's member list, so a test can show that it is left in the package.
    WriteFileBytes(src + "/NODEUP2.OVR", "not to be taken");
    // The -0 option stores ID without compression. The second call adds deflated members to the
    // same archive, so a reader meets both methods in one package.
    ASSERT_EQ(RunBinary("/usr/bin/zip", {"-q", "-0", Path(archive), "ID"}, src).exit_code, 0);
    ASSERT_EQ(RunBinary("/usr/bin/zip", {"-q", Path(archive), "ZMUSER.WHT", "NODEUP2.OVR"}, src)
                  .exit_code, 0);
    fs::remove_all(src);
  }
};

TEST_F(PackageTest, CompressNoStagesTheNodeFilesThatExist) {
  for (const std::string& name : kChangeFiles) Write(name, name);
  Write("rlength.dat", "counts");
  Write("ID", "B01\r\n");
  Write("ZMUSER.DAT", "game file, not staged");
  Run("COMPRESS", {"NO", "C:\\XFER\\"});
  std::vector<std::string> staged = kChangeFiles;
  staged.push_back("ID");
  staged.push_back("Rlength.DAT");
  staged.push_back("JOURNAL");  // what the exchange notes about its runs
  std::sort(staged.begin(), staged.end());
  EXPECT_EQ(ListDirectory(Path("KAVRO.TMP")), staged);
  EXPECT_TRUE(Exists("KAVRO.TMP/JOURNAL/PACK.OK"));
  EXPECT_EQ(Read("KAVRO.TMP/Rlength.DAT"), "counts");
  EXPECT_EQ(Read("ZMUSER.WHT"), "ZMUSER.WHT");  // the originals stay
}

TEST_F(PackageTest, CompressNoMakesStagingWhereTheFirstCopyOfIdLeftAFile) {
  Write("ID", "B01\r\n");
  // With no directory of that name, COPY takes KAVRO.TMP as a file name and writes ID's contents
  // there. COMPRESS NO is then expected to put a directory in its place.
  RunBinary("COMMAND.COM", {"/C", "Copy ID \\KAVRO.TMP"}, dir_.path());  // no directory yet
  ASSERT_EQ(Read("KAVRO.TMP"), "B01\r\n");
  Run("COMPRESS", {"NO"});
  EXPECT_EQ(Read("KAVRO.TMP/ID"), "B01\r\n");

  std::filesystem::remove_all(Path("KAVRO.TMP"));
  // The contents differ from ID, so this file is not the leftover of such a copy and has to
  // survive, with a message instead.
  Write("KAVRO.TMP", "something else");  // not ours to remove
  EXPECT_NE(Run("COMPRESS", {"NO"}).output.find("Unable to create"), std::string::npos);
  EXPECT_EQ(Read("KAVRO.TMP"), "something else");
}

TEST_F(PackageTest, CompressZipMakesAPackageInfoZipAccepts) {
  MakeDirectory(Path("XFER"));
  Write("KAVRO.TMP/ID", "B01\r\n");
  Write("KAVRO.TMP/ZMSHIP.WHT", std::string(5000, '\x07'));
  Write("KAVRO.TMP/NEWUSER.IO", "Ann\r\nA\r\nB01\r\n");
  Write("NEWUSER.IO", "Ann\r\nA\r\nB01\r\n");
  Write("ZMSMF.DAT", "kept");
  RunResult r = Run("COMPRESS", {"ZIP", "C:\\XFER\\"});  // drive C maps to the test dir
  ASSERT_EQ(r.exit_code, 0) << r.output;

  EXPECT_EQ(ListDirectory(Path("XFER")), std::vector<std::string>{"KAVRDATA.DAT"});
  RunResult test = Shell("/usr/bin/unzip", {"-t", Path("XFER/KAVRDATA.DAT")});
  EXPECT_EQ(test.exit_code, 0) << test.output;
  auto members = ReadZip(Path("XFER/KAVRDATA.DAT"));
  EXPECT_EQ(members["ID"], "B01\r\n");
  EXPECT_EQ(members["ZMSHIP.WHT"], std::string(5000, '\x07'));
  EXPECT_EQ(members.size(), 3u);
  EXPECT_EQ(ListDirectory(Path("KAVRO.TMP")), std::vector<std::string>{"JOURNAL"});
  EXPECT_FALSE(Exists("NEWUSER.IO"));  // its players travel in the package
  EXPECT_EQ(Read("ZMSMF.DAT"), "kept");
}

TEST_F(PackageTest, CompressZipKeepsNewPlayersThatDidNotTravel) {
  Write("KAVRO.TMP/ID", "B01\r\n");
  Write("NEWUSER.IO", "Ann\r\nA\r\nB01\r\n");
  // NEWUSER.IO was not staged here, so the package holds ID alone and the players' file must stay,
  // or its players would be lost. The lower-case word shows that the argument is case-blind.
  Run("COMPRESS", {"zip"});  // empty transfer directory: the current one
  EXPECT_EQ(ReadZip(Path("KAVRDATA.DAT")).size(), 1u);
  EXPECT_TRUE(Exists("NEWUSER.IO"));
}

TEST_F(PackageTest, CompressZipWithoutItsTransferDirectoryTouchesNothing) {
  Write("KAVRO.TMP/ID", "B01\r\n");
  // The missing directory has to be noticed before staging is emptied, since the staged files
  // would otherwise be gone with no package made.
  RunResult r = Run("COMPRESS", {"ZIP", "NOSUCH\\"});
  EXPECT_NE(r.output.find("Transfer directory not found"), std::string::npos);
  EXPECT_TRUE(Exists("KAVRO.TMP/ID"));
}

TEST_F(PackageTest, HostReplyCarriesTheNodesMessagesOnce) {
  Write("ZMUSER.DAT", "users");
  Write("zmsect.dat", "sectors");
  Write("User.IO", "index");
  Write("ZMOPENG.DAT", "log");
  Write("MSG/ZMSMF.B01", std::string(186, 'm'));
  Write("MSG/ZMSMF.B02", "for another node");
  // The blanks around the identifier must be trimmed, as the reply is expected under the name
  // KAVRRPLY.B01.
  Write("ID", " B01 \r\n");
  Run("COMPRESS", {"ZIP", "HOST"});  // "COMPRESS ZIP  HOST": empty transfer directory
  auto reply = ReadZip(Path("KAVRRPLY.B01"));
  EXPECT_EQ(reply["ZMUSER.DAT"], "users");
  EXPECT_EQ(reply["ZMSECT.DAT"], "sectors");
  EXPECT_EQ(reply["User.IO"], "index");
  EXPECT_EQ(reply["ZMOPENG.DAT"], "log");
  EXPECT_EQ(reply["ZMSMF.HUB"], std::string(186, 'm'));
  // Four game files existed, and the messages make five; listed files that are absent add no
  // member.
  EXPECT_EQ(reply.size(), 5u);
  // The messages are now in the reply, so the file is emptied but kept, and the other node's file
  // is untouched.
  EXPECT_EQ(Read("MSG/ZMSMF.B01"), "");
  EXPECT_EQ(Read("MSG/ZMSMF.B02"), "for another node");

  // The old reply has to go first, because one that still waits would pass its messages on to the
  // next.
  std::remove(Path("KAVRRPLY.B01").c_str());  // carried to the node
  Run("COMPRESS", {"ZIP", "HOST"});
  reply = ReadZip(Path("KAVRRPLY.B01"));
  // The count is checked before the lookup, since operator[] on a map adds an empty entry for a
  // missing key and the comparison with "" would then pass without a member.
  ASSERT_EQ(reply.count("ZMSMF.HUB"), 1u);
  EXPECT_EQ(reply["ZMSMF.HUB"], "");

  std::remove(Path("KAVRRPLY.B01").c_str());
  std::remove(Path("MSG/ZMSMF.B01").c_str());  // no file for the node: an empty member
  Run("COMPRESS", {"ZIP", "HOST"});
  reply = ReadZip(Path("KAVRRPLY.B01"));
  ASSERT_EQ(reply.count("ZMSMF.HUB"), 1u);
  EXPECT_EQ(reply["ZMSMF.HUB"], "");
  // Packing an empty member must not create the message file as a side effect.
  EXPECT_FALSE(Exists("MSG/ZMSMF.B01"));
}

TEST_F(PackageTest, AReplyNotYetCollectedPassesItsMessagesOn) {
  Write("ZMUSER.DAT", "users");
  Write("ID", "B01\r\n");
  Write("MSG/ZMSMF.B01", std::string(186, '1'));
  Run("COMPRESS", {"ZIP", "HOST"});
  Write("MSG/ZMSMF.B01", std::string(186, '2'));
  Run("COMPRESS", {"ZIP", "HOST"});  // the first reply still waits in the transfer directory
  auto reply = ReadZip(Path("KAVRRPLY.B01"));
  EXPECT_EQ(reply["ZMSMF.HUB"], std::string(186, '1') + std::string(186, '2'));
  EXPECT_EQ(Read("MSG/ZMSMF.B01"), "");
  EXPECT_EQ(ListDirectory(dir_.path()),
            (std::vector<std::string>{"ID", "KAVRO.TMP", "KAVRRPLY.B01", "MSG", "ZMUSER.DAT"}));
}

TEST_F(PackageTest, HostReplyNeedsAPlainSiteIdentifier) {
  Write("ZMUSER.DAT", "users");
  for (const char* id : {"../B01\r\n", "ABCD\r\n", "\r\n", "B/1", "B 1", "A.B\r\n", ".\r\n"}) {
    Write("ID", id);
    RunResult r = Run("COMPRESS", {"ZIP", "HOST"});
    EXPECT_NE(r.output.find("no reply packed"), std::string::npos) << id;
  }
  std::remove(Path("ID").c_str());
  Run("COMPRESS", {"ZIP", "HOST"});
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"ZMUSER.DAT"});
}

// An identifier with a dot would name some other file as the reply.
// SORTPKG deletes an arrived package only when it carries no site
// identifier; the ID is read as SORTPKG's own item read takes it.
TEST_F(PackageTest, APackageCarriesASiteIdOnlyWhenItsIdReadsAsOne) {
  const struct {
    const char* what;
    std::optional<std::string> id;  // no ID member when empty
    bool carries;
  } cases[] = {
      {"a line", std::string("B01\r\n"), true},
      {"no line end", std::string("B01"), true},
      {"blanks around, more items", std::string("  B01 ,N02\r\n"), true},
      {"quoted", std::string("\"B01\"\r\n"), true},
      {"zero bytes dropped", std::string("B0\0" "1\r\n", 6), true},
      {"ended by a Ctrl-Z", std::string("B01\x1a junk"), true},
      {"an LF stays in the item", std::string("B01\n"), false},
      {"a tab at its end stays", std::string("B01\t\r\n"), false},
      {"not a site identifier", std::string("B.1\r\n"), false},
      {"empty", std::string(""), false},
      {"no ID", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemberList members = {{"ZMUSER.WHT", "changes"}};
    if (c.id) members.push_back({"ID", *c.id});
    MakeZip(Path("PKG.ZIP"), members);
    EXPECT_EQ(PackageCarriesSiteId(Path("PKG.ZIP")), c.carries);
    if (!c.id || c.id->empty()) continue;
    // The same as the item read that SORTPKG files the package by.
    Write("ID", *c.id);
    std::string item;
    ASSERT_TRUE(OpenFile("ID", 1, FileMode::kInput));
    ASSERT_TRUE(ReadItem(1, item));
    CloseFile(1);
    EXPECT_EQ(IsPlainSiteId(item), c.carries) << "item read: " << item;
  }
}

TEST_F(PackageTest, UncompSNeedsAPlainSiteIdentifier) {
  MakeZip(Path("KAVRRPLY.A.B"), {{"ZMUSER.DAT", "hub users"}, {"ZMSMF.HUB", "msgs"}});
  for (const char* id : {"A.B\r\n", "A.\r\n", ".B\r\n"}) {
    Write("ID", id);
    Write("ZMSMF.HUB", "stale");
    RunResult r = Run("UNCOMP-s", {"ZIP"});
    EXPECT_NE(r.output.find("no reply taken in"), std::string::npos) << id << r.output;
    EXPECT_FALSE(Exists("ZMUSER.DAT")) << id;
    EXPECT_EQ(Read("ZMSMF.HUB"), "") << id;
    EXPECT_TRUE(Exists("KAVRRPLY.A.B")) << id;
  }
}

TEST_F(PackageTest, UncompWithNothingFiledRemovesWhatTheLastPackageLeft) {
  MakeDirectory(Path("KAVRO.TMP"));
  for (const std::string& name : kChangeFiles) Write(name, "old");
  // Holds "id" and "ID" side by side and "rlength.dat" in lower case, so the cleanup has to find
  // every spelling and not stop at the first match.
  for (const char* name : {"rlength.dat", "NEWUSER.IO", "ZMOPENG.OUT", "ZMSMF.OUT", "id", "ID"}) {
    Write(name, "old");
  }
  Write("ZMUSER.DAT", "game");
  RunResult r = Run("UNCOMP", {"ZIP", "C:\\XFER\\"});
  EXPECT_NE(r.output.find("No filed package"), std::string::npos);
  // Nothing is filed, yet the old members must go, or the hub would apply the last node's changes
  // a second time. ZMUSER.DAT is not a package member and stays.
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"KAVRO.TMP", "ZMUSER.DAT"}));
}

TEST_F(PackageTest, UncompTakesTheOldestFiledPackageAndOnlyTheListedMembers) {
  MakeDirectory(Path("KAVRO.TMP"));
  ZipNodePackage("KAVRO.TMP/KAVRDATA.B02", "B02");
  ZipNodePackage("KAVRO.TMP/KAVRDATA.B01", "B01");
  Age("KAVRO.TMP/KAVRDATA.B02", 100);  // filed first

  RunResult r = Run("UNCOMP", {"ZIP"});
  EXPECT_NE(r.output.find("Skipped NODEUP2.OVR"), std::string::npos) << r.output;
  EXPECT_EQ(Read("ID"), "B02\r\n");
  EXPECT_EQ(Read("ZMUSER.WHT"), std::string(2000, 'U') + "B02");
  EXPECT_FALSE(Exists("NODEUP2.OVR"));
  // The package waits in the run's checkpoint until its reply is packed.
  EXPECT_EQ(ListDirectory(Path("KAVRO.TMP")), (std::vector<std::string>{"JOURNAL", "KAVRDATA.B01"}));

  Run("COMPRESS", {"ZIP", "HOST"});
  Run("UNCOMP", {"ZIP"});
  EXPECT_EQ(Read("ID"), "B01\r\n");
  Run("COMPRESS", {"ZIP", "HOST"});
  EXPECT_EQ(ListDirectory(Path("KAVRO.TMP")), std::vector<std::string>{"JOURNAL"});
}

// A hub run that lost a write somewhere (its marker is gone) is not
// committed; the next UNCOMP puts the files back and takes the same package
// in again.
TEST_F(PackageTest, AHubRunThatLostAWriteIsUndoneAndTakenInAgain) {
  MakeDirectory(Path("KAVRO.TMP"));
  MakeDirectory(Path("MSG"));
  ZipNodePackage("KAVRO.TMP/KAVRDATA.B01", "B01");
  Write("ZMUSER.DAT", "hub users");
  Write("MSG/ZMSMF.B01", std::string(186, 'm'));
  Run("UNCOMP", {"ZIP"});
  Write("ZMUSER.DAT", "half applied");  // the run writes ...
  Write("MSG/ZMSMF.B02", "filed by the run");
  std::remove(Path("KAVRO.TMP/JOURNAL/UNDO.OK").c_str());  // ... and loses a write

  RunResult refused = Run("COMPRESS", {"ZIP", "HOST"});
  EXPECT_NE(refused.output.find("run HUBUP1 again"), std::string::npos) << refused.output;
  EXPECT_FALSE(Exists("KAVRRPLY.B01"));
  EXPECT_EQ(Read("MSG/ZMSMF.B01"), std::string(186, 'm'));

  RunResult again = Run("UNCOMP", {"ZIP"});
  EXPECT_NE(again.output.find("did not finish"), std::string::npos) << again.output;
  EXPECT_NE(again.output.find("Taking KAVRO.TMP\\KAVRDATA.B01 in again"), std::string::npos);
  EXPECT_EQ(Read("ZMUSER.DAT"), "hub users");
  EXPECT_FALSE(Exists("MSG/ZMSMF.B02"));
  EXPECT_EQ(Read("ID"), "B01\r\n");
  Run("COMPRESS", {"ZIP", "HOST"});
  EXPECT_EQ(ReadZip(Path("KAVRRPLY.B01"))["ZMSMF.HUB"], std::string(186, 'm'));
  EXPECT_FALSE(Exists("KAVRO.TMP/JOURNAL/UNDO"));
  EXPECT_NE(Read("KAVRO.TMP/JOURNAL/APPLIED").find("B01 "), std::string::npos);
}

// A checkpoint whose saved bytes do not hold what its manifest names is not
// restored (it would put empty or foreign bytes back): the files and the
// checkpoint stay as they are, and nothing is taken in.
TEST_F(PackageTest, ADamagedCheckpointIsNotRestored) {
  const struct {
    const char* what;
    const char* file;  // of the checkpoint, written over with `bytes`
    const char* bytes;
  } cases[] = {
      {"saved bytes cut short", "FILES", "x"},
      {"a line without its numbers", "MANIFEST", "F ZMUSER.DAT\tFILES/1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Path("KAVRO.TMP"));
    MakeDirectory(Path("KAVRO.TMP"));
    MakeDirectory(Path("MSG"));
    ZipNodePackage("KAVRO.TMP/KAVRDATA.B01", "B01");
    Write("ZMUSER.DAT", "hub users");
    Run("UNCOMP", {"ZIP"});
    Write("ZMUSER.DAT", "half applied");
    std::remove(Path("KAVRO.TMP/JOURNAL/UNDO.OK").c_str());
    Write(std::string("KAVRO.TMP/JOURNAL/UNDO/") + c.file, c.bytes);
    const RunResult r = Run("UNCOMP", {"ZIP"});
    EXPECT_NE(r.output.find("Cannot put the files back"), std::string::npos) << r.output;
    EXPECT_EQ(Read("ZMUSER.DAT"), "half applied");
    EXPECT_TRUE(Exists("KAVRO.TMP/JOURNAL/UNDO/PACKAGE/KAVRDATA.B01"));
  }
}

TEST_F(PackageTest, UncompRefusesMembersOutsideTheTopLevel) {
  MakeDirectory(Path("KAVRO.TMP"));
  MakeDirectory(Path("hub"));
  // Three names that must be refused: one climbs out, one is absolute and one lies in a
  // subdirectory. The absolute one points into the test directory itself, so a file written
  // through it would be seen below.
  MakeZip(Path("KAVRO.TMP/KAVRDATA.B01"),
          {{"../ID", "escaped"}, {Path("ZMUSER.WHT"), "absolute"}, {"SUB/ZMSHIP.WHT", "deep"},
           {"ID", "B01\r\n"}});
  RunResult r = Run("UNCOMP", {"ZIP"});
  EXPECT_NE(r.output.find("Skipped ../ID"), std::string::npos) << r.output;
  // A refused member is skipped on its own; the good one after it is still taken.
  EXPECT_EQ(Read("ID"), "B01\r\n");
  EXPECT_FALSE(Exists("ZMUSER.WHT"));
  EXPECT_FALSE(Exists("ZMSHIP.WHT"));
  // The subdirectory must not appear either, even empty.
  EXPECT_FALSE(Exists("SUB"));
}

TEST_F(PackageTest, UncompKeepsADamagedPackageFiled) {
  // Starts with the signature of a ZIP local file header and goes on with plain text, so a look at
  // the first four bytes alone would accept it.
  Write("KAVRO.TMP/KAVRDATA.B01", "PK\x03\x04 this is no archive");
  RunResult r = Run("UNCOMP", {"ZIP"});
  EXPECT_NE(r.output.find("stays filed"), std::string::npos) << r.output;
  // The package is kept, so the node's changes are not lost with it.
  EXPECT_TRUE(Exists("KAVRO.TMP/KAVRDATA.B01"));
}

TEST_F(PackageTest, UncompSTakesTheReplyUnderExistingSpellings) {
  Write("ID", "B01\r\n");
  Write("zmuser.dat", "node's old users");
  Write("ZMSMF.HUB", "stale");
  MakeDirectory(Path("XFER"));
  MakeZip(Path("XFER/KAVRRPLY.B01"), {{"ZMUSER.DAT", "hub users"},
                                      {"ZMOPENG.DAT", "hub log"},
                                      {"ZMSMF.HUB", "msgs"},
                                      {"FIX.EXE", "never taken"}});
  RunResult r = Run("UNCOMP-s", {"ZIP", "C:\\XFER\\"});
  EXPECT_NE(r.output.find("Skipped FIX.EXE"), std::string::npos) << r.output;
  EXPECT_EQ(Read("zmuser.dat"), "hub users");
  EXPECT_EQ(Read("ZMOPENG.DAT"), "hub log");
  // The letters go in front of the message file here, in whole records;
  // NODEUP3's own join then only copies it.
  EXPECT_EQ(Read("ZMSMF.DAT"), "msgs" + std::string(182, '\0'));
  EXPECT_EQ(Read("ZMSMF.HUB"), "");
  EXPECT_EQ(Read("zmsmf.old"), Read("ZMSMF.DAT"));
  EXPECT_FALSE(Exists("FIX.EXE"));
  EXPECT_FALSE(Exists("ZMUSER.DAT"));  // no second spelling
  EXPECT_FALSE(Exists("XFER/KAVRRPLY.B01"));

  // Without a reply the messages are not brought again.
  Run("UNCOMP-s", {"ZIP", "C:\\XFER\\"});
  EXPECT_TRUE(Exists("ZMSMF.HUB"));
  EXPECT_EQ(Read("ZMSMF.HUB"), "");
  EXPECT_EQ(Read("zmuser.dat"), "hub users");
  EXPECT_EQ(Read("ZMSMF.DAT"), "msgs" + std::string(182, '\0'));
}

TEST_F(PackageTest, UncompSLeavesAnEmptyHubMessageFileWhenTheReplyLacksOne) {
  Write("ID", "B01\r\n");
  Write("ZMSMF.HUB", "stale");
  MakeZip(Path("KAVRRPLY.B01"), {{"ZMUSER.DAT", "hub users"}});
  Run("UNCOMP-s", {"ZIP"});
  EXPECT_EQ(Read("ZMUSER.DAT"), "hub users");
  // The stale messages must go even though the reply has no member to replace them with.
  EXPECT_EQ(Read("ZMSMF.HUB"), "");
}

// The node's game directory may hold links; a reply's member is never
// written through one, nor in place of one. ZMSMF.HUB is still left empty:
// a link there gives way to the empty file.
TEST_F(PackageTest, UncompSNeverWritesThroughALink) {
  MakeDirectory(Path("elsewhere"));
  Write("elsewhere/users", "kept");
  Write("elsewhere/messages", "kept too");
  ASSERT_EQ(symlink(Path("elsewhere/users").c_str(), Path("ZMUSER.DAT").c_str()), 0);
  ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path("User.IO").c_str()), 0);
  ASSERT_EQ(symlink(Path("elsewhere/messages").c_str(), Path("ZMSMF.HUB").c_str()), 0);
  Write("ID", "B01\r\n");
  MakeZip(Path("KAVRRPLY.B01"), {{"zmuser.dat", "hub users"}, {"USER.IO", "hub io"},
                                 {"ZMSMF.HUB", "msgs"}, {"ZMOPENG.DAT", "hub log"}});
  RunResult r = Run("UNCOMP-s", {"ZIP"});
  for (const char* refused : {"zmuser.dat", "USER.IO"}) {
    EXPECT_NE(r.output.find(std::string("Refused ") + refused), std::string::npos) << refused;
  }
  EXPECT_EQ(Read("ZMOPENG.DAT"), "hub log");
  EXPECT_EQ(Read("ZMSMF.DAT"), "msgs" + std::string(182, '\0'));
  EXPECT_EQ(ListDirectory(Path("elsewhere")), (std::vector<std::string>{"messages", "users"}));
  EXPECT_EQ(Read("elsewhere/users"), "kept");
  EXPECT_EQ(Read("elsewhere/messages"), "kept too");
  EXPECT_TRUE(fs::is_symlink(Path("ZMUSER.DAT")));
  EXPECT_FALSE(fs::is_symlink(Path("ZMSMF.HUB")));
  EXPECT_EQ(Read("ZMSMF.HUB"), "");

  // Without a reply too.
  ASSERT_EQ(std::remove(Path("ZMSMF.HUB").c_str()), 0);
  ASSERT_EQ(symlink(Path("elsewhere/messages").c_str(), Path("ZMSMF.HUB").c_str()), 0);
  Run("UNCOMP-s", {"ZIP"});
  EXPECT_EQ(Read("elsewhere/messages"), "kept too");
  EXPECT_EQ(Read("ZMSMF.HUB"), "");
}

// Node stages and packs, the hub files the package as SORTPKG does, takes
// it in, and replies; the node takes the reply in.
TEST_F(PackageTest, OneExchangeEndToEnd) {
  MakeDirectory(Path("node"));
  MakeDirectory(Path("hub/KAVRO.TMP"));
  MakeDirectory(Path("hub/MSG"));
  for (const std::string& name : kChangeFiles) Write("node/" + name, "change " + name);
  Write("node/Rlength.DAT", " 1 \r\n");
  Write("node/ID", "B01\r\n");
  Write("node/ZMSMF.OUT", std::string(186, 'o'));
  RunBinary("COMPRESS", {"NO", "C:\\hub\\"}, Path("node"));
  RunBinary("COMMAND.COM", {"/C", "ECHO Y | copy ZMSMF.OUT KAVRO.TMP"}, Path("node"));
  RunBinary("COMPRESS", {"ZIP", "C:\\hub\\"}, Path("node"));
  ASSERT_TRUE(Exists("hub/KAVRDATA.DAT"));

  RunBinary("COMMAND.COM", {"/C", "MD WORK.TMP"}, Path("hub"));
  RunBinary("COMMAND.COM", {"/C", "Pkunzip KAVRDATA.DAT WORK.TMP"}, Path("hub"),
            {{"PATH", BinDir()}});
  EXPECT_EQ(Read("hub/WORK.TMP/ID"), "B01\r\n");
  RunBinary("COMMAND.COM", {"/C", "ECHO A | copy KAVRDATA.DAT /B KAVRO.TMP\\KAVRDATA.B01"},
            Path("hub"));
  RunBinary("UNCOMP", {"ZIP", "C:\\hub\\"}, Path("hub"));
  for (const std::string& name : kChangeFiles) EXPECT_EQ(Read("hub/" + name), "change " + name);
  EXPECT_EQ(Read("hub/ZMSMF.OUT"), std::string(186, 'o'));
  EXPECT_FALSE(Exists("hub/KAVRO.TMP/KAVRDATA.B01"));

  Write("hub/ZMUSER.DAT", "merged users");
  Write("hub/MSG/ZMSMF.B01", std::string(186, 'h'));
  RunBinary("COMPRESS", {"ZIP", "C:\\hub\\", "HOST"}, Path("hub"));
  // The reply travels outside the system; here it is put beside the node.
  fs::rename(Path("hub/KAVRRPLY.B01"), Path("node/KAVRRPLY.B01"));
  RunBinary("UNCOMP-s", {"ZIP"}, Path("node"));
  EXPECT_EQ(Read("node/ZMUSER.DAT"), "merged users");
  EXPECT_EQ(Read("node/ZMUSER.RLL"), "merged users");
  EXPECT_EQ(Read("node/ZMSMF.DAT"), std::string(186, 'h'));
}

}  // namespace
}  // namespace kavro::testing
