// The workspace's files, compiled into the program: one Brotli stream per
// file under its key ("/index.html", "/assets/app-….js"), looked up by exact
// comparison and decompressed on every request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qs::context {

struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> compressed;
};

class AssetTable {
 public:
  // `entries` must be sorted by key (byte order) and outlive the table.
  explicit AssetTable(std::span<const AssetEntry> entries) : entries_(entries) {}

  // The compressed stream stored under `key`, or nothing.
  std::optional<std::span<const std::uint8_t>> find(std::string_view key) const;
  // The file's bytes, or nothing when the key is absent or its stream does
  // not decompress.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  std::span<const AssetEntry> entries_;
};

// Decompresses one whole Brotli stream; nothing when it is damaged,
// truncated or followed by further bytes.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stream);

// The table compiled into the program from the built page.
const AssetTable& builtin_assets();

}  // namespace qs::context
