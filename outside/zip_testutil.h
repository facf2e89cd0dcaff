// Test helpers for archives: make one with any member names (hostile ones
// included) and read one back, both straight through libzip.
#ifndef KAVRO_OUTSIDE_ZIP_TESTUTIL_H_
#define KAVRO_OUTSIDE_ZIP_TESTUTIL_H_

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kavro::testing {

using MemberList = std::vector<std::pair<std::string, std::string>>;  // name, bytes

// Writes an archive holding `members` under exactly the names given.
void MakeZip(const std::string& host_path, const MemberList& members);

// Every member of an archive: name -> bytes; empty when it cannot be read.
std::map<std::string, std::string> ReadZip(const std::string& host_path);

}  // namespace kavro::testing

#endif  // KAVRO_OUTSIDE_ZIP_TESTUTIL_H_
