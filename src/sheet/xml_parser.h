#pragma once

// A streaming XML parser over expat (loaded at run time), with the
// namespaces of the names resolved: a workbook's parts are read as they are
// unpacked, without holding them whole.

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace sheet {

// A name with its namespace resolved: `uri` is empty for a name without a
// prefix outside any default namespace (most attributes).
struct XmlName {
  std::string_view uri;
  std::string_view local;
};

// The separator the parser puts between a name's namespace and its local
// part: a control character, which XML forbids in names and namespace names
// alike.
inline constexpr char kXmlNameSeparator = '\x01';

// A name as the parser gives it ("URI\x01local", or "local"), split. It
// runs for every element and attribute: the C library's vectorised scans
// find the end and the separator.
inline XmlName SplitXmlName(const char* name) {
  const std::size_t length = std::strlen(name);
  const void* separator = length == 0 ? nullptr : std::memchr(name, kXmlNameSeparator, length);
  if (separator == nullptr) return {{}, std::string_view(name, length)};
  const auto at = static_cast<std::size_t>(static_cast<const char*>(separator) - name);
  return {std::string_view(name, at), std::string_view(name + at + 1, length - at - 1)};
}

// The attributes of a start tag, as expat gives them: name, value, name,
// value, ..., nullptr.
class XmlAttributes {
 public:
  explicit XmlAttributes(const char** pairs) : pairs_(pairs) {}
  // The value of the attribute `local` in the namespace `uri`, or nullptr.
  const char* Find(std::string_view uri, std::string_view local) const;
  // The value of the attribute `local` in whatever namespace, or nullptr.
  const char* FindLocal(std::string_view local) const;
  // Calls visit(XmlName, const char* value) for each attribute, in order:
  // one pass, for the handlers that take several attributes of every
  // element of a sheet.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (const char** pair = pairs_; *pair != nullptr; pair += 2) visit(SplitXmlName(pair[0]), pair[1]);
  }

 private:
  const char** pairs_;
};

// What a part's reader does with the parse. A handler that meets something
// it will not read on (past a limit) sets its failure; the parse stops there.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void Start(XmlName name, const XmlAttributes& attributes) = 0;
  virtual void End(XmlName name) = 0;
  // Character data, in pieces of any size.
  virtual void Text(std::string_view text) = 0;

  const std::string& Failure() const { return failure_; }

 protected:
  void Fail(std::string message) {
    if (failure_.empty()) failure_ = std::move(message);
  }

 private:
  std::string failure_;
};

class XmlParser {
 public:
  // A parser feeding `handler`, or nullptr with `error` set when expat
  // cannot be loaded ("cannot read workbooks: libexpat1 is not installed").
  static std::unique_ptr<XmlParser> Create(XmlHandler& handler, std::string& error);
  ~XmlParser();
  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;

  // Parses the next piece of the document; `last` on its final piece.
  // False once the document is not well-formed, declares a document type
  // (a workbook's parts never do, and entity declarations live there), or
  // the handler failed.
  bool Feed(std::string_view piece, bool last);

  // Where and why the XML is not well-formed ("line 3: mismatched tag"),
  // once Feed has returned false and neither of the two below holds.
  std::string XmlError() const;
  bool DeclaredDocumentType() const { return doctype_; }
  bool HandlerFailed() const { return !handler_.Failure().empty(); }

 private:
  struct Expat;
  XmlParser(XmlHandler& handler, void* parser);

  XmlHandler& handler_;
  void* parser_;
  bool doctype_ = false;
};

}  // namespace sheet
