// The node's message split: every message of ZMSMF.DAT goes, under its own
// record number, either into ZMSMF.in (its recipient is a local user, listed
// in USER.OLD) or into ZMSMF.OUT (for the hub to route).
#ifndef KAVRO_GAMEDATA_MESSAGE_SPLIT_H_
#define KAVRO_GAMEDATA_MESSAGE_SPLIT_H_

namespace kavro {

constexpr int kMessageInChannel = 1;   // ZMSMF.DAT
constexpr int kOutgoingChannel = 2;    // ZMSMF.OUT
constexpr int kLocalChannel = 3;       // ZMSMF.in
constexpr int kUserListChannel = 4;    // USER.OLD

// Step numbers the split's procedures report under.
constexpr int kUserListOpenStep = 11;
constexpr int kUserListReadStep = 20;
constexpr int kUserListResultStep = 21;

// Empties ZMSMF.OUT and ZMSMF.in, then opens ZMSMF.DAT, ZMSMF.OUT and
// ZMSMF.in on channels 1 to 3. Emptying first keeps a message from
// travelling twice: a record this run does not write would otherwise keep
// what an earlier exchange left there.
void OpenSplitFiles();

// Routes messages 1 to `limit` (every whole record of ZMSMF.DAT is a
// message): MsgText2 cleared, written back under its own record number.
// A message is local when its recipient stands in USER.OLD before its "-1"
// line; USER.OLD is read once, at the first message, and kept for the others.
void SplitMessages(float limit);

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_MESSAGE_SPLIT_H_
