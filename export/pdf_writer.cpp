/*
 * Builds a PDF in memory in which each page is one picture stretched over the whole page. All
 * pages are checked before the first byte is written, so a refused request returns an error and no
 * bytes. Objects are then appended to one string while their byte offsets are noted, and the
 * closing cross-reference table is made from those offsets. Object numbers follow from the page
 * index, which lets an object refer to one that comes later.
 */
#include "export/pdf_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "export/xml_text.h"

namespace qs {

namespace {

// Year, month and day of a count of days since 1970-01-01 (proleptic
// Gregorian calendar).
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  // Counts from 1 March of year 0, so that a leap day falls at the end of the counted year. Day 0
  // becomes 719468, which comes out as year 1969, month index 10, and is then turned into 1
  // January 1970.
  z += 719468;
  // Integer division truncates towards zero; the shift makes it round down for negative counts,
  // keeping doe within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month index with March as 0; five months from March span 153 days.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February were counted with the year that began the March before.
  if (m <= 2) ++y;
}

std::string offsetText(size_t offset) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%010zu", offset);
  return buf;
}

}  // namespace

std::string pdfDate(double epochMs) {
  if (!std::isfinite(epochMs)) epochMs = 0;
  const auto seconds = static_cast<int64_t>(std::floor(epochMs / 1000));
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // The remainder takes the sign of the dividend. For -1 ms, seconds is -1 and days 0; borrowing a
  // day gives 23:59:59 on 31 December 1969.
  if (rest < 0) rest += 86400, --days;
  int64_t y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  char buf[40];
  std::snprintf(buf, sizeof buf, "D:%04lld%02u%02u%02lld%02lld%02lldZ", static_cast<long long>(y), m, d,
                static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60));
  return buf;
}

PdfResult buildImagePdf(const std::vector<PdfPage>& pages, double nowMs) {
  PdfResult result;
  if (pages.empty()) {
    result.error = std::string(kPdfNothing);
    return result;
  }
  size_t total = 0;
  for (const PdfPage& p : pages) {
    const PdfImage& im = p.image;
    const bool sized = std::isfinite(p.width) && p.width > 0 && std::isfinite(p.height) && p.height > 0 &&
                       im.width > 0 && im.height > 0 && (im.components == 1 || im.components == 3) && !im.colour.empty();
    const auto pixels = static_cast<size_t>(im.width) * static_cast<size_t>(im.height);
    // Raw samples must fit the pixel count exactly: 40 x 30 in RGB takes 3600 bytes and its alpha
    // 1200. The length of deflated data says nothing about pixels, so it is not compared.
    const bool rawOk = im.deflated || (im.colour.size() == pixels * static_cast<size_t>(im.components) &&
                                       (im.alpha.empty() || im.alpha.size() == pixels));
    if (!sized || !rawOk) {
      result.error = std::string(kPdfBadPicture);
      return result;
    }
    // The 1024 is an allowance for the page's dictionaries and table entries, so the total is an
    // estimate.
    total += im.colour.size() + im.alpha.size() + 1024;
  }
  if (total > kMaxPdfBytes) {
    result.error = std::string(kPdfTooLarge);
    return result;
  }

  std::string& out = result.bytes;
  out.reserve(total + 1024);
  std::vector<size_t> offsets;  // of objects 1..n
  // Must run just before an object's body, as it notes where the object's header starts. Every
  // number up to the highest has to be begun once, or its table entry would keep offset 0.
  auto begin = [&](size_t number) {
    if (offsets.size() < number) offsets.resize(number);
    offsets[number - 1] = out.size();
    out += std::to_string(number) + " 0 obj\n";
  };
  auto end = [&] { out += "\nendobj\n"; };
  auto num = [](double x) {
    std::string s;
    appendRounded(s, x, 4);
    return s;
  };

  // The bytes above 127 in the second line mark the file as binary for programs that transfer it.
  out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  // Objects: 1 catalogue, 2 page tree, 3 information; then per page: the
  // page, its content, its picture and the picture's alpha.
  const size_t perPage = 4;
  // Page 0 owns objects 4 to 7, page 1 objects 8 to 11. Changing the objects per page means
  // changing perPage and the numbers derived from it in the loop.
  auto pageObject = [&](size_t i) { return 4 + i * perPage; };

  begin(1);
  out += "<< /Type /Catalog /Pages 2 0 R >>";
  end();

  begin(2);
  out += "<< /Type /Pages /Kids [";
  for (size_t i = 0; i < pages.size(); ++i) out += (i ? " " : "") + std::to_string(pageObject(i)) + " 0 R";
  out += "] /Count " + std::to_string(pages.size()) + " >>";
  end();

  const std::string date = pdfDate(nowMs);
  begin(3);
  out += "<< /Producer (Quilora Sketch) /Creator (Quilora Sketch) /CreationDate (" + date + ") /ModDate (" + date + ") >>";
  end();

  for (size_t i = 0; i < pages.size(); ++i) {
    const PdfPage& p = pages[i];
    const PdfImage& im = p.image;
    const size_t page = pageObject(i), content = page + 1, picture = page + 2, alpha = page + 3;
    const std::string w = num(p.width), h = num(p.height);

    begin(page);
    out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h + "] /Resources << /XObject << /Im0 " +
           std::to_string(picture) + " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>";
    end();

    // PDF draws an image in a unit square, so this matrix scales it to the full page, whatever the
    // picture's own proportions.
    const std::string draw = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q";
    begin(content);
    out += "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream";
    end();

    // One flag covers both streams, so colour and alpha must be deflated together or both raw.
    const std::string filter = im.deflated ? " /Filter /FlateDecode" : "";
    begin(picture);
    out += "<< /Type /XObject /Subtype /Image /Width " + std::to_string(im.width) + " /Height " +
           std::to_string(im.height) + (im.components == 3 ? " /ColorSpace /DeviceRGB" : " /ColorSpace /DeviceGray") +
           " /BitsPerComponent 8" + filter;
    if (!im.alpha.empty()) out += " /SMask " + std::to_string(alpha) + " 0 R";
    // Length counts the samples alone, without the line break before endstream.
    out += " /Length " + std::to_string(im.colour.size()) + " >>\nstream\n";
    out += im.colour;
    out += "\nendstream";
    end();

    // The alpha object is written empty-handed as a plain null when the
    // picture is opaque, so the numbering stays regular.
    begin(alpha);
    if (im.alpha.empty()) {
      out += "null";
    } else {
      out += "<< /Type /XObject /Subtype /Image /Width " + std::to_string(im.width) + " /Height " +
             std::to_string(im.height) + " /ColorSpace /DeviceGray /BitsPerComponent 8" + filter + " /Length " +
             std::to_string(im.alpha.size()) + " >>\nstream\n";
      out += im.alpha;
      out += "\nendstream";
    }
    end();
  }

  // Taken before the table is appended, because startxref must point at the word xref itself.
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  // Each entry must be exactly 20 bytes, as readers find entries by position; the space before the
  // line break is part of that.
  for (size_t o : offsets) out += offsetText(o) + " 00000 n \n";
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return result;
}

}  // namespace qs
