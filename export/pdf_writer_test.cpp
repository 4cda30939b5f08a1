/*
 * Builds small PDFs in memory and checks their bytes directly. The test pictures come from page(),
 * which fills them with one flat value and compresses them through deflate(). The first test then
 * follows the chain a reader uses, from startxref to the table to each object. The other two match
 * refused input with its exact error sentence and compare dates as text.
 */
#include "export/pdf_writer.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>

namespace qs {
namespace {

// compress2 reads size as the room available and overwrites it with the length used, so the
// worst-case buffer is cut back afterwards.
std::string deflate(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 6);
  out.resize(size);
  return out;
}

PdfPage page(double w, double h, int pw, int ph, bool alpha) {
  PdfPage p;
  p.width = w;
  p.height = h;
  p.image.width = pw;
  p.image.height = ph;
  p.image.colour = deflate(std::string(static_cast<size_t>(pw * ph * 3), '\x80'));
  if (alpha) p.image.alpha = deflate(std::string(static_cast<size_t>(pw * ph), '\xff'));
  return p;
}

TEST(Pdf, CrossReferencePointsAtEveryObject) {
  const PdfResult r = buildImagePdf({page(400, 300, 4, 3, true), page(800, 600, 8, 6, false)}, 1735689600000);
  ASSERT_EQ(r.error, "");
  const std::string& pdf = r.bytes;
  EXPECT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
  EXPECT_NE(pdf.find("/MediaBox [0 0 400 300]"), std::string::npos);
  EXPECT_NE(pdf.find("/MediaBox [0 0 800 600]"), std::string::npos);
  EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
  EXPECT_NE(pdf.find("/CreationDate (D:20250101000000Z)"), std::string::npos);
  const size_t startxref = pdf.rfind("startxref\n");
  // Skips the ten characters of "startxref\n"; the number after it is the byte offset of the
  // table.
  const size_t xref = std::stoul(pdf.substr(startxref + 10));
  ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
  // Each entry's offset starts "N 0 obj"; entries are 20 bytes each.
  const size_t first = pdf.find("0000000000 65535 f \n", xref) + 20;
  for (int n = 1; n <= 11; ++n) {
    const size_t offset = std::stoul(pdf.substr(first + 20 * (n - 1), 10));
    EXPECT_EQ(pdf.compare(offset, std::to_string(n).size() + 6, std::to_string(n) + " 0 obj"), 0) << n;
  }
  // The header "0 12" means twelve entries from number 0: the free entry and objects 1 to 11. It
  // is five characters long with its newline.
  EXPECT_EQ(pdf.find("0000000000 65535 f \n", xref), pdf.find("0 12\n", xref) + 5);
}

TEST(Pdf, RefusesWhatWouldBeBroken) {
  EXPECT_EQ(buildImagePdf({}, 0).error, kPdfNothing);
  PdfPage bad = page(400, 300, 4, 3, false);
  bad.width = NAN;
  EXPECT_EQ(buildImagePdf({bad}, 0).error, kPdfBadPicture);
  PdfPage raw = page(10, 10, 2, 2, false);
  raw.image.deflated = false;
  // A raw picture must hold 2 x 2 x 3 = 12 colour bytes.
  raw.image.colour = std::string(11, 'x');  // 12 bytes expected
  EXPECT_EQ(buildImagePdf({raw}, 0).error, kPdfBadPicture);
  raw.image.colour = std::string(12, 'x');
  EXPECT_EQ(buildImagePdf({raw}, 0).error, "");
}

TEST(Pdf, DatesAreUtc) {
  EXPECT_EQ(pdfDate(0), "D:19700101000000Z");
  // Midnight of a leap day plus 3,723,000 ms, which is 1 h 2 min 3 s.
  EXPECT_EQ(pdfDate(951782400000 + 3723000), "D:20000229010203Z");
}

}  // namespace
}  // namespace qs
