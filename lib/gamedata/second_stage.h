// What every second stage reads before it walks the message file.
#ifndef KAVRO_GAMEDATA_SECOND_STAGE_H_
#define KAVRO_GAMEDATA_SECOND_STAGE_H_

namespace kavro {

// ReadGameConfig, close all, ReadNetConfig, close all, CountMessageRecords.
// The two readers report under `library_step`, the step of the nearest
// numbered statement before the library in the calling program's text.
void ReadCountsSettingsAndMessageCount(int library_step);

// The same, then WriteUserOld under `library_step`; every file closed.
void ReadCountsSettingsAndUsers(int library_step);

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_SECOND_STAGE_H_
