// The desktop program's configuration, fixed when it is built: who it is,
// its one window, what its page may ask of it and the files it serves.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "asset_table.h"

namespace qs::context {

struct Version {
  unsigned major = 0, minor = 0, patch = 0;
  friend bool operator==(const Version&, const Version&) = default;
};

// "1.0.0" → {1, 0, 0}; throws std::invalid_argument on any other form.
Version parse_version(std::string_view text);

struct Identity {
  std::string_view product_name = "Quilora Sketch";
  Version version;
  // Stays the same in every version: a later start finds the running one
  // through it, and the page's stored data lies in a folder named after it.
  std::string_view identifier = "com.hollowquay.quilorasketch";
};

struct PackageInfo {
  std::string_view authors = "Hollowquay";
  std::string_view description = "Quilora Sketch \u2014 a free browser-based drawing tool by Hollowquay.";
  std::string_view package_name = "quilora-sketch";
};

enum class WindowTheme { kSystem, kDark, kLight };

// The window "main"; sizes in logical pixels. The settings not listed are
// the shell's defaults.
struct MainWindowConfig {
  std::string_view label = "main";
  bool create = true;
  std::string_view url = "index.html";
  std::string_view title = "Quilora Sketch";
  double width = 1440, height = 900;
  double min_width = 900, min_height = 600;
  bool center = true;
  WindowTheme theme = WindowTheme::kDark;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, visible = true, focus = true;
  bool fullscreen = false, maximized = false;
  bool drag_drop_enabled = true;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
};

inline constexpr int kWindowIconSize = 32;

// 32 × 32 pixels, 8-bit RGBA, rows top to bottom.
struct WindowIcon {
  int width = kWindowIconSize, height = kWindowIconSize;
  std::span<const std::uint8_t> rgba;
};

struct AppContext {
  Identity identity;
  std::array<MainWindowConfig, 1> windows;
  const AssetTable* assets = nullptr;
  WindowIcon icon;
  PackageInfo package;
};

// Built once per process, before the window exists.
AppContext build_context(const AssetTable& assets);

// The program's icon, made from the page's 32-pixel icon when it is built.
WindowIcon builtin_window_icon();

}  // namespace qs::context
