// A change to several files at once that a killed run cannot leave half
// done: a redo journal.
//
//   1. Every new file is first written whole under a temporary name.
//   2. The steps that put them in place are written to the journal file
//      (under a temporary name, then renamed: it appears whole or not at all).
//   3. The steps are carried out, in order.
//   4. The journal file is removed.
//
// Each step may be carried out again without harm, so a command that finds
// a journal left behind (Replay) carries out all of its steps again and
// removes it: the change is then done, whatever moment the run died at.
// Before the journal exists the old files stand untouched.
//
// The journal file: text, one step per line, each line ended by LF:
//   R <from> TAB <to>   rename `from` over `to`, when `from` still exists
//   L <from> TAB <to>   make `to` a second name of `from`, replacing `to`,
//                       when `from` exists
//   D <path>            delete the file `path`, when it exists
//   T <path>            remove the directory `path` with everything in it
// Paths are host paths (relative ones to the current directory) and hold no
// TAB and no line end.
#ifndef KAVRO_OUTSIDE_JOURNAL_H_
#define KAVRO_OUTSIDE_JOURNAL_H_

#include <string>
#include <vector>

namespace kavro {

class JournaledChange {
 public:
  struct Step {
    char kind = 0;
    std::string first;
    std::string second;  // R and L only
  };

  void Rename(const std::string& from, const std::string& to);
  void Link(const std::string& from, const std::string& to);
  void Delete(const std::string& path);
  void RemoveTree(const std::string& path);
  bool empty() const { return steps_.empty(); }

  // Writes the journal to `journal_path`, carries the steps out and removes
  // it. False when the journal could not be written (nothing has changed
  // then) or a path cannot be written down. True once the journal stands:
  // the change is then made, and what a failing step left undone is
  // finished by the next ReplayJournal; the files it names must stay.
  bool Commit(const std::string& journal_path) const;

 private:
  std::vector<Step> steps_;
};

// Finishes the change of a journal left at `journal_path`, if there is one.
// True when there was one. The journal stays while a step still fails.
bool ReplayJournal(const std::string& journal_path);

// Removes a directory tree through the change layer; true when it is gone.
bool RemoveHostTree(const std::string& path);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_JOURNAL_H_
