// The maker's component list, which "NYX SETUP" in a prerequisite stands
// for, is an address the updater accepts: https, on the maker's site.
#include "maker_site.h"

#include <gtest/gtest.h>

#include <string>

#include "update/web_address.h"

namespace nyx::update {
namespace {

TEST(MakerSite, TheMakersComponentListIsAnHttpsAddressOnItsSite) {
  const std::string list = kMakerComponentList;
  EXPECT_EQ(list, std::string(kMakerWebSite) + "/reqlinks2.dat");
  const auto address = ParseWebAddress(list);
  ASSERT_TRUE(address.has_value());
  EXPECT_TRUE(address->secure);
}

}  // namespace
}  // namespace nyx::update
