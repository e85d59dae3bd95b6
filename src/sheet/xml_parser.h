#pragma once

// A streaming XML parser over expat (loaded at run time), with the
// namespaces of the names resolved: a workbook's parts are read as they are
// unpacked, without holding them whole.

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

// The attributes of a start tag, as expat gives them: name, value, name,
// value, ..., nullptr.
class XmlAttributes {
 public:
  explicit XmlAttributes(const char** pairs) : pairs_(pairs) {}
  // The value of the attribute `local` in the namespace `uri`, or nullptr.
  const char* Find(std::string_view uri, std::string_view local) const;
  // The value of the attribute `local` in whatever namespace, or nullptr.
  const char* FindLocal(std::string_view local) const;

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
