// The XML of a workbook's parts, cut into pieces and parsed piece by piece:
// whatever the size of the pieces and of the bytes fed, the reader sees the
// events of the document whole, with namespaces resolved, and a part that is
// not well-formed is refused at its line.

#include "sheet/xml_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using sheet::XmlAttributes;
using sheet::XmlName;
using sheet::XmlPiece;
using sheet::XmlPieceParser;
using sheet::XmlWalker;

// Writes each event as a line; adjacent texts are joined, since text comes
// in pieces of any size.
class Recorder final : public sheet::XmlHandler {
 public:
  void Start(XmlName name, const XmlAttributes& attributes) override {
    log += "<{" + std::string(name.uri) + "}" + std::string(name.local);
    for (const char* attribute : {"r", "t"}) {
      if (const char* value = attributes.FindUnprefixed(attribute))
        log += std::string(" ") + attribute + "=" + value;
    }
    if (const char* value = attributes.Find("urn:b", "kind")) log += " b:kind=" + std::string(value);
    log += ">\n";
    if (++starts == fail_at) Fail("stop");
  }
  void End(XmlName name) override {
    log += "</{" + std::string(name.uri) + "}" + std::string(name.local) + ">\n";
  }
  void Text(std::string_view text) override {
    if (log.size() >= 2 && log.compare(log.size() - 2, 2, "\"\n") == 0 && !text.empty()) {
      log.erase(log.size() - 2);
    } else {
      log += "\"";
    }
    log += std::string(text) + "\"\n";
  }

  std::string log;
  int starts = 0;
  int fail_at = 0;
};

struct Parsed {
  std::string log;
  bool ok = false;
  std::string error;
  bool doctype = false;
  bool too_deep = false;
  bool handler_failed = false;
};

// Parses `document` cut into pieces of `piece_bytes`, fed `feed_bytes` at
// a time.
Parsed Parse(std::string_view document, std::size_t piece_bytes, std::size_t feed_bytes, int fail_at = 0) {
  Recorder recorder;
  recorder.fail_at = fail_at;
  XmlPieceParser cutter(piece_bytes);
  XmlWalker walker(recorder);
  const auto walk = [&walker](const XmlPiece& piece) { return walker.Walk(piece); };
  bool going = true;
  for (std::size_t at = 0; going && at < document.size(); at += feed_bytes)
    going = cutter.Feed(document.substr(at, feed_bytes), false, walk);
  if (going) going = cutter.Feed({}, true, walk);
  return {recorder.log,           going,
          cutter.XmlError(),      cutter.DeclaredDocumentType(),
          walker.NestedTooDeep(), walker.HandlerFailed()};
}

// A part that uses what a cut can land in: namespaces declared at the top
// and further in, a default namespace undone, comments and CDATA holding
// '<' and whole tags, '>' in text and in attribute values, entities, a
// processing instruction, whitespace that is text, and line breaks.
const std::string kTricky = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="urn:a" xmlns:b="urn:b"><sheetData>
<!-- <row r="99"><c r="Z99"/></row> -->
<row r="1" b:kind="head"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t xml:space="preserve"> </t></is></c></row>
<row r="2"><c r="A2" t="str"><v><![CDATA[Smith <Jr.> </row> & co]]></v></c><?pi <row?><c r="B2" t="x>y"><v>a &gt; b &amp; c&#x00E9;</v></c></row>
<b:row r="3" xmlns:b="urn:other"><b:c r="A3">1&lt;2</b:c></b:row>
<row xmlns="" r="4"><c>plain</c></row>
</sheetData>
<!-- the end -->
</worksheet>
)";

TEST(XmlPieces, AnyCutGivesTheEventsOfTheWholeDocument) {
  const Parsed whole = Parse(kTricky, 1 << 20, 1 << 20);
  // A reference to a character that is not Unicode, as text of a CDATA
  // section, is only text.
  EXPECT_TRUE(Parse("<a><![CDATA[&#xD800;]]>&#x1F600;</a>", 4, 4).ok);
  ASSERT_TRUE(whole.ok) << whole.error;
  EXPECT_NE(whole.log.find("<{urn:a}row r=1 b:kind=head>"), std::string::npos) << whole.log;
  EXPECT_NE(whole.log.find("\"Smith <Jr.> </row> & co\""), std::string::npos) << whole.log;
  EXPECT_NE(whole.log.find("<{urn:a}c r=B2 t=x>y>\n<{urn:a}v>\n\"a > b & c\xC3\xA9\""), std::string::npos)
      << whole.log;
  EXPECT_NE(whole.log.find("<{urn:other}row r=3>\n<{urn:other}c r=A3>\n\"1<2\""), std::string::npos)
      << whole.log;
  EXPECT_NE(whole.log.find("<{}row r=4>\n<{}c>\n\"plain\""), std::string::npos) << whole.log;
  EXPECT_NE(whole.log.find("<{urn:a}t>\n\" \""), std::string::npos) << "whitespace in a text element is text";
  EXPECT_EQ(whole.log.find("Z99"), std::string::npos) << "a comment is no element";
  EXPECT_EQ(whole.log.find("pi"), std::string::npos);

  for (const std::size_t piece : {1, 2, 3, 7, 16, 40, 101}) {
    for (const std::size_t feed : {1, 5, 64, 4096}) {
      const Parsed cut = Parse(kTricky, piece, feed);
      EXPECT_TRUE(cut.ok) << "pieces of " << piece << ", fed " << feed << ": " << cut.error;
      EXPECT_EQ(cut.log, whole.log) << "pieces of " << piece << ", fed " << feed;
    }
  }
}

TEST(XmlPieces, APartNotWellFormedIsRefusedAtItsLineWhereverItIsCut) {
  struct Case {
    const char* what;
    std::string document;
    std::string error;
  };
  const std::string rows = "<a>\n<b>1</b>\n<b>2</b>\n";
  const Case cases[] = {
      {"a mismatched end tag", rows + "<b>3</c>\n</a>", "line 4: mismatched tag"},
      {"an element left open", rows + "<b>", "line 4: the part ends inside an element"},
      {"a comment left open", rows + "<!-- x", "line 4: a comment is not closed"},
      {"a broken start tag", rows + "<b x=\"1></b></a>", "line 4: an attribute is not well-formed"},
      {"nothing", "", "line 1: no element found"},
      // Cells are UTF-8: a byte that is not, and a character reference that
      // is no character, end the part as expat's own check did.
      {"a byte that is not UTF-8", rows + "<b>M\xFCller</b>\n</a>", "line 4: a byte that is not UTF-8"},
      {"a surrogate by reference", rows + "<b>&#xD800;</b>\n</a>", "line 4: a character that is not Unicode"},
      {"past U+10FFFF in an attribute", rows + "<b v=\"&#x110000;\"/>\n</a>",
       "line 4: a character that is not Unicode"},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {1, 4, 1000}) {
      const Parsed parsed = Parse(c.document, piece, 3);
      EXPECT_FALSE(parsed.ok) << c.what;
      EXPECT_EQ(parsed.error, c.error) << c.what << ", pieces of " << piece;
    }
  }
}

TEST(XmlPieces, ADocumentTypeTooDeepANestingAndAHandlerThatStopsEndTheParse) {
  const Parsed laughs = Parse("<!DOCTYPE a [<!ENTITY e \"ha\">]><a>&e;</a>", 8, 8);
  EXPECT_FALSE(laughs.ok);
  EXPECT_TRUE(laughs.doctype);
  EXPECT_EQ(laughs.log, "");

  const auto nested = [](std::size_t depth) {
    std::string document;
    for (std::size_t i = 0; i < depth; ++i) document += "<d>";
    for (std::size_t i = 0; i < depth; ++i) document += "</d>";
    return document;
  };
  for (const std::size_t piece : {64, 1 << 20}) {
    const Parsed deep = Parse(nested(sheet::kMaxXmlDepth + 1), piece, 64);
    EXPECT_FALSE(deep.ok) << "pieces of " << piece;
    EXPECT_TRUE(deep.too_deep) << "pieces of " << piece;
    EXPECT_TRUE(Parse(nested(sheet::kMaxXmlDepth), piece, 64).ok) << "pieces of " << piece;
  }

  const Parsed stopped = Parse("<a><b/><b/><b/><b/></a>", 4, 1, 3);
  EXPECT_FALSE(stopped.ok);
  EXPECT_TRUE(stopped.handler_failed);
  EXPECT_EQ(stopped.log, "<{}a>\n<{}b>\n</{}b>\n<{}b>\n") << "nothing is handed on after the handler stops";
}

TEST(XmlPieces, APartInAnotherEncodingIsReadWhole) {
  // Bytes that are not UTF-8 cannot be cut by their '<' bytes: the part is
  // parsed whole, in the encoding it names or its byte order mark shows.
  const std::string latin1 =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><b>M\xFCller</b><b>Ana</b></a>";
  const Parsed parsed = Parse(latin1, 4, 4);
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_NE(parsed.log.find("\"M\xC3\xBCller\""), std::string::npos) << parsed.log;

  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string_view("<a><b>Ana</b></a>")) {
    utf16 += c;
    utf16 += '\0';
  }
  const Parsed wide = Parse(utf16, 4, 4);
  ASSERT_TRUE(wide.ok) << wide.error;
  EXPECT_NE(wide.log.find("\"Ana\""), std::string::npos) << wide.log;
}

}  // namespace
