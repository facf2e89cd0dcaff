// The interpreter's other file commands, each given the text after its word:
//   DEL name|pattern|directory   deletes files only; a directory means every
//                                file in it; "File not found" when none match
//   REN source newname           source found case-blind; the new name stays
//                                in the source's directory and must be free
//   MD dir / RD dir              RD removes an empty directory only
// Each returns 0 when it did its work.
#ifndef KAVRO_OUTSIDE_FILE_COMMANDS_H_
#define KAVRO_OUTSIDE_FILE_COMMANDS_H_

#include <string_view>

namespace kavro {

int RunDel(std::string_view arguments);
int RunRen(std::string_view arguments);
int RunMd(std::string_view arguments);
int RunRd(std::string_view arguments);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_FILE_COMMANDS_H_
