#include "lib/gamedata/message_split.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/number_text.h"
#include "lib/gamedata/records.h"
#include "lib/gamedata/exchange_files.h"

namespace kavro {

namespace {

constexpr float kListEndNumber = -1;

// The numbers USER.OLD lists before its "-1" line, sorted; channel 4 stays
// open. Reading fails under the user list's steps.
std::vector<float> ReadLocalUsers() {
  StepScope scope(kUserListOpenStep);
  std::vector<float> users;
  CloseFile(kUserListChannel);
  OpenFile(kUserOldFileName, kUserListChannel, FileMode::kInput);
  Step(kUserListReadStep);
  for (;;) {
    float listed = 0;
    if (!ReadNumber(kUserListChannel, listed)) break;
    if (listed == kListEndNumber) break;
    users.push_back(listed);
  }
  Step(kUserListResultStep);
  std::sort(users.begin(), users.end());
  return users;
}

bool Listed(const std::vector<float>& users, float user_number) {
  return std::binary_search(users.begin(), users.end(), user_number);
}

}  // namespace

void OpenSplitFiles() {
  for (std::string_view name : {kOutgoingMessagesFileName, kLocalMessagesFileName}) {
    OpenFile(name, kOutgoingChannel, FileMode::kOutput);
    CloseFile(kOutgoingChannel);
  }
  OpenFile(kMessageFileName, kMessageInChannel, FileMode::kRandom, kMessageRecordLength);
  OpenFile(kOutgoingMessagesFileName, kOutgoingChannel, FileMode::kRandom,
           kMessageRecordLength);
  OpenFile(kLocalMessagesFileName, kLocalChannel, FileMode::kRandom, kMessageRecordLength);
}

void SplitMessages(float limit) {
  MessageRecord message;
  // USER.OLD does not change while the split runs: it is read at the first
  // message (failing there as a read per message would) and kept, so that
  // the split costs messages plus users rather than their product.
  std::optional<std::vector<float>> local_users;
  for (float index = 1; index <= limit; index += 1) {
    const int64_t record = RoundToRecordNumber(index);
    GetRecord(kMessageInChannel, record, message.data(), MessageRecord::kLength);
    for (size_t i = 0; i < MessageRecord::kMsgText2Width; ++i) {
      message.SetU8(MessageRecord::kMsgText2 + i, 0);
    }
    if (!local_users) local_users = ReadLocalUsers();
    const bool local =
        Listed(*local_users, static_cast<float>(message.I16(MessageRecord::kRecipientUser)));
    PutRecord(local ? kLocalChannel : kOutgoingChannel, record, message.data(),
              MessageRecord::kLength);
  }
}

}  // namespace kavro
