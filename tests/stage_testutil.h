// A game directory for running one stage program of the exchange, with a
// command-interpreter stand-in that records every command line it is given
// (and, on request, hands it on to the shipped interpreter).
#ifndef KAVRO_TESTS_STAGE_TESTUTIL_H_
#define KAVRO_TESTS_STAGE_TESTUTIL_H_

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/gamedata/records.h"
#include "tests/testutil.h"

namespace kavro::testing {

class StageTest : public GameDirTest {
 protected:
  StageTest() {
    Write("recorder.sh",
          "#!/bin/sh\n"
          "printf '%s\\n' \"$2\" >> \"$KAVRO_COMMAND_LOG\"\n"
          // Stands in for the unpacker: leaves WORK.TMP\ID when asked to.
          "case \"$2\" in Pkunzip*) if [ -n \"${KAVRO_UNZIP_ID+x}\" ]; then\n"
          "  mkdir -p WORK.TMP; printf '%s' \"$KAVRO_UNZIP_ID\" > WORK.TMP/ID; fi;; esac\n"
          "if [ -n \"$KAVRO_REAL_COMSPEC\" ]; then exec \"$KAVRO_REAL_COMSPEC\" \"$@\"; fi\n");
    chmod(Path("recorder.sh").c_str(), 0755);
  }

  static bool ShippedInterpreterPresent() { return FileExists(BinDir() + "/COMMAND.COM"); }

  // Runs a built program in the game directory. With `real_commands` the
  // lines also run in the shipped interpreter, with build/bin on PATH.
  RunResult Run(const std::string& program, bool real_commands = false,
                std::map<std::string, std::string> env = {}) const {
    env["COMSPEC"] = Path("recorder.sh");
    env["KAVRO_COMMAND_LOG"] = Path("commands.log");
    env["KAVRO_ROOT"] = dir_.path();
    if (real_commands) {
      env["KAVRO_REAL_COMSPEC"] = BinDir() + "/COMMAND.COM";
      env["PATH"] = BinDir() + ":/usr/bin:/bin";
    }
    return RunBinary(program, {}, dir_.path(), env);
  }

  std::vector<std::string> Commands() const {
    std::vector<std::string> lines;
    std::istringstream in(Read("commands.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // KAVRO.NFO of `items` items, one per line: item 1 the site, item 2 "NO",
  // item 10 the transfer directory, the others "x".
  void WriteNfo(std::string_view site, std::string_view transfer_dir, int items = 31) const {
    std::string text;
    for (int i = 1; i <= items; ++i) {
      if (i == 1) text += site;
      else if (i == 2) text += "NO";
      else if (i == 10) text += transfer_dir;
      else text += "x";
      text += "\r\n";
    }
    Write("KAVRO.NFO", text);
  }

  // ZMCFIG.DAT with a user count (every other count 0).
  void WriteConfig(int user_count) const {
    std::string record(kGameConfigRecordLength, '\0');
    record.replace(GameConfigRecord::kUserCount, 2, I16Bytes(user_count));
    Write("ZMCFIG.DAT", record);
  }

  // User.IO: record 1 (never a user) all zero, then user n's home site.
  void WriteUserIO(const std::vector<std::string>& home_sites) const {
    std::string file(kUserIORecordLength, '\0');
    for (const std::string& site : home_sites) {
      std::string record(kUserIORecordLength, '\0');
      record.replace(UserIORecord::kHomeSiteId, site.size(), site);
      file += record;
    }
    Write("User.IO", file);
  }

  // A 186-byte message to `recipient`, every uninterpreted byte `fill`.
  static std::string Message(int recipient, char fill) {
    std::string record(kMessageRecordLength, fill);
    record.replace(MessageRecord::kRecipientUser, 2, I16Bytes(recipient));
    return record;
  }

  // `record` as the node's split leaves it: MsgText2 cleared.
  static std::string Cleared(std::string record) {
    record.replace(MessageRecord::kMsgText2, MessageRecord::kMsgText2Width,
                   MessageRecord::kMsgText2Width, '\0');
    return record;
  }
};

}  // namespace kavro::testing

#endif  // KAVRO_TESTS_STAGE_TESTUTIL_H_
