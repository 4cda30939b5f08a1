/*
 * Produces the XML parts of a PowerPoint package in which each slide shows one picture, centred
 * and as large as fits. pptxParts builds the parts as strings in one pass, using placeOnSlide for
 * the geometry and small helpers for relationships, namespaces and dates. The parts refer to each
 * other by path and by rId number, so a name or number changed in one place must change in its
 * partners too. Picture bytes are not among the parts: the slides only point at the paths that
 * pptxMediaPath gives, and the package needs the PNGs stored there.
 */
#include "export/pptx_writer.h"

#include <cmath>

#include "common/colour.h"
#include "export/pdf_writer.h"
#include "export/xml_text.h"

namespace qs {

namespace {

// Must stay equal to kSlideWidthIn / kSlideHeightIn, because placeOnSlide uses it to decide which
// side of the slide limits the picture. It is a hair below 16:9 (1.77778), so a 1600 x 900 frame
// counts as the wider one.
constexpr double kSlideAspect = 13.333 / 7.5;  // 1.7777333333333334
constexpr const char* kXml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kNsP = "http://schemas.openxmlformats.org/presentationml/2006/main";
constexpr const char* kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
// Prefix of the relationship types, not a namespace for elements; rel() appends the last word,
// such as "slide".
constexpr const char* kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Positions and sizes in the slide XML are whole EMU, so inches are rounded to the nearest unit
// rather than cut off.
long long emu(double inches) { return std::llround(inches * static_cast<double>(kEmuPerInch)); }

// Nothing is escaped here, so the arguments must already be fit for an XML attribute. The calls
// below pass fixed words and numbers only.
std::string rel(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRelBase + type + "\" Target=\"" + target + "\"/>";
}

// Wraps the joined output of rel() into a complete .rels part. Ids need to be unique only within
// one such part, which is why rId1 recurs in several of them.
std::string rels(const std::string& body) {
  return std::string(kXml) + "<Relationships xmlns=\"" + kRelsNs + "\">" + body + "</Relationships>";
}

// W3C date and time of an epoch-millisecond time, UTC.
std::string w3cDate(double nowMs) {
  const std::string d = pdfDate(nowMs);  // D:YYYYMMDDHHmmSSZ
  // Cuts by fixed positions, starting after "D:", so it relies on the exact width of pdfDate's
  // text: D:20250101000000Z becomes 2025-01-01T00:00:00Z.
  return d.substr(2, 4) + "-" + d.substr(6, 2) + "-" + d.substr(8, 2) + "T" + d.substr(10, 2) + ":" + d.substr(12, 2) +
         ":" + d.substr(14, 2) + "Z";
}

// Has no XML declaration of its own; pptxParts puts kXml in front. The format asks for at least
// three entries in each of the fill, line, effect and background lists, so the repeated ones are
// needed. phClr stands for the colour given by whatever refers to the style.
const char* kTheme =
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Quilora Sketch\"><a:themeElements>"
    "<a:clrScheme name=\"Quilora Sketch\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
    "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"1F1F26\"/></a:dk2>"
    "<a:lt2><a:srgbClr val=\"F0F0F4\"/></a:lt2><a:accent1><a:srgbClr val=\"8B5CF6\"/></a:accent1>"
    "<a:accent2><a:srgbClr val=\"22C55E\"/></a:accent2><a:accent3><a:srgbClr val=\"F59E0B\"/></a:accent3>"
    "<a:accent4><a:srgbClr val=\"EF4444\"/></a:accent4><a:accent5><a:srgbClr val=\"0EA5E9\"/></a:accent5>"
    "<a:accent6><a:srgbClr val=\"EC4899\"/></a:accent6><a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink>"
    "<a:folHlink><a:srgbClr val=\"954F72\"/></a:folHlink></a:clrScheme>"
    "<a:fontScheme name=\"Quilora Sketch\"><a:majorFont><a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/>"
    "<a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/>"
    "<a:cs typeface=\"\"/></a:minorFont></a:fontScheme>"
    "<a:fmtScheme name=\"Quilora Sketch\"><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "</a:fillStyleLst><a:lnStyleLst><a:ln w=\"6350\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>"
    "<a:ln w=\"12700\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln><a:ln w=\"19050\">"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln></a:lnStyleLst><a:effectStyleLst>"
    "<a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>"
    "<a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst><a:solidFill>"
    "<a:schemeClr val=\"phClr\"/></a:solidFill><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:bgFillStyleLst></a:fmtScheme></a:themeElements>"
    "<a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";

// Returns the shape tree still open: the caller adds its shapes, if it has any, and then
// "</p:spTree>". The group itself takes shape id 1, so shapes added on a slide start at 2.
std::string emptyTree() {
  return "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>"
         "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/>"
         "</a:xfrm></p:grpSpPr>";
}

// Starts with a space so that it can directly follow an element name.
std::string namespaces() { return std::string(" xmlns:a=\"") + kNsA + "\" xmlns:r=\"" + kNsR + "\" xmlns:p=\"" + kNsP + "\""; }

}  // namespace

// Fits the frame inside the slide and keeps its proportions. A 1600 x 800 frame has aspect 2, so
// it takes the full width and a height of half that width. A square one takes the full height and
// an equal width.
SlidePlacement placeOnSlide(double frameWidth, double frameHeight) {
  // A height below 1 counts as 1, which avoids dividing by zero.
  const double aspect = frameWidth / std::max(1.0, frameHeight);
  SlidePlacement s;
  if (aspect >= kSlideAspect) {
    s.width = kSlideWidthIn;
    s.height = kSlideWidthIn / aspect;
  } else {
    s.height = kSlideHeightIn;
    s.width = kSlideHeightIn * aspect;
  }
  // Half of the space left over goes on each side; along the side that fills the slide this is 0.
  s.x = (kSlideWidthIn - s.width) / 2;
  s.y = (kSlideHeightIn - s.height) / 2;
  return s;
}

// Index 0 gives image1.png. The slide relationships at the end of pptxParts spell the same name on
// their own, so both must change together.
std::string pptxMediaPath(size_t index) { return "ppt/media/image" + std::to_string(index + 1) + ".png"; }

// The parts come in a fixed order with the content types first, followed by the package,
// presentation, theme, master and layout parts, then two parts for each slide. With no slides the
// fixed parts are still returned, with an empty slide list.
std::vector<PptxPart> pptxParts(const std::vector<PptxSlide>& slides, std::string_view background, double nowMs) {
  std::vector<PptxPart> parts;
  const size_t n = slides.size();

  // Defaults go by file extension, and an Override gives one part its exact type. Part names here
  // start with a slash, while the paths in `parts` do not. A new XML part needs its own Override,
  // or it counts as plain application/xml.
  std::string types = std::string(kXml) +
                      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                      "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
                      "<Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml\"/>"
                      "<Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml\"/>"
                      "<Override PartName=\"/ppt/theme/theme1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
                      "<Override PartName=\"/ppt/presProps.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presProps+xml\"/>"
                      "<Override PartName=\"/ppt/viewProps.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.viewProps+xml\"/>"
                      "<Override PartName=\"/ppt/tableStyles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.tableStyles+xml\"/>"
                      "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                      "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>";
  for (size_t i = 0; i < n; ++i) {
    types += "<Override PartName=\"/ppt/slides/slide" + std::to_string(i + 1) +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>";
  }
  types += "</Types>";
  parts.push_back({"[Content_Types].xml", types});

  // The entry point of the package: a reader finds the presentation through this part. The core
  // properties type lies under a different base address than kRelBase, so that element is written
  // out instead of using rel().
  parts.push_back({"_rels/.rels",
                   rels(rel("rId1", "officeDocument", "ppt/presentation.xml") +
                        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>" +
                        rel("rId3", "extended-properties", "docProps/app.xml"))});

  // One time serves as both creation and modification time.
  const std::string when = w3cDate(nowMs);
  parts.push_back({"docProps/core.xml",
                   std::string(kXml) +
                       "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                       "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                       "<dc:title>Quilora Sketch Presentation</dc:title><dc:subject>Quilora Sketch frames</dc:subject>"
                       "<dc:creator>Quilora Sketch</dc:creator><cp:lastModifiedBy>Quilora Sketch</cp:lastModifiedBy>"
                       "<cp:revision>1</cp:revision><dcterms:created xsi:type=\"dcterms:W3CDTF\">" + when +
                       "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + when +
                       "</dcterms:modified></cp:coreProperties>"});

  parts.push_back({"docProps/app.xml",
                   std::string(kXml) +
                       "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                       "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                       "<TotalTime>0</TotalTime><Application>Quilora Sketch</Application><PresentationFormat>Custom</PresentationFormat>"
                       "<Slides>" + std::to_string(n) + "</Slides><Company>Quilora Sketch</Company><AppVersion>1.0000</AppVersion></Properties>"});

  // Master and layout ids share one number range that starts at 2147483648, so the layout in the
  // master part below takes the next number.
  std::string presentation = std::string(kXml) + "<p:presentation" + namespaces() +
                             " saveSubsetFonts=\"1\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst><p:sldIdLst>";
  for (size_t i = 0; i < n; ++i) {
    // Slide ids must be at least 256. rId1 is the master, so slide i uses rId(i + 2): two slides
    // get ids 256 and 257 with rId2 and rId3.
    presentation += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" + std::to_string(i + 2) + "\"/>";
  }
  presentation += "</p:sldIdLst><p:sldSz cx=\"" + std::to_string(emu(kSlideWidthIn)) + "\" cy=\"" +
                  std::to_string(emu(kSlideHeightIn)) +
                  "\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/><p:defaultTextStyle/></p:presentation>";
  parts.push_back({"ppt/presentation.xml", presentation});

  // Repeats the numbering of the slide list above; if the two drift apart, the list points at the
  // wrong parts.
  std::string presRels = rel("rId1", "slideMaster", "slideMasters/slideMaster1.xml");
  for (size_t i = 0; i < n; ++i) {
    presRels += rel("rId" + std::to_string(i + 2), "slide", "slides/slide" + std::to_string(i + 1) + ".xml");
  }
  // These follow the last slide: with two slides they are rId4 to rId7. Nothing in the
  // presentation XML names them by id, so they can move as the slide count changes.
  presRels += rel("rId" + std::to_string(n + 2), "presProps", "presProps.xml") +
              rel("rId" + std::to_string(n + 3), "viewProps", "viewProps.xml") +
              rel("rId" + std::to_string(n + 4), "theme", "theme/theme1.xml") +
              rel("rId" + std::to_string(n + 5), "tableStyles", "tableStyles.xml");
  parts.push_back({"ppt/_rels/presentation.xml.rels", rels(presRels)});

  parts.push_back({"ppt/presProps.xml", std::string(kXml) + "<p:presentationPr" + namespaces() + "/>"});
  parts.push_back({"ppt/viewProps.xml", std::string(kXml) + "<p:viewPr" + namespaces() +
                                            "><p:normalViewPr/><p:slideViewPr><p:cSldViewPr><p:cViewPr><p:scale>"
                                            "<a:sx n=\"100\" d=\"100\"/><a:sy n=\"100\" d=\"100\"/></p:scale>"
                                            "<p:origin x=\"0\" y=\"0\"/></p:cViewPr></p:cSldViewPr></p:slideViewPr>"
                                            "<p:gridSpacing cx=\"76200\" cy=\"76200\"/></p:viewPr>"});
  parts.push_back({"ppt/tableStyles.xml", std::string(kXml) + "<a:tblStyleLst xmlns:a=\"" + kNsA +
                                              "\" def=\"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}\"/>"});
  parts.push_back({"ppt/theme/theme1.xml", std::string(kXml) + kTheme});

  // Ties the names used by slides, such as bg1, to the theme's colours, here lt1. The layout and
  // the slides take this mapping over through masterClrMapping.
  const std::string colourMap =
      "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
      "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/>";
  // Background index 1001 means the first entry of the theme's background fills, drawn here in
  // bg1. Slides without a background of their own show this one.
  parts.push_back({"ppt/slideMasters/slideMaster1.xml",
                   std::string(kXml) + "<p:sldMaster" + namespaces() + "><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>" +
                       emptyTree() + "</p:spTree></p:cSld>" + colourMap +
                       "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
                       "<p:txStyles><p:titleStyle/><p:bodyStyle/><p:otherStyle/></p:txStyles></p:sldMaster>"});
  // rId1 has to be the layout, as the master's layout list asks for it by that id. Layout and
  // master refer to each other, so both need a relationships part.
  parts.push_back({"ppt/slideMasters/_rels/slideMaster1.xml.rels",
                   rels(rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") + rel("rId2", "theme", "../theme/theme1.xml"))});
  parts.push_back({"ppt/slideLayouts/slideLayout1.xml",
                   std::string(kXml) + "<p:sldLayout" + namespaces() + " type=\"blank\" preserve=\"1\"><p:cSld name=\"QS_16x9\">" +
                       emptyTree() + "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>"});
  parts.push_back({"ppt/slideLayouts/_rels/slideLayout1.xml.rels", rels(rel("rId1", "slideMaster", "../slideMasters/slideMaster1.xml"))});

  // Built once and shared by all slides. It stays empty when no colour is given or the text does
  // not parse, and the slides then inherit the master's background.
  std::string backgroundXml;
  if (const auto c = parseColour(background); c && !background.empty()) {
    // srgbClr takes bare hex digits, so the first character of hexOf's text is dropped.
    std::string hex = hexOf(*c).substr(1);
    // toupper is undefined for negative values, hence the cast to unsigned char.
    for (char& ch : hex) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    backgroundXml = "<p:bg><p:bgPr><a:solidFill><a:srgbClr val=\"" + hex + "\"/></a:solidFill><a:effectLst/></p:bgPr></p:bg>";
  }
  for (size_t i = 0; i < n; ++i) {
    const SlidePlacement at = placeOnSlide(slides[i].frameWidth, slides[i].frameHeight);
    std::string name;
    // The name lands inside two quoted attributes, name and descr, so it has to be escaped before
    // it is joined in.
    appendXmlEscaped(name, slides[i].name, true);
    // The background must stand before the shape tree. The picture is stretched over its whole
    // box, so it looks right only if the PNG has the frame's proportions, which the box keeps. The
    // tree opened by emptyTree() is closed after the picture.
    std::string slide = std::string(kXml) + "<p:sld" + namespaces() + "><p:cSld>" + backgroundXml + emptyTree() +
                        "<p:pic><p:nvPicPr><p:cNvPr id=\"2\" name=\"" + name + "\" descr=\"" + name +
                        "\"/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/></p:nvPicPr>"
                        "<p:blipFill><a:blip r:embed=\"rId2\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>"
                        "<p:spPr><a:xfrm><a:off x=\"" + std::to_string(emu(at.x)) + "\" y=\"" + std::to_string(emu(at.y)) +
                        "\"/><a:ext cx=\"" + std::to_string(emu(at.width)) + "\" cy=\"" + std::to_string(emu(at.height)) +
                        "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic></p:spTree></p:cSld>"
                        "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
    parts.push_back({"ppt/slides/slide" + std::to_string(i + 1) + ".xml", slide});
    // rId2 is the id that the slide's a:blip embeds. Paths are relative to the slide's own folder,
    // hence the "../".
    parts.push_back({"ppt/slides/_rels/slide" + std::to_string(i + 1) + ".xml.rels",
                     rels(rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                          rel("rId2", "image", "../media/image" + std::to_string(i + 1) + ".png"))});
  }
  return parts;
}

}  // namespace qs
