// Builds the workspace's nine handwriting fonts from their stroke skeletons:
//
//   build_fonts <skeleton folder> <output folder> [--report]
//
// For each of the three families: every glyph is drawn from its skeleton
// (accented letters from their base letter and mark), stroked with a round
// pen and united into polygons; the clean cut writes them as they are, the
// Sketch and Rough cuts move every point off its course with a seeded
// generator. The same skeletons always give the same bytes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "font_set.h"
#include "outline.h"
#include "skeleton.h"
#include "truetype.h"

namespace fs = std::filesystem;
using namespace fonts;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::path partial = path;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + partial.string());
  }
  fs::rename(partial, path);
}

FamilySkeleton loadSkeleton(const fs::path& folder, const std::string& name, int depth = 0) {
  if (depth > 4) throw std::runtime_error(name + ": skeleton files inherit each other in a circle");
  SkeletonLoader load = [&](const std::string& other) { return loadSkeleton(folder, other, depth + 1); };
  return parseSkeleton(readFile(folder / name), name, load);
}

// The mean distance (horizontal plus vertical) between the points of a cut
// and those of the clean cut, over contours that kept their number of
// points (each matched with the clean contour nearest to it).
struct Drift {
  double sum = 0;
  long points = 0;
  static double distance(const Contour& a, const Contour& b) {
    // The cut's contour may start elsewhere: take the best rotation.
    double best = -1;
    for (std::size_t shift = 0; shift < b.size(); ++shift) {
      double total = 0;
      for (std::size_t i = 0; i < a.size(); ++i) {
        const IntPoint& q = b[(i + shift) % b.size()];
        total += std::abs(a[i].x - q.x) + std::abs(a[i].y - q.y);
      }
      if (best < 0 || total < best) best = total;
    }
    return best;
  }
  void add(const Outline& clean, const Outline& cut) {
    for (const Contour& b : cut) {
      double best = -1;
      for (const Contour& a : clean) {
        if (a.size() != b.size()) continue;
        double d = distance(a, b);
        if (best < 0 || d < best) best = d;
      }
      if (best < 0) continue;
      sum += best;
      points += long(b.size());
    }
  }
  double mean() const { return points ? sum / double(points) : 0; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::string(argv[3]) != "--report")) {
    std::cerr << "usage: build_fonts <skeleton folder> <output folder> [--report]\n";
    return 2;
  }
  const fs::path skeletons = argv[1];
  const fs::path out = argv[2];
  const bool report = argc == 4;
  auto started = std::chrono::steady_clock::now();
  try {
    fs::create_directories(out);
    const std::vector<AccentedLetter> accented = parseAccented(readFile(skeletons / "accented.txt"), "accented.txt");
    const std::vector<char32_t> order = glyphOrder(accented);
    for (const FamilyInfo& family : families()) {
      FamilySkeleton skeleton = loadSkeleton(skeletons, family.skeleton);
      std::vector<DrawnGlyph> drawn = drawGlyphs(skeleton, family, order, accented);
      std::vector<Outline> clean;
      for (const DrawnGlyph& g : drawn) clean.push_back(strokeOutline(g.strokes, skeleton.pen));
      for (std::size_t cut = 0; cut < std::size(kCuts); ++cut) {
        std::vector<FontGlyph> glyphs;
        Drift drift;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
          FontGlyph g;
          g.name = drawn[i].name;
          g.advance = drawn[i].advance;
          g.outline = cut == 0 ? clean[i] : cutOutline(clean[i], kCuts[cut], family, i);
          if (int(g.outline.size()) > family.maxContours)
            throw std::runtime_error(family.name + kCuts[cut].suffix + ": glyph " + g.name + " has " + std::to_string(g.outline.size()) +
                                     " contours, more than " + std::to_string(family.maxContours));
          if (g.outline.empty() && !drawn[i].strokes.empty()) throw std::runtime_error(family.name + ": glyph " + g.name + " came out empty");
          if (cut > 0) drift.add(clean[i], g.outline);
          glyphs.push_back(std::move(g));
        }
        const std::string name = family.name + kCuts[cut].suffix;
        std::vector<std::uint8_t> bytes = writeTrueType(glyphs, characterMap(order), fontNames(family, kCuts[cut]), fontMetrics(family));
        fs::path file = out / fontFileName(name);
        writeFile(file, bytes);
        if (report) {
          std::printf("%-34s %6zu bytes", file.filename().string().c_str(), bytes.size());
          if (cut > 0) std::printf("  points moved %.1f units on average", drift.mean());
          std::printf("\n");
        }
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "build_fonts: " << e.what() << "\n";
    return 1;
  }
  if (report) {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("built in %.2f s\n", seconds);
  }
  return 0;
}
