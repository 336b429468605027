// The presentation among the starter files: the smallest package a presentation program opens,
// one slide on one layout of one master with its theme.
#include "office_files.h"

namespace dev {

namespace {

// The XML declaration has to be the very first bytes of a part, so a body must not bring its own
// or begin with anything but its root element.
QByteArray part(const char *body)
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + '\n' + body;
}

// Macros, since only literals standing side by side are joined at compile time; a named array
// could not be spliced into the middle of another literal.
#define ZP_NS_P                                                                                    \
    R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"                          \
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"            \
    R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")"
// All three arguments must be string literals. The target is resolved from the folder of the part
// that owns the relationship, not from the _rels folder: "../theme/theme1.xml" given for
// ppt/slideMasters/slideMaster1.xml leads to ppt/theme/theme1.xml.
#define ZP_REL(id, type, target)                                                                   \
    R"(<Relationship Id=")" id                                                                     \
    R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)" type         \
    R"(" Target=")" target R"("/>)"
#define ZP_RELS(body)                                                                              \
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" body \
    R"(</Relationships>)"
// The tree's own group takes shape id 1, so shapes passed in must number from 2 to stay unique
// within their part.
#define ZP_TREE(shapes)                                                                            \
    R"(<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/>)"          \
    R"(</p:nvGrpSpPr><p:grpSpPr/>)" shapes R"(</p:spTree></p:cSld>)"

// The two defaults go by file extension, and each override gives one part its exact type. Part
// names start with a slash here, while the zip entries in pptx() have none. A part added there
// needs an override too, or it counts as plain application/xml.
const char kTypes[] =
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/ppt/presentation.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"/>)"
    R"(<Override PartName="/ppt/slideMasters/slideMaster1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml"/>)"
    R"(<Override PartName="/ppt/slideLayouts/slideLayout1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml"/>)"
    R"(<Override PartName="/ppt/slides/slide1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/>)"
    R"(<Override PartName="/ppt/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>)"
    R"(</Types>)";

// The r:id values are looked up in ppt/_rels/presentation.xml.rels, so rId1 must stay the master
// and rId2 the slide. Sizes are in EMU, 914400 to the inch: 9144000 by 6858000 is a slide of 10 by
// 7.5 inches.
const char kPresentation[] =
    R"(<p:presentation )" ZP_NS_P R"(>)"
    R"(<p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst>)"
    R"(<p:sldIdLst><p:sldId id="256" r:id="rId2"/></p:sldIdLst>)"
    R"(<p:sldSz cx="9144000" cy="6858000"/><p:notesSz cx="6858000" cy="9144000"/>)"
    R"(</p:presentation>)";

// The colour map ties the roles slides use, such as bg1 and tx1, to entries of the theme, so its
// values must name colours that kTheme defines. The layout id shares one number range with the
// master's id in kPresentation, hence the next number up.
const char kMaster[] = R"(<p:sldMaster )" ZP_NS_P R"(>)" ZP_TREE(
    "") R"(<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" )"
        R"(accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" )"
        R"(folHlink="folHlink"/><p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/>)"
        R"(</p:sldLayoutIdLst></p:sldMaster>)";

// The layout carries no colours of its own: masterClrMapping hands the question on to the master's
// map.
const char kLayout[] = R"(<p:sldLayout )" ZP_NS_P R"( type="blank">)" ZP_TREE(
    "") R"(<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>)";

// One text box, centred across the slide: 685800 on the left plus 7772400 of width leaves 685800
// on the right of 9144000. Font size counts hundredths of a point, so 3600 is 36 points.
const char kSlide[] = R"(<p:sld )" ZP_NS_P R"(>)" ZP_TREE(
    R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Title"/><p:cNvSpPr txBox="1"/><p:nvPr/>)"
    R"(</p:nvSpPr><p:spPr><a:xfrm><a:off x="685800" y="2286000"/><a:ext cx="7772400" )"
    R"(cy="1470000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr>)"
    R"(<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang="en-US" sz="3600"/>)"
    R"(<a:t>Office budget 2083</a:t></a:r></a:p></p:txBody></p:sp>)") R"(<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>)";

// The colour is six hex digits without a leading #, and both arguments must be literals.
#define ZP_COLOR(name, rgb) "<a:" name "><a:srgbClr val=\"" rgb "\"/></a:" name ">"
// phClr stands for whatever colour the shape using the style supplies, so one fill serves all
// accents.
#define ZP_FILL R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)"
// Line width is in EMU, 12700 to the point: 9525 is 0.75 point.
#define ZP_LINE R"(<a:ln w="9525"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>)"

// The format requires the twelve colours in this order, and at least three entries in each of the
// fill, line, effect and background lists. That is why identical entries are repeated; dropping
// one makes the theme invalid.
const char kTheme[] =
    R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Plain">)"
    R"(<a:themeElements><a:clrScheme name="Plain">)"
    R"(<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>)"
    R"(<a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>)" ZP_COLOR("dk2", "1F2937") ZP_COLOR(
        "lt2",
        "F1F5F9") ZP_COLOR("accent1",
                           "2563EB") ZP_COLOR("accent2",
                                              "16A34A") ZP_COLOR("accent3",
                                                                 "D97706") ZP_COLOR("accent4",
                                                                                    "DC2626")
        ZP_COLOR("accent5", "7C3AED") ZP_COLOR("accent6", "0891B2") ZP_COLOR("hlink", "2563EB") ZP_COLOR(
            "folHlink",
            "7C3AED") R"(</a:clrScheme><a:fontScheme name="Plain">)"
                      R"(<a:majorFont><a:latin typeface="Arial"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont>)"
                      R"(<a:minorFont><a:latin typeface="Arial"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont>)"
                      R"(</a:fontScheme><a:fmtScheme name="Plain"><a:fillStyleLst>)" ZP_FILL ZP_FILL
                          ZP_FILL R"(</a:fillStyleLst><a:lnStyleLst>)" ZP_LINE ZP_LINE ZP_LINE
                      R"(</a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle>)"
                      R"(<a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>)"
                      R"(</a:effectStyleLst><a:bgFillStyleLst>)" ZP_FILL ZP_FILL ZP_FILL
                      R"(</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>)";

} // namespace

// A reader starts at _rels/.rels, goes on to the presentation, and from there reaches master,
// slide and theme. Master and layout refer to each other, and the slide refers to its layout.
QByteArray pptx()
{
    // Entry names must match the relationship targets and the overrides in kTypes letter for
    // letter. The relationships of a part lie in a _rels folder beside it, under the part's file
    // name with .rels added.
    return storedZip(
        {{QStringLiteral("[Content_Types].xml"), part(kTypes)},
         {QStringLiteral("_rels/.rels"),
          part(ZP_RELS(ZP_REL("rId1", "officeDocument", "ppt/presentation.xml")))},
         {QStringLiteral("ppt/presentation.xml"), part(kPresentation)},
         {QStringLiteral("ppt/_rels/presentation.xml.rels"),
          part(ZP_RELS(ZP_REL("rId1", "slideMaster", "slideMasters/slideMaster1.xml") ZP_REL(
              "rId2", "slide", "slides/slide1.xml") ZP_REL("rId3", "theme", "theme/theme1.xml")))},
         {QStringLiteral("ppt/slideMasters/slideMaster1.xml"), part(kMaster)},
         {QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
          part(ZP_RELS(ZP_REL("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")
                           ZP_REL("rId2", "theme", "../theme/theme1.xml")))},
         {QStringLiteral("ppt/slideLayouts/slideLayout1.xml"), part(kLayout)},
         {QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"),
          part(ZP_RELS(ZP_REL("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")))},
         {QStringLiteral("ppt/slides/slide1.xml"), part(kSlide)},
         {QStringLiteral("ppt/slides/_rels/slide1.xml.rels"),
          part(ZP_RELS(ZP_REL("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")))},
         {QStringLiteral("ppt/theme/theme1.xml"), part(kTheme)}});
}

} // namespace dev
