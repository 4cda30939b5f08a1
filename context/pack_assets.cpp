// Build step: turns the built page (dist/) into the program's asset table.
// Every file becomes one Brotli stream (window 22 bits) under its key; the
// streams go into one blob that the generated source embeds, and the
// 32-pixel icon is decoded into RGBA pixels for the window.
//
//   pack_assets <page folder> <icon.png> <out.cpp> <out.bin>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <brotli/encode.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace fs = std::filesystem;

namespace {

struct File {
  std::string key;
  fs::path path;
  std::vector<std::uint8_t> compressed;
};

std::vector<std::uint8_t> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 1024;
  std::vector<std::uint8_t> out(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, 22, BROTLI_MODE_GENERIC, bytes.size(), bytes.data(), &size, out.data())) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

// A C++ string literal holding `text` byte for byte.
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::vector<std::uint8_t> icon_rgba(const fs::path& png) {
  GError* error = nullptr;
  GdkPixbuf* loaded = gdk_pixbuf_new_from_file(png.c_str(), &error);
  if (loaded == nullptr) {
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error("cannot read the icon " + png.string() + ": " + message);
  }
  GdkPixbuf* sized = gdk_pixbuf_scale_simple(loaded, 32, 32, GDK_INTERP_BILINEAR);
  g_object_unref(loaded);
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(sized, FALSE, 0, 0, 0);
  g_object_unref(sized);
  std::vector<std::uint8_t> out;
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
  for (int y = 0; y < 32; ++y) out.insert(out.end(), pixels + y * stride, pixels + y * stride + 32 * 4);
  g_object_unref(rgba);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: pack_assets <page folder> <icon.png> <out.cpp> <out.bin>\n";
    return 2;
  }
  try {
    const fs::path root = fs::canonical(argv[1]);
    std::vector<File> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::string key;
      for (const auto& part : fs::relative(entry.path(), root)) key += "/" + part.string();
      files.push_back({key, entry.path(), {}});
    }
    if (files.empty()) throw std::runtime_error(root.string() + " holds no files: build the page first");
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });

    std::atomic<std::size_t> next{0};
    std::vector<std::string> failures(files.size());
    auto work = [&] {
      for (std::size_t i; (i = next++) < files.size();) {
        try {
          files[i].compressed = compress(read_all(files[i].path));
        } catch (const std::exception& e) {
          failures[i] = e.what();
        }
      }
    };
    std::vector<std::thread> workers;
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    for (unsigned i = 0; i < count; ++i) workers.emplace_back(work);
    for (auto& w : workers) w.join();
    for (const auto& f : failures) {
      if (!f.empty()) throw std::runtime_error(f);
    }

    const fs::path bin = fs::absolute(argv[4]);
    std::ofstream blob(bin, std::ios::binary | std::ios::trunc);
    std::ofstream cpp(argv[3], std::ios::trunc);
    cpp << "// Made by pack_assets from the built page; do not edit.\n"
           "#include <cstdint>\n#include \"app_context.h\"\n#include \"asset_table.h\"\n\n"
           "asm(\".section .rodata.qs_assets,\\\"a\\\"\\n.balign 16\\n.globl qs_asset_blob\\nqs_asset_blob:\\n.incbin "
        << "\\\"" << bin.string() << "\\\"\\n.byte 0\\n.previous\\n\");\n"
        << "extern \"C\" const std::uint8_t qs_asset_blob[];\n\n"
           "namespace qs::context {\nnamespace {\nconst AssetEntry kEntries[] = {\n";
    std::size_t offset = 0, plain = 0;
    for (const File& f : files) {
      blob.write(reinterpret_cast<const char*>(f.compressed.data()), static_cast<std::streamsize>(f.compressed.size()));
      cpp << "    {" << literal(f.key) << ", {qs_asset_blob + " << offset << ", " << f.compressed.size() << "}},\n";
      offset += f.compressed.size();
      plain += fs::file_size(f.path);
    }
    cpp << "};\n";
    std::vector<std::uint8_t> icon = icon_rgba(argv[2]);
    cpp << "const std::uint8_t kIcon[] = {";
    for (std::size_t i = 0; i < icon.size(); ++i) cpp << (i % 24 == 0 ? "\n    " : "") << int(icon[i]) << ",";
    cpp << "\n};\n}  // namespace\n\n"
           "const AssetTable& builtin_assets() {\n  static const AssetTable table{kEntries};\n  return table;\n}\n\n"
           "WindowIcon builtin_window_icon() { return {kWindowIconSize, kWindowIconSize, kIcon}; }\n\n"
           "}  // namespace qs::context\n";
    if (!blob || !cpp) throw std::runtime_error("cannot write the asset table");
    std::cout << "pack_assets: " << files.size() << " files, " << plain << " bytes, " << offset << " compressed\n";
  } catch (const std::exception& e) {
    std::cerr << "pack_assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
