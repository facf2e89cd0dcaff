#include "platform/site_id.h"

#include <gtest/gtest.h>

#include <string>

namespace kavro {
namespace {

TEST(SiteIdTest, OnlyPlainExtensionsAreTaken) {
  for (std::string site : {"B00", "N01", "a", "X9", "_-~", "$#@"}) {
    EXPECT_TRUE(IsPlainSiteId(site)) << site;
  }
  for (std::string site :
       {std::string(""), std::string("ABCD"), std::string("N 1"), std::string(" N1"),
        std::string("N1 "), std::string("N\0" "1", 3), std::string(3, '\0'), std::string(".."),
        std::string("A.B"), std::string("A\\B"), std::string("A/B"), std::string("A|B"),
        std::string(">X"), std::string("<X"), std::string("*"), std::string("?"),
        std::string("C:"), std::string("%P%"), std::string("A&B"), std::string("A;B"),
        std::string("A\tB"), std::string("\xe9")}) {
    EXPECT_FALSE(IsPlainSiteId(site)) << site;
  }
}

}  // namespace
}  // namespace kavro
