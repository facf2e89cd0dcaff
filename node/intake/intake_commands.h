// The command lines of the node's third stage.
#ifndef KAVRO_NODE_INTAKE_INTAKE_COMMANDS_H_
#define KAVRO_NODE_INTAKE_INTAKE_COMMANDS_H_

#include <string>
#include <string_view>

namespace kavro::nodeup3 {

// "UNCOMP-s ZIP " followed directly by the transfer directory. The unpacker
// always leaves ZMSMF.HUB: the messages the reply brings for this site
// (empty when there is no reply).
inline std::string UnpackReplyCommandLine(std::string_view transfer_dir) {
  return "UNCOMP-s ZIP " + std::string(transfer_dir);
}

// The reply's messages first, then the node's own, byte for byte; the join
// becomes the message file.
inline constexpr std::string_view kRebuildMessagesCommands[] = {
    "echo Y |COpy ZMSMF.HUB /B + zmsmf.dat zmsmf.old >NUL",
    "if exist ZMSMF.DAT del ZMSMF.DAT",
    "ren zmsmf.old zmsmf.dat",
};

// One byte copy per main game file, in this order: the baselines of the
// next exchange.
inline constexpr std::string_view kBaselineCommands[] = {
    "echo Y | copy ZMCORP.DAT /B ZMCORP.RLL", "echo Y | copy ZMUSER.DAT /B ZMUSER.RLL",
    "echo Y | copy ZMSHIP.DAT /B ZMSHIP.RLL", "echo Y | copy ZMSECT.DAT /B ZMSECT.RLL",
    "echo Y | copy ZMPORT.DAT /B ZMPORT.RLL", "echo Y | copy ZMPLAN.DAT /B ZMPLAN.RLL",
};

}  // namespace kavro::nodeup3

#endif  // KAVRO_NODE_INTAKE_INTAKE_COMMANDS_H_
