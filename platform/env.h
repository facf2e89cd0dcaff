// The system calls that change files.
//
// Every write of file contents, file creation, truncation, rename, unlink and
// directory change of the programs and of the outside commands goes through
// here, as LevelDB's file operations go through its Env: a test can then make
// the disk fill up, or the whole run die, at a chosen change. The plan comes
// from the environment, so it reaches every process of a run (a stage, the
// command interpreter it starts, the commands, the second stage):
//
//   KAVRO_FAULT=full:N    from the Nth change on, every write of contents and
//                         every new directory fails with ENOSPC, as on a full
//                         disk; renames, unlinks and truncations still work
//   KAVRO_FAULT=kill:N    right before the Nth change the process group is
//                         killed with SIGKILL, as `kill -9 -PGID` would
//   KAVRO_FAULT_COUNTER   a file that holds how many changes the run has made
//                         so far; the processes of a run take turns (each
//                         waits for the one it started), so they share it
//                         without a lock
//
// Without KAVRO_FAULT nothing is counted and each call is the system call.
//
// A change that the disk refuses (no space, a quota, an I/O error, a
// read-only file system) spoils the run in progress: every marker file
// KAVRO.TMP\JOURNAL\*.OK under the current directory goes. Markers need no
// space to remove, so a run that lost a write, in any of its processes, can
// tell before it commits what it did (outside/README.md).
#ifndef KAVRO_PLATFORM_ENV_H_
#define KAVRO_PLATFORM_ENV_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kavro::env {

// The system calls, with their results and errno.
ssize_t Write(int fd, const void* buffer, size_t length);
ssize_t PWrite(int fd, const void* buffer, size_t length, off_t offset);
// open(2); counted as a change when it may create or empty a file.
int Open(const char* path, int flags, mode_t mode);
int MakeTemporary(char* name_template, int flags);  // mkostemp(3)
int Truncate(int fd, off_t length);
int TruncatePath(const char* path, off_t length);
int Rename(const char* from, const char* to);
// renameat2(2) with RENAME_NOREPLACE: fails with EEXIST when `to` is taken.
int RenameNoReplace(const char* from, const char* to);
int Unlink(const char* path);
int Link(const char* from, const char* to);  // link(2)
int MakeDirectory(const char* path, mode_t mode);
int RemoveDirectory(const char* path);
// Copies `length` bytes from the position of `in` to that of `out`
// (copy_file_range(2), with a plain read and write where that is refused).
ssize_t CopyRange(int in, int out, size_t length);

// Writes all of `length` bytes (retrying short writes); false on a failure.
bool WriteAll(int fd, const void* buffer, size_t length);

// Forces a file's contents (by descriptor, or several files by name), or a
// directory's entries, to the disk: what a commit names is then there after
// a power cut. Of several files, the writing of all is started before the
// first is waited for, so the disk takes them together.
int SyncData(int fd);
int SyncFilesData(const std::vector<std::string>& paths);
int SyncDirectory(const std::string& path);

// The directory of the run markers and their ending (see above).
constexpr const char* kMarkerDirectory = "KAVRO.TMP\\JOURNAL";
constexpr const char* kMarkerSuffix = ".OK";

// For tests in one process: the plan as KAVRO_FAULT would give it, counted
// in memory. `kind` is "full", "kill" or "" (none).
void SetFaultPlanForTesting(const std::string& kind, int64_t at);
// How many changes this process has counted so far (tests).
int64_t ChangesCountedForTesting();

}  // namespace kavro::env

#endif  // KAVRO_PLATFORM_ENV_H_
