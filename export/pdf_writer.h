// PDF files of page-sized pictures: one picture drawn over the whole of
// each page. The page gives each picture's samples, already compressed with
// DEFLATE (zlib) or raw; the writer lays out the document objects.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct PdfImage {
  int width = 0;   // pixels
  int height = 0;
  int components = 3;  // 3: RGB, 1: grey; 8 bits each
  std::string colour;  // the colour samples, row by row
  std::string alpha;   // the alpha samples (one byte each), empty for an opaque picture
  bool deflated = true;  // samples are a zlib stream; false: raw bytes
};

struct PdfPage {
  double width = 0;   // points
  double height = 0;
  PdfImage image;
};

struct PdfResult {
  std::string bytes;
  std::string error;  // the sentence shown to the user; empty on success
};

inline constexpr size_t kMaxPdfBytes = size_t{1} << 30;
inline constexpr std::string_view kPdfTooLarge = "This PDF would be too large to make.";
inline constexpr std::string_view kPdfNothing = "There is nothing to put in this PDF.";
inline constexpr std::string_view kPdfBadPicture = "Could not create this output.";

// The document; its information names the writer and gives the creation
// and modification time `nowMs` (epoch milliseconds, written in UTC).
PdfResult buildImagePdf(const std::vector<PdfPage>& pages, double nowMs);

// "D:YYYYMMDDHHmmSSZ" of an epoch-millisecond time.
std::string pdfDate(double epochMs);

}  // namespace qs
