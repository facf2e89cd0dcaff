// The file layer: numbered channels 1..255 and the five file modes.
//
//   mode          missing file     existing file
//   kInput        fails, code 53   read from the start
//   kOutput       created          emptied
//   kAppend       created          written at the end (or at a Ctrl-Z within
//                                  the last 128 bytes)
//   kRandom       created, empty   never shortened; whole records by number
//   kBinary       created, empty   never shortened; runs of bytes, position from 1
//
// Text files end at their physical end or at their first Ctrl-Z. Lines end
// with CR LF; the layer never writes a Ctrl-Z. Records are numbered from 1;
// bytes beyond the end of the file read as zero bytes without a failure.
//
// Every operation that fails calls Raise(code) (failure.h). When a rule skips
// the failing statement, the operation returns false and has no effect: a
// target passed by reference keeps its value.
//
// Inside, descriptors are kept open across Close/Open of the same file and
// name lookups are cached, so reopening a record file for every record costs
// no look at the disk; a file read record by record is read through a view of
// the page cache (file_view.h), and text input a window at a time. Written
// bytes wait in memory, a run per file (write_behind.h), and reach the disk
// before anything reads them, when every file is closed (CloseAllFiles, as
// the programs do between steps, and the end of a run), before an outside
// command (FlushFiles), when the caches are forgotten, and on a fatal
// signal; closing one channel leaves them waiting while the file stays
// cached. The bytes on disk are then those of the old layer, and a write the
// disk refuses fails with the old code, raised where the bytes reach the
// disk but under the step in force when they were written. Text output over
// an existing file cuts off the old rest when the channel closes (or anything
// looks at the file first) rather than at the opening. The caches, the
// lengths this layer made included, are trusted without another look at the
// disk: a file that another program deletes or replaces (an outside
// command) is seen afresh only after ForgetFileCaches, which RunCommandLine
// calls.
#ifndef KAVRO_GAMEDATA_FILES_H_
#define KAVRO_GAMEDATA_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavro {

enum class FileMode { kInput, kOutput, kAppend, kRandom, kBinary };

constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 255;
constexpr int kDefaultRecordLength = 128;
constexpr char kCtrlZ = 26;
constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr int kAppendCtrlZWindow = 128;  // append starts at a Ctrl-Z this close to the end

// Open: code 55 when the channel is in use, 52 for a channel outside 1..255
// or an empty name, 76 when the directory does not exist, 5 for a record
// length of 0 or below, 53 for a missing file in kInput.
bool OpenFile(std::string_view dos_name, int channel, FileMode mode,
              int record_length = kDefaultRecordLength);
// Closing a channel on which nothing is open does nothing.
void CloseFile(int channel);
void CloseAllFiles();
bool ChannelIsOpen(int channel);

// Text reading (kInput). Code 62 when nothing is left or on an output/append
// channel, 54 on a record/byte channel, 52 on a closed channel.
bool ReadItem(int channel, std::string& target);  // a text item
bool ReadNumber(int channel, float& target);      // a number item into a float32
bool ReadNumber(int channel, double& target);     // a number item into a float64
bool ReadLine(int channel, std::string& target);  // a whole line
// True when nothing is left to read on a text-input channel (EOF).
bool AtEndOfFile(int channel);

// Text writing (kOutput, kAppend). Code 54 on an input channel, 52 on a closed one.
bool WriteText(int channel, std::string_view text, bool line_end = true);
bool WriteNumber(int channel, float value, bool line_end = true);  // as a number item

// Records (kRandom; kBinary treats the record length as 1). Code 63 for a
// record number of 0 or below, 54 on a text channel, 59 when the buffer is
// longer than the record length. A short read fills with zero bytes.
bool GetRecord(int channel, int64_t record_number, void* buffer, size_t length);
bool PutRecord(int channel, int64_t record_number, const void* buffer, size_t length);

// Bytes (kBinary). A read at the end returns fewer bytes, without failing.
bool ReadBytes(int channel, size_t count, std::string& out);
bool WriteBytes(int channel, std::string_view bytes);  // at the current position
bool SetPosition(int channel, int64_t position);       // byte position from 1
int64_t FileLength(int channel);                       // LOF; 0 on a closed channel

// Deletes every file that a name or pattern (with ? and *) matches. Code 53
// when nothing matches, 75 when a matching file may not be deleted.
bool DeleteFiles(std::string_view dos_pattern);

// Forgets every cached descriptor and name (after an outside command changed
// the disk). Open channels stay open.
void ForgetFileCaches();

// Makes the disk hold exactly what the program has written so far, for
// another program to look at (before an outside command runs). CloseAllFiles
// does the same.
void FlushFiles();

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_FILES_H_
