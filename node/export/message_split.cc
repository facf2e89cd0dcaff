#include "node/export/message_split.h"

#include <cstdint>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/number_text.h"
#include "lib/gamedata/records.h"
#include "node/export/exchange_files.h"

namespace kavro {

namespace {
constexpr float kListEndNumber = -1;
}  // namespace

void IsLocalUser(float user_number, float& result) {
  StepScope scope(kUserListOpenStep);
  float flag = 0;
  CloseFile(kUserListChannel);
  OpenFile(kUserOldFileName, kUserListChannel, FileMode::kInput);
  Step(kUserListReadStep);
  for (;;) {
    float listed = 0;
    if (!ReadNumber(kUserListChannel, listed)) break;
    if (listed == kListEndNumber) break;
    if (listed == user_number) flag = 1;
  }
  Step(kUserListResultStep);
  result = flag;
}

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
  for (float index = 1; index <= limit; index += 1) {
    const int64_t record = RoundToRecordNumber(index);
    GetRecord(kMessageInChannel, record, message.data(), MessageRecord::kLength);
    for (size_t i = 0; i < MessageRecord::kMsgText2Width; ++i) {
      message.SetU8(MessageRecord::kMsgText2 + i, 0);
    }
    float local = 0;
    IsLocalUser(static_cast<float>(message.I16(MessageRecord::kRecipientUser)), local);
    PutRecord(local == 1 ? kLocalChannel : kOutgoingChannel, record, message.data(),
              MessageRecord::kLength);
  }
}

}  // namespace kavro
