// Finding an outside command as DOS did: a name with a directory part is
// looked for there only; a bare name in the current directory, then in
// each PATH directory, then beside the interpreter itself. A name without
// an extension tries .COM, .EXE and .BAT and then the bare name, in each
// directory before the next. Names match case-blind; only executable
// regular files count. Within one directory a name spelled as written or
// in upper case is taken before any other spelling.
#ifndef KAVRO_OUTSIDE_PROGRAM_SEARCH_H_
#define KAVRO_OUTSIDE_PROGRAM_SEARCH_H_

#include <string>
#include <string_view>

namespace kavro {

// The host path of the program `word` names, or "" when none is found.
std::string FindProgram(std::string_view word);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_PROGRAM_SEARCH_H_
