// KAVRO.NFO, the site settings: 31 text items, of which items 1 to 12 are
// kept and items 1 (SiteId), 2 (FirstDayFlag) and 10 (TransferDir) are used.
#ifndef KAVRO_GAMEDATA_NET_CONFIG_H_
#define KAVRO_GAMEDATA_NET_CONFIG_H_

#include <array>
#include <string>
#include <string_view>

namespace kavro {

constexpr int kNetConfigItemCount = 31;
constexpr int kNetConfigKeptItems = 12;
constexpr int kSiteIdItem = 1;
constexpr int kFirstDayFlagItem = 2;
constexpr int kTransferDirItem = 10;
constexpr int kNetConfigChannel = 20;
constexpr std::string_view kNetConfigFileName = "KAVRO.NFO";

struct NetConfig {
  std::array<std::string, kNetConfigKeptItems> items;  // items 1..12, empty until read

  std::string& Item(int number) { return items[number - 1]; }
  const std::string& Item(int number) const { return items[number - 1]; }
  const std::string& SiteId() const { return Item(kSiteIdItem); }
  const std::string& FirstDayFlag() const { return Item(kFirstDayFlagItem); }
  const std::string& TransferDir() const { return Item(kTransferDirItem); }
};
NetConfig& Settings();  // held in LibraryState (library_state.h)

// Fills Settings() from KAVRO.NFO on channel 20. Failures (53 for a missing
// file, 62 for fewer than 31 items) go to the caller's rules; items read
// before a failure stay stored.
void ReadNetConfig();

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_NET_CONFIG_H_
