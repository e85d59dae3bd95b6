#pragma once

// The XML parser of a workbook's parts: pugixml, fed the part a piece at a
// time as it is unpacked, with the namespaces of the names resolved. Each
// piece (32 KiB, cut before a '<') is parsed on its own, inside the
// elements still open from the pieces before it, so that a part's tree is
// never held whole (a sheet of 3 MB of XML would take some 20 MB of nodes)
// and each piece's tree is read while it is still in the processor's cache.
// XmlPieceParser cuts and parses the pieces, XmlWalker hands each piece's
// tree to the part's reader as events.
//
// pugixml is loaded at run time, when the first part is parsed, as libzip
// is: linked, its XPath and stream code and the C++ runtime's streams with
// it would be mapped and relocated at every start of the full-screen
// program. Its calls are looked up by their names in the library's ABI, and
// its nodes are held here as what its handles hold: a pointer.

#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sheet {

// A node of a piece's tree (pugixml's handle: a pointer to the node), or
// none.
struct XmlNode {
  void* raw = nullptr;
  explicit operator bool() const { return raw != nullptr; }
  friend bool operator==(XmlNode, XmlNode) = default;
};

// An attribute of an element (pugixml's handle), or none.
struct XmlAttribute {
  void* raw = nullptr;
  explicit operator bool() const { return raw != nullptr; }
};

// A name with its namespace resolved: `uri` is empty for a name without a
// prefix outside any default namespace (most attributes).
struct XmlName {
  std::string_view uri;
  std::string_view local;
};

// Whether an attribute declares a namespace ("xmlns", "xmlns:p"): such
// attributes are not the element's own.
inline bool DeclaresNamespace(const char* name) {
  return name[0] == 'x' && std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':');
}

// The namespaces declared by the elements open at a point of the parse:
// prefix to namespace name, the innermost declaration last.
class XmlNamespaces {
 public:
  XmlNamespaces();

  // The name `qualified` ("x:row", "row") resolved: an element's prefix,
  // or the default namespace when it has none. The views live as long as
  // the declaration they come from.
  XmlName Element(const char* qualified) const { return Resolve(qualified, true); }
  // An attribute's name resolved: without a prefix it is in no namespace.
  XmlName Attribute(const char* qualified) const { return Resolve(qualified, false); }

  // Declares the namespaces of `element`'s xmlns attributes; how many.
  std::size_t Declare(XmlNode element);
  // Drops the last `count` declarations, as their element ends.
  void Drop(std::size_t count);

 private:
  XmlName Resolve(const char* qualified, bool element) const;
  std::string_view Lookup(std::string_view prefix) const;
  // After a declaration came or went: forgets the prefixes looked up, and
  // finds the default namespace again.
  void Forget();

  // A deque, so that the views handed out stay put as declarations come
  // and go after them.
  std::deque<std::pair<std::string, std::string>> declared_;
  // The last prefixes looked up, with their namespaces: a part's elements
  // and attributes use a few prefixes over and over, and declare them all
  // on its first element. Emptied whenever a declaration comes or goes.
  struct Remembered {
    std::string prefix;
    std::string_view uri;
    bool held = false;
  };
  mutable Remembered remembered_[4];
  std::string_view default_;  // the namespace of names without a prefix
  mutable std::size_t next_remembered_ = 0;
};

// The attributes of a start tag, their names resolved.
class XmlAttributes {
 public:
  XmlAttributes(XmlNode element, const XmlNamespaces& namespaces)
      : element_(element), namespaces_(namespaces) {}
  // The value of the attribute `local` in the namespace `uri`, or nullptr.
  const char* Find(std::string_view uri, std::string_view local) const;
  // The value of the attribute `local` in whatever namespace, or nullptr.
  const char* FindLocal(std::string_view local) const;
  // The value of the attribute named `local` without a prefix, which puts
  // it in no namespace, or nullptr: the names are compared as written, for
  // the attributes of every element of a sheet.
  const char* FindUnprefixed(std::string_view local) const;

 private:
  XmlNode element_;
  const XmlNamespaces& namespaces_;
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

// The most elements open at once. The parts of a workbook nest a dozen
// deep; a part nested deeper is hostile (each piece is parsed inside the
// elements still open), and is refused as too large.
inline constexpr std::size_t kMaxXmlDepth = 256;

// A piece of a part, parsed: its bytes (the tree points into them) and its
// tree, which holds the elements open before it as its first nodes, one
// inside the other, and, but for the part's last piece, the cut mark as its
// last node, inside the elements still open after it.
struct XmlPiece {
  XmlPiece();
  ~XmlPiece();
  XmlPiece(const XmlPiece&) = delete;
  XmlPiece& operator=(const XmlPiece&) = delete;

  // The tree's document node: the handle pugixml's document begins with.
  XmlNode Document() const {
    XmlNode document;
    std::memcpy(&document.raw, tree, sizeof document.raw);
    return document;
  }

  std::string bytes;
  // pugixml's document, made in place once the library is loaded; it
  // begins with its document node's handle.
  alignas(16) unsigned char tree[256] = {};
  bool made = false;
  std::size_t context_bytes = 0;  // the open elements' start tags in front of the part's own bytes
  std::size_t open_before = 0;    // how many of the first nodes were open before
  XmlNode mark;                   // the cut mark; none in the last piece
};

// Cuts a part into pieces as its bytes come, and parses each.
class XmlPieceParser {
 public:
  // How much of the part is gathered before a piece is parsed.
  static constexpr std::size_t kPieceBytes = std::size_t{32} * 1024;

  explicit XmlPieceParser(std::size_t piece_bytes = kPieceBytes);

  // Takes the next bytes of the part (`last` with its final bytes) and
  // hands each piece they complete to `take`, which returns false to stop.
  // False once the part is not well-formed or declares a document type (a
  // workbook's parts never do, and entity declarations live there), or
  // `take` has stopped.
  template <class Take>
  bool Feed(std::string_view bytes, bool last, Take&& take);

  // Where and why the XML is not well-formed ("line 3: mismatched tag"),
  // once Feed has returned false and neither of the two below holds.
  const std::string& XmlError() const { return error_; }
  bool DeclaredDocumentType() const { return doctype_; }
  bool OutOfMemory() const { return out_of_memory_; }
  // Why the parser cannot be loaded ("cannot read workbooks: libpugixml1v5
  // is not installed"); empty once it is. Feed returns false then.
  const std::string& Unavailable() const { return unavailable_; }

 private:
  // Where the next piece ends, once enough is gathered; 0 when none ends
  // yet, or when the part is parsed whole.
  std::size_t NextCut();
  // Parses pending_[0, end) inside the open elements into piece_; `last`
  // when it is the rest of the part. False when the bytes cannot be parsed
  // as a piece (a cut inside a comment or CDATA section) with failed_
  // unset, or when the part is not well-formed, with failed_ set.
  bool ParsePiece(std::size_t end, bool last);
  void Refuse(int status, std::ptrdiff_t offset, std::size_t context_bytes);
  // Refuses the part for `why` at `offset` in the piece's bytes.
  void RefuseAt(std::size_t offset, std::size_t context_bytes, const std::string& why);

  std::size_t piece_bytes_;
  std::size_t gather_;             // how much to gather before the next cut
  bool whole_ = false;             // the part is parsed whole (not UTF-8)
  bool started_ = false;           // a piece has been parsed
  std::string pending_;            // bytes not yet parsed
  std::vector<std::string> open_;  // the qualified names of the elements open, outermost first
  std::size_t lines_before_ = 0;   // line breaks in the bytes already parsed
  bool failed_ = false;
  bool doctype_ = false;
  bool out_of_memory_ = false;
  std::string error_;
  std::string unavailable_;
  XmlPiece piece_;  // the piece parsed last: its bytes' buffer and its tree's pages serve the next
};

template <class Take>
bool XmlPieceParser::Feed(std::string_view bytes, bool last, Take&& take) {
  if (failed_) return false;
  pending_.append(bytes);
  if (!last) {
    while (NextCut() != 0) {
      if (!take(static_cast<const XmlPiece&>(piece_))) return false;
    }
  } else if (ParsePiece(pending_.size(), true) && !take(static_cast<const XmlPiece&>(piece_))) {
    return false;
  }
  return !failed_;
}

// Hands the pieces of a part, in order, to a handler: every element not
// open before a piece starts, every element not open after it ends.
class XmlWalker {
 public:
  explicit XmlWalker(XmlHandler& handler) : handler_(handler) {}

  // False once the handler has failed or the part nests past kMaxXmlDepth.
  bool Walk(const XmlPiece& piece);

  bool NestedTooDeep() const { return too_deep_; }
  bool HandlerFailed() const { return !handler_.Failure().empty(); }

 private:
  XmlHandler& handler_;
  XmlNamespaces namespaces_;
  std::vector<std::size_t> declared_;  // namespaces declared by each open element
  bool too_deep_ = false;
};

}  // namespace sheet
