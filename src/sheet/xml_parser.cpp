#include "sheet/xml_parser.h"

#include <dlfcn.h>
#include <expat.h>

namespace sheet {

const char* XmlAttributes::Find(std::string_view uri, std::string_view local) const {
  for (const char** pair = pairs_; *pair != nullptr; pair += 2) {
    const XmlName name = SplitXmlName(pair[0]);
    if (name.local == local && name.uri == uri) return pair[1];
  }
  return nullptr;
}

const char* XmlAttributes::FindLocal(std::string_view local) const {
  for (const char** pair = pairs_; *pair != nullptr; pair += 2) {
    if (SplitXmlName(pair[0]).local == local) return pair[1];
  }
  return nullptr;
}

// expat, loaded when the first part is parsed.
struct XmlParser::Expat {
  decltype(&XML_ParserCreateNS) ParserCreateNS = nullptr;
  decltype(&XML_ParserFree) ParserFree = nullptr;
  decltype(&XML_SetUserData) SetUserData = nullptr;
  decltype(&XML_SetElementHandler) SetElementHandler = nullptr;
  decltype(&XML_SetCharacterDataHandler) SetCharacterDataHandler = nullptr;
  decltype(&XML_SetStartDoctypeDeclHandler) SetStartDoctypeDeclHandler = nullptr;
  decltype(&XML_SetEntityDeclHandler) SetEntityDeclHandler = nullptr;
  decltype(&XML_Parse) Parse = nullptr;
  decltype(&XML_StopParser) StopParser = nullptr;
  decltype(&XML_GetErrorCode) GetErrorCode = nullptr;
  decltype(&XML_ErrorString) ErrorString = nullptr;
  decltype(&XML_GetCurrentLineNumber) GetCurrentLineNumber = nullptr;
  std::string error;  // why it could not be loaded; empty once loaded

  static const Expat& Get();
};

namespace {

template <class F>
bool Bind(void* handle, const char* name, F& function) {
  function = reinterpret_cast<F>(::dlsym(handle, name));
  return function != nullptr;
}

}  // namespace

const XmlParser::Expat& XmlParser::Expat::Get() {
  static const Expat library = [] {
    Expat l;
    void* handle = ::dlopen("libexpat.so.1", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      l.error = "cannot read workbooks: libexpat1 is not installed";
      return l;
    }
    const bool bound =
        Bind(handle, "XML_ParserCreateNS", l.ParserCreateNS) &&
        Bind(handle, "XML_ParserFree", l.ParserFree) && Bind(handle, "XML_SetUserData", l.SetUserData) &&
        Bind(handle, "XML_SetElementHandler", l.SetElementHandler) &&
        Bind(handle, "XML_SetCharacterDataHandler", l.SetCharacterDataHandler) &&
        Bind(handle, "XML_SetStartDoctypeDeclHandler", l.SetStartDoctypeDeclHandler) &&
        Bind(handle, "XML_SetEntityDeclHandler", l.SetEntityDeclHandler) &&
        Bind(handle, "XML_Parse", l.Parse) && Bind(handle, "XML_StopParser", l.StopParser) &&
        Bind(handle, "XML_GetErrorCode", l.GetErrorCode) && Bind(handle, "XML_ErrorString", l.ErrorString) &&
        Bind(handle, "XML_GetCurrentLineNumber", l.GetCurrentLineNumber);
    if (!bound) l = Expat{.error = "cannot read workbooks: the installed libexpat1 lacks the parser's calls"};
    return l;
  }();
  return library;
}

XmlParser::XmlParser(XmlHandler& handler, void* parser) : handler_(handler), parser_(parser) {}

XmlParser::~XmlParser() { Expat::Get().ParserFree(static_cast<XML_Parser>(parser_)); }

std::unique_ptr<XmlParser> XmlParser::Create(XmlHandler& handler, std::string& error) {
  const Expat& expat = Expat::Get();
  if (!expat.error.empty()) {
    error = expat.error;
    return nullptr;
  }
  XML_Parser raw = expat.ParserCreateNS(nullptr, kXmlNameSeparator);
  if (raw == nullptr) {
    error = "cannot read the workbook: out of memory";
    return nullptr;
  }
  std::unique_ptr<XmlParser> parser(new XmlParser(handler, raw));
  expat.SetUserData(raw, parser.get());
  // Each callback stops the parse once the handler has failed, so that
  // nothing more is read.
  expat.SetElementHandler(
      raw,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        XmlParser& p = *static_cast<XmlParser*>(data);
        p.handler_.Start(SplitXmlName(name), XmlAttributes(attributes));
        if (p.HandlerFailed()) Expat::Get().StopParser(static_cast<XML_Parser>(p.parser_), XML_FALSE);
      },
      [](void* data, const XML_Char* name) {
        XmlParser& p = *static_cast<XmlParser*>(data);
        p.handler_.End(SplitXmlName(name));
        if (p.HandlerFailed()) Expat::Get().StopParser(static_cast<XML_Parser>(p.parser_), XML_FALSE);
      });
  expat.SetCharacterDataHandler(raw, [](void* data, const XML_Char* text, int length) {
    XmlParser& p = *static_cast<XmlParser*>(data);
    p.handler_.Text(std::string_view(text, static_cast<std::size_t>(length)));
    if (p.HandlerFailed()) Expat::Get().StopParser(static_cast<XML_Parser>(p.parser_), XML_FALSE);
  });
  // A document type is where entities are declared, and with them the
  // expansion that makes a few bytes of XML into gigabytes of text. No part
  // of a workbook has one, so the parse stops at its first sign; the
  // handler for entity declarations stops it too, should one be reached.
  expat.SetStartDoctypeDeclHandler(raw,
                                   [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
                                     XmlParser& p = *static_cast<XmlParser*>(data);
                                     p.doctype_ = true;
                                     Expat::Get().StopParser(static_cast<XML_Parser>(p.parser_), XML_FALSE);
                                   });
  expat.SetEntityDeclHandler(raw, [](void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                     const XML_Char*, const XML_Char*, const XML_Char*) {
    XmlParser& p = *static_cast<XmlParser*>(data);
    p.doctype_ = true;
    Expat::Get().StopParser(static_cast<XML_Parser>(p.parser_), XML_FALSE);
  });
  return parser;
}

bool XmlParser::Feed(std::string_view piece, bool last) {
  const Expat& expat = Expat::Get();
  // expat takes a length of int: a larger piece goes in parts.
  constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
  do {
    if (doctype_ || HandlerFailed()) return false;
    const std::string_view part = piece.substr(0, kMostAtOnce);
    piece.remove_prefix(part.size());
    const bool final_part = last && piece.empty();
    const XML_Status status = expat.Parse(static_cast<XML_Parser>(parser_), part.data(),
                                          static_cast<int>(part.size()), final_part ? XML_TRUE : XML_FALSE);
    if (status != XML_STATUS_OK) return false;
  } while (!piece.empty());
  return !doctype_ && !HandlerFailed();
}

std::string XmlParser::XmlError() const {
  const Expat& expat = Expat::Get();
  const XML_Parser raw = static_cast<XML_Parser>(parser_);
  const char* why = expat.ErrorString(expat.GetErrorCode(raw));
  return "line " + std::to_string(expat.GetCurrentLineNumber(raw)) + ": " +
         (why != nullptr ? why : "not XML");
}

}  // namespace sheet
